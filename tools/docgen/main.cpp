// pluvora-docgen: makes the program's generated documents at build time, offscreen.
//   pluvora-docgen helppics DATA_FOLDER OUT_FOLDER           the nine help pictures
//   pluvora-docgen areapics DATA_FOLDER OUT_FOLDER STAMP     the area illustrations
//   pluvora-docgen manual CHAPTER_FOLDER PDF                 the user manual
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

namespace docgen {
bool writeHelpPictures(const QString& dataFolder, const QString& outFolder);
bool writeAreaPictures(const QString& dataFolder, const QString& outFolder, const QString& stampFile);
bool writeManual(const QString& chapterFolder, const QString& pdfPath);
}  // namespace docgen

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    if (args.size() == 3 && args[0] == "helppics") ok = docgen::writeHelpPictures(args[1], args[2]);
    else if (args.size() == 4 && args[0] == "areapics") ok = docgen::writeAreaPictures(args[1], args[2], args[3]);
    else if (args.size() == 3 && args[0] == "manual") ok = docgen::writeManual(args[1], args[2]);
    else {
        std::fputs("usage: pluvora-docgen helppics DATA OUT | areapics DATA OUT STAMP | manual CHAPTERS PDF\n", stderr);
        return 2;
    }
    if (!ok) std::fprintf(stderr, "pluvora-docgen %s failed\n", qPrintable(args[0]));
    return ok ? 0 : 1;
}
