#include "ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace filedialogs {

namespace {
QString& folder() {
    static QString last;
    return last;
}
}  // namespace

QString filterEntry(const QString& display, const QStringList& patterns) {
    QString name = display.trimmed();
    // A trailing bracketed part in full-width or ASCII brackets repeats the patterns.
    for (const auto& [open, close] : {std::pair{QChar(0xFF08), QChar(0xFF09)}, std::pair{QChar('('), QChar(')')}}) {
        if (!name.endsWith(close)) continue;
        const qsizetype at = name.lastIndexOf(open);
        if (at > 0) {
            name = name.left(at).trimmed();
            break;
        }
    }
    return name + " (" + patterns.join(' ') + ")";
}

QString lastFolder() { return folder(); }

void setLastFolder(const QString& f) { folder() = f; }

void openInLastFolder(QFileDialog& dialog) {
    const QString last = folder();
    if (!last.isEmpty() && QFileInfo(last).isDir()) dialog.setDirectory(last);
}

void rememberFolderOf(const QString& file) {
    if (file.trimmed().isEmpty()) return;
    const QString dir = QFileInfo(file).absolutePath();
    if (QFileInfo(dir).isDir()) folder() = QDir::cleanPath(dir);
}

QString chooseFile(QWidget* owner, bool save, const QStringList& filters, const QString& suggested,
                   const char* objectName, const QString& defaultSuffix) {
    QFileDialog dialog(owner);
    dialog.setObjectName(objectName);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
    openInLastFolder(dialog);
    if (!suggested.isEmpty()) dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.trimmed().isEmpty()) return {};
    rememberFolderOf(chosen);
    return chosen;
}

}  // namespace filedialogs
