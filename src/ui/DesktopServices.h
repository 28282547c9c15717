// The desktop's services the program uses: opening a file or a web address with the
// program the desktop associates with it, and moving a file into the recycle bin.
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace desktop {

// Opens a local file with its default application; false when the desktop refuses.
bool openWithDefaultApplication(const QString& path);
// Opens a web address in the browser.
bool openUrl(const QUrl& url);
// The same, and when the desktop has nothing to open it with, a message on parent that
// says so in Chinese: what (e.g. "软件说明书") could not be opened, the kind of program
// missing (e.g. "PDF阅读器"), and the file or address to open by hand. True when opened.
bool openFileOrSay(QWidget* parent, const QString& path, const QString& what, const QString& program);
bool openUrlOrSay(QWidget* parent, const QUrl& url, const QString& what, const QString& program);
// Moves one file into the recycle bin (the desktop's trash); false when that fails.
bool moveToRecycleBin(const QString& path);

}  // namespace desktop
