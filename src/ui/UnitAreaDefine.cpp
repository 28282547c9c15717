#include "ui/UnitAreaDefine.h"

#include <QFrame>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "app/AreaIllustration.h"

namespace {
QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string u(const QString& text) { return text.toStdString(); }
}  // namespace

AreaImage::AreaImage(QWidget* parent) : QWidget(parent) {}

void AreaImage::setImage(const QImage& image) {
    image_ = image;
    update();
}

void AreaImage::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, image_);
}

TFormAreaDefine::TFormAreaDefine(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), main_(mainWindow) {
    setObjectName("FormAreaDefine");
    setWindowTitle(QString::fromUtf8("暴雨强度公式适用范围"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    bevel_ = new QFrame(this);
    bevel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevel_->setLineWidth(1);
    outer->addWidget(bevel_);
    auto* inner = new QVBoxLayout(bevel_);
    inner->setContentsMargins(2, 2, 2, 2);
    Image_AreaDefine = new AreaImage(bevel_);
    Image_AreaDefine->setObjectName("Image_AreaDefine");
    Image_AreaDefine->setToolTip(QString::fromUtf8("双击放大"));
    Image_AreaDefine->installEventFilter(this);
    inner->addWidget(Image_AreaDefine);

    const auto normal = pluvora::app::normalIllustrationSize(dpi());
    resize(normal.width, normal.height);
}

double TFormAreaDefine::dpi() const {
    const QScreen* s = main_ && main_->screen() ? main_->screen() : screen();
    return s ? s->logicalDotsPerInch() : 96.0;
}

void TFormAreaDefine::place() {
    const QScreen* s = main_ && main_->screen() ? main_->screen() : screen();
    const QRect avail = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect frame = main_->frameGeometry();
    const QImage& image = Image_AreaDefine->image();
    const pluvora::app::PixelSize picture{image.width(), image.height()};
    const pluvora::app::PixelSize size =
        full_ ? pluvora::app::fullIllustrationSize(picture, {avail.width(), avail.height()}, dpi())
              : pluvora::app::openingIllustrationSize(picture, frame.height(), avail.height(), dpi());
    const auto at = pluvora::app::placeIllustration({frame.x(), frame.y(), frame.width(), frame.height()},
                                                    {avail.x(), avail.y(), avail.width(), avail.height()}, size, !full_,
                                                    dpi());
    resize(at.width, at.height);
    move(at.x, at.y);
}

TFormAreaDefine::Shown TFormAreaDefine::showArea(const QString& pictureFolder, const QString& province, const QString& city) {
    full_ = false;
    const auto normal = pluvora::app::normalIllustrationSize(dpi());
    resize(normal.width, normal.height);
    const auto found = pluvora::app::findAreaPicture(u(pictureFolder), u(province), u(city));
    if (!found) {
        pictureFile_.clear();
        hide();
        return Shown::NoPicture;
    }
    QImageReader reader(q(found->string()));
    const QImage image = reader.read();
    if (image.isNull()) {
        pictureFile_.clear();
        hide();
        return Shown::Unreadable;
    }
    pictureFile_ = q(found->string());
    Image_AreaDefine->setImage(image);
    place();
    show();
    return Shown::Picture;
}

void TFormAreaDefine::followMainWindow() {
    if (!isVisible()) return;
    place();
}

void TFormAreaDefine::toggleSize() {
    full_ = !full_;
    place();
}

bool TFormAreaDefine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image_AreaDefine) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            toggleSize();
            return true;
        }
        // The window has no title bar: dragging the picture moves it.
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (QWindow* w = windowHandle()) w->startSystemMove();
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}
