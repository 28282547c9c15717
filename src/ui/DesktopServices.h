// The desktop's services the program uses: opening a file or a web address with the
// program the desktop associates with it, and moving a file into the recycle bin.
#pragma once

#include <QString>
#include <QUrl>

namespace desktop {

// Opens a local file with its default application; false when the desktop refuses.
bool openWithDefaultApplication(const QString& path);
// Opens a web address in the browser.
bool openUrl(const QUrl& url);
// Moves one file into the recycle bin (the desktop's trash); false when that fails.
bool moveToRecycleBin(const QString& path);

}  // namespace desktop
