#include "render/ProfilePainter.h"

#include <QPainter>

namespace pluvora::render {

// NOT YET DRAWING: white background only; replaced by the profile drawing in the next commit.
void paintProfile(QPainter& painter, const QRectF& area, const network::Profile& profile) {
    (void)profile;
    painter.fillRect(area, Qt::white);
}

QImage renderProfile(const network::Profile& profile, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintProfile(painter, QRectF(QPointF(0, 0), QSizeF(size)), profile);
    return image;
}

bool saveProfilePng(const network::Profile& profile, const QString& path, QSize size) {
    return renderProfile(profile, size).save(path, "PNG");
}

}  // namespace pluvora::render
