// The Pluvora desktop program.
//
// Options: --screenshot DIR  shows the window, switches through the four calculation
// modes and saves a picture of the window for each (mode1.png … mode4.png) into DIR,
// then ends.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <memory>

#include "app/Settings.h"
#include "platform/Paths.h"
#include "platform/TempFiles.h"
#include "ui/Translations.h"
#include "ui/UnitStormCalc.h"

namespace {

void takeScreenshots(TFormStormCalc& window, const QString& folder) {
    QDir().mkpath(folder);
    for (int mode = 1; mode <= 4; ++mode) {
        auto* radio = window.findChild<QRadioButton*>(QString("RadioButton%1").arg(mode));
        if (radio) radio->click();
        QApplication::processEvents();
        window.grab().save(QDir(folder).filePath(QString("mode%1.png").arg(mode)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Pluvora");
    // The standard dialogs and buttons in Chinese (English when Qt's translations are missing).
    translations::installQtChinese(app);
    QFont font;
    font.setFamilies({QString::fromUtf8("微软雅黑"), "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei"});
    font.setPointSize(9);
    app.setFont(font);

    QString screenshotFolder;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf("--screenshot"); i >= 0 && i + 1 < args.size()) screenshotFolder = args[i + 1];

    // Temporary files of an earlier run that a signal ended in the middle of a write.
    pluvora::platform::removeStaleTempFiles(
        {pluvora::platform::programFolder(), pluvora::platform::userDataFolder(),
         pluvora::app::settingsFolderIn(pluvora::app::userConfigFolder())});

    std::unique_ptr<TFormStormCalc> created;
    try {
        created = std::make_unique<TFormStormCalc>();
    } catch (const std::exception& e) {
        // The database copy could not be written: the program does not start.
        QMessageBox::critical(nullptr, QString::fromUtf8("错误"), QString::fromUtf8("出错：") + QString::fromUtf8(e.what()));
        return 1;
    }
    TFormStormCalc& window = *created;
    QObject::connect(&window, &TFormStormCalc::programEnded, &app,
                     [](int code) { QTimer::singleShot(0, [code] { QCoreApplication::exit(code); }); });
    if (!screenshotFolder.isEmpty()) {
        QObject::connect(&window, &TFormStormCalc::startupFinished, &app, [&window, screenshotFolder] {
            QTimer::singleShot(200, &window, [&window, screenshotFolder] {
                takeScreenshots(window, screenshotFolder);
                window.close();
            });
        });
    }
    window.show();
    return app.exec();
}
