// The user manual: the Markdown chapters of docs/manual, in the order of their file names,
// typeset by QTextDocument and printed to a PDF with page numbers. Pictures referenced
// from the chapters are read relative to the chapter folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include "Typeset.h"

namespace docgen {

namespace {

constexpr double kMaxImageWidth = 560;  // document pixels; an A4 text column is about 640

// Loads every picture of the document from the chapter folder and caps its width.
bool loadImages(QTextDocument& doc, const QDir& folder) {
    bool ok = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString path = folder.absoluteFilePath(format.name());
            QImage image(path);
            if (image.isNull()) {
                qWarning("manual: picture %s cannot be read", qPrintable(path));
                ok = false;
                continue;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
            const double width = std::min<double>(image.width(), kMaxImageWidth);
            format.setWidth(width);
            format.setHeight(image.height() * width / image.width());
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    return ok;
}

}  // namespace

bool writeManual(const QString& chapterFolder, const QString& pdfPath) {
    const QDir folder(chapterFolder);
    QString markdown;
    for (const QString& name : folder.entryList({"*.md"}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) return false;
        markdown += QString::fromUtf8(file.readAll()) + "\n\n";
    }
    if (markdown.trimmed().isEmpty()) return false;

    QTextDocument doc;
    doc.setDefaultFont(sansFont(10));
    doc.setDefaultStyleSheet("code { font-family: 'Noto Sans Mono CJK SC'; }");
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    const bool imagesOk = loadImages(doc, folder);

    QPdfWriter pdf(pdfPath);
    pdf.setTitle(QString::fromUtf8("Pluvora 软件说明书"));
    pdf.setCreator("Pluvora");
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 16),
                                  QPageLayout::Millimeter));
    pdf.setResolution(96);
    doc.print(&pdf);
    return imagesOk && QFileInfo(pdfPath).size() > 0;
}

}  // namespace docgen
