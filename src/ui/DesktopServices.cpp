#include "ui/DesktopServices.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>

namespace desktop {

bool openWithDefaultApplication(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool moveToRecycleBin(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    return QFile::moveToTrash(path);
}

}  // namespace desktop
