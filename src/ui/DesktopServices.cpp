#include "ui/DesktopServices.h"

#include <QDesktopServices>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace desktop {

bool openWithDefaultApplication(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

namespace {
void sayNotOpened(QWidget* parent, const QString& what, const QString& program, const QString& where) {
    QMessageBox box(QMessageBox::Information, QString::fromUtf8("提示"),
                    QString::fromUtf8("无法打开%1：系统中没有找到可用的%2。\n请自行打开：%3").arg(what, program, where),
                    QMessageBox::Ok, parent);
    box.setObjectName("MessageBox");
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}
}  // namespace

bool openFileOrSay(QWidget* parent, const QString& path, const QString& what, const QString& program) {
    if (openWithDefaultApplication(path)) return true;
    sayNotOpened(parent, what, program, QDir::toNativeSeparators(path));
    return false;
}

bool openUrlOrSay(QWidget* parent, const QUrl& url, const QString& what, const QString& program) {
    if (openUrl(url)) return true;
    sayNotOpened(parent, what, program, url.toString());
    return false;
}

bool moveToRecycleBin(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    return QFile::moveToTrash(path);
}

}  // namespace desktop
