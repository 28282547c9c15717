#include "ui/FormulaPicture.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>

#include "tools/FormulaPicture.h"
#include "ui/DesktopServices.h"
#include "ui/FileDialogs.h"
#include "ui/ToolWindowKit.h"

using namespace pluvora::tools;
using toolkit::q;
using toolkit::u;

namespace {

constexpr int kDotsPerMeter96 = 3780;  // 96 dots per inch
constexpr int kTextPoints = 20;
constexpr int kExponentPoints = 16;

PieceSize measure(const QFontMetrics& metrics, const QString& text) {
    return {metrics.horizontalAdvance(text), metrics.height()};
}

void drawAt(QPainter& painter, const QFontMetrics& metrics, PiecePoint at, const QString& text) {
    painter.drawText(at.x, at.y + metrics.ascent(), text);
}

}  // namespace

QFont formulaPictureFont(int points) {
    QFont font = toolkit::cjkSansFont();
    font.setPointSize(points);
    return font;
}

QImage formulaPictureCanvas(int width, int height) {
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB888);
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
    return image;
}

QImage drawFormulaPicture(const FormulaPictureTexts& texts) {
    const QImage probe = formulaPictureCanvas(1, 1);
    const QFont font20 = formulaPictureFont(kTextPoints);
    const QFont font16 = formulaPictureFont(kExponentPoints);
    const QFontMetrics m20(font20, &probe);
    const QFontMetrics m16(font16, &probe);
    const QString left = q(leftPiece(u(texts.left)));
    const QString right = q(rightPiece(u(texts.right)));

    FormulaPieceSizes sizes;
    sizes.left = measure(m20, left);
    sizes.top = measure(m20, texts.top);
    sizes.bottom1 = measure(m20, texts.bottom1);
    sizes.bottom2 = measure(m16, texts.bottom2);
    sizes.right = measure(m20, right);
    const FormulaPictureLayout l = layoutFormulaPicture(sizes);

    QImage image = formulaPictureCanvas(l.width, l.height);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(font20);
    drawAt(painter, m20, l.left, left);
    drawAt(painter, m20, l.top, texts.top);
    drawAt(painter, m20, l.bottom1, texts.bottom1);
    drawAt(painter, m20, l.right, right);
    painter.setFont(font16);
    drawAt(painter, m16, l.bottom2, texts.bottom2);
    // The fraction bar, 2 pixels thick: rows H / 2 - 1 and H / 2.
    painter.fillRect(QRect(l.barX1, l.barRow - 1, l.barX2 - l.barX1, 2), Qt::black);
    painter.end();
    return image;
}

bool SaveFormulaPicture(const FormulaPictureTexts& texts, const QString& fileName, QString* error) {
    const char* format = nullptr;
    switch (pictureFormatOf(u(fileName))) {
    case PictureFormat::Bmp: format = "BMP"; break;
    case PictureFormat::Jpg: format = "JPG"; break;
    case PictureFormat::Png: format = "PNG"; break;
    case PictureFormat::Unknown: break;
    }
    auto fail = [&](const QString& why) {
        if (error) *error = QString::fromUtf8("无法保存图片") + fileName + QString::fromUtf8("：") + why;
        return false;
    };
    if (!format) return fail(QString::fromUtf8("文件类型不是BMP、JPG或PNG"));
    const QImage image = drawFormulaPicture(texts);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (!image.save(&file, format)) {
        file.cancelWriting();
        return fail(file.errorString());
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

void BMP1Click(QWidget* parent, int tag, const QString& defaultName, const FormulaPictureTexts& texts) {
    QStringList filters;
    for (const PictureFileType& type : kPictureFileTypes)
        filters << filedialogs::filterEntry(QString::fromUtf8(type.name), {QString::fromUtf8(type.mask)});
    QFileDialog dialog(parent);
    dialog.setObjectName("FileSaveDialog1");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The name written is the chosen one with the file type's extension: the question
    // about an existing file is asked below, about that name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(tag >= 1 && tag <= 3 ? tag - 1 : 0));
    filedialogs::openInLastFolder(dialog);
    dialog.selectFile(defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString name = dialog.selectedFiles().first().trimmed();
    if (name.isEmpty()) return;
    filedialogs::rememberFolderOf(name);
    const int type = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    name = q(changeFileExtension(u(name), extensionOfMask(kPictureFileTypes[type].mask)));

    if (QFileInfo(name).exists() && !QFileInfo(name).isDir()) {
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8("确认另存为"),
                        QString::fromUtf8("文件“%1”已存在。\n要替换它吗？").arg(QDir::toNativeSeparators(name)),
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setObjectName("MessageBox");
        box.button(QMessageBox::Yes)->setText(QString::fromUtf8("替换"));
        box.button(QMessageBox::No)->setText(QString::fromUtf8("取消"));
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes) return;
    }

    QString error;
    if (!SaveFormulaPicture(texts, name, &error)) {
        toolkit::showError(parent, error);
        return;
    }
    desktop::openWithDefaultApplication(name);
}
