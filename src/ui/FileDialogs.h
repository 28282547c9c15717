// What every file dialog of the program shares: its filter entries read "PNG图片 (*.png)"
// (a display text that carries its own bracketed pattern loses it), it opens in the folder
// of the file last chosen in any of them, and that folder is kept with the settings.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace filedialogs {

// "PNG图片（*.png）" + {"*.png"} gives "PNG图片 (*.png)"; "位图文件" + {"*.bmp"} gives
// "位图文件 (*.bmp)".
QString filterEntry(const QString& display, const QStringList& patterns);

// The folder the next dialog opens in; empty when none was chosen yet.
QString lastFolder();
// Set from the settings at start; a folder that no longer exists is ignored when used.
void setLastFolder(const QString& folder);
// Makes the dialog open in the last folder, when it exists.
void openInLastFolder(QFileDialog& dialog);
// Notes the folder of a file the user chose.
void rememberFolderOf(const QString& file);

// The program's file dialog, named `objectName`: to save (any name) or to open (an existing
// file), with the filter entries given, opening in the last folder with `suggested` offered,
// the suffix added to a name typed without one. Returns the file chosen (its folder then
// remembered), or an empty text when cancelled.
QString chooseFile(QWidget* owner, bool save, const QStringList& filters, const QString& suggested,
                   const char* objectName, const QString& defaultSuffix = {});

}  // namespace filedialogs
