#include "ui/BalloonHint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kTipHeight = 10;
constexpr int kRadius = 6;
}  // namespace

BalloonHint::BalloonHint(QWidget* parent) : QWidget(parent) {
    setObjectName("BalloonHint");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    iconLabel_ = new QLabel(this);
    titleLabel_ = new QLabel(this);
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    textLabel_ = new QLabel(this);
    textLabel_->setObjectName("BalloonHintText");

    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(2);
    textColumn->addWidget(titleLabel_);
    textColumn->addWidget(textLabel_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6 + kTipHeight, 10, 6);
    row->setSpacing(6);
    row->addWidget(iconLabel_, 0, Qt::AlignTop);
    row->addLayout(textColumn);

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &BalloonHint::hideHint);
    hide();
}

void BalloonHint::showAt(QWidget* anchor, const QString& title, const QString& text, Icon icon, int timeoutMs) {
    anchor_ = anchor;
    icon_ = icon;
    timeoutMs_ = timeoutMs;
    titleLabel_->setText(title);
    titleLabel_->setVisible(!title.isEmpty());
    textLabel_->setText(text);
    if (icon == Icon::Error) {
        const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
        iconLabel_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(size, size));
        iconLabel_->show();
    } else {
        iconLabel_->clear();
        iconLabel_->hide();
    }
    // Sized to this message: the layouts (the text column is one of its own) forget the
    // size of the previous one before the size is taken.
    layout()->invalidate();
    layout()->activate();
    adjustSize();
    QPoint tip = anchor->mapTo(parentWidget(), QPoint(anchor->width() / 2, anchor->height()));
    int x = tip.x() - 20;
    x = std::clamp(x, 0, std::max(0, parentWidget()->width() - width()));
    move(x, tip.y());
    raise();
    show();
    timer_.start(timeoutMs);
}

void BalloonHint::hideHint() {
    timer_.stop();
    hide();
}

QString BalloonHint::title() const { return titleLabel_->text(); }
QString BalloonHint::text() const { return textLabel_->text(); }

void BalloonHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF body(0.5, kTipHeight + 0.5, width() - 1.0, height() - kTipHeight - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, kRadius, kRadius);
    int tipX = 20;
    if (anchor_) tipX = anchor_->mapTo(parentWidget(), QPoint(anchor_->width() / 2, 0)).x() - x();
    tipX = std::clamp(tipX, kRadius + 6, width() - kRadius - 6);
    QPainterPath tip;
    tip.moveTo(tipX - 6, kTipHeight + 1);
    tip.lineTo(tipX, 0.5);
    tip.lineTo(tipX + 6, kTipHeight + 1);
    tip.closeSubpath();
    path = path.united(tip);
    painter.setPen(QColor(118, 118, 118));
    painter.setBrush(QColor(255, 255, 225));
    painter.drawPath(path);
}
