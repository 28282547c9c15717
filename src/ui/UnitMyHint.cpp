#include "ui/UnitMyHint.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/HelpPictures.h"
#include "platform/Resources.h"

TFormMyHint::TFormMyHint(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      main_(mainWindow) {
    setObjectName("FormMyHint");
    for (const auto& picture : pluvora::app::helpPictures()) {
        const std::string_view bytes = pluvora::platform::resource(picture.resource);
        QImage image;
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG");
        auto* label = new QLabel(this);
        label->setObjectName(QString("Image%1").arg(picture.tag));
        label->setProperty("tag", picture.tag);
        label->setPixmap(QPixmap::fromImage(image));
        label->resize(picture.size.width, picture.size.height);
        label->installEventFilter(this);
        label->hide();
        images_[static_cast<std::size_t>(picture.tag - 1)] = label;
    }
}

bool TFormMyHint::prepare(const QPushButton* captionButton) {
    const int tag = pluvora::app::helpPictureTag(captionButton->objectName().toStdString());
    const pluvora::app::HelpPicture* picture = pluvora::app::helpPicture(tag);
    if (!picture) return false;
    setWindowTitle(QString::fromStdString(pluvora::app::helpWindowTitle(captionButton->text().toStdString())));
    for (QLabel* image : images_) image->hide();
    QLabel* chosen = images_[static_cast<std::size_t>(tag - 1)];
    setFixedSize(picture->size.width, picture->size.height);
    const QRect mainFrame = main_->frameGeometry();
    const auto at = pluvora::app::centredOver({mainFrame.x(), mainFrame.y()}, {mainFrame.width(), mainFrame.height()},
                                              picture->size);
    move(at.x, at.y);
    chosen->setGeometry(0, 0, picture->size.width, picture->size.height);
    chosen->raise();
    chosen->show();
    shownTag_ = tag;
    return true;
}

void TFormMyHint::showFor(const QPushButton* captionButton) {
    if (prepare(captionButton)) exec();
}

bool TFormMyHint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->property("tag").isValid()) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
