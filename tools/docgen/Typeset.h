// Typesetting helpers of the generator: the CJK font, HTML laid out by QTextDocument at a
// fixed width, and drawing it into a picture.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextDocument>

namespace docgen {

inline QFont sansFont(double pointSize) {
    QFont font;
    font.setFamilies({"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Noto Sans CJK JP", "Microsoft YaHei"});
    font.setPointSizeF(pointSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

inline QString htmlEscape(const QString& text) { return text.toHtmlEscaped(); }

// The style every picture shares: dark text, blue headings, ruled tables.
inline QString pictureStyle() {
    return "body { color: #1a1a1a; }"
           "h1 { color: #0b4f8a; font-size: large; margin: 0; }"
           "p { margin-top: 2px; margin-bottom: 2px; }"
           "td, th { padding: 2px 4px; }"
           "th { background-color: #dfe9f3; }"
           ".src { color: #555555; font-size: small; }";
}

// A document of html at width pixels with the default font of pointSize.
inline void layOut(QTextDocument& doc, const QString& html, int width, double pointSize) {
    doc.setDefaultFont(sansFont(pointSize));
    doc.setDefaultStyleSheet(pictureStyle());
    doc.setDocumentMargin(6);
    doc.setHtml(html);
    doc.setTextWidth(width);
}

// Lays html out in the box, the largest point size from `largest` down that fits, and draws it.
inline bool drawFitted(QPainter& painter, const QRectF& box, const QString& html, double largest) {
    QTextDocument doc;
    for (double pt = largest; pt >= 5.5; pt -= 0.25) {
        layOut(doc, html, static_cast<int>(box.width()), pt);
        if (doc.size().height() <= box.height()) break;
    }
    painter.save();
    painter.translate(box.topLeft());
    doc.drawContents(&painter, QRectF(0, 0, box.width(), box.height()));
    painter.restore();
    return doc.size().height() <= box.height();
}

inline QImage whitePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

}  // namespace docgen
