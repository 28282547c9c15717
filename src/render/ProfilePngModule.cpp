// The profile's PNG writer as a module of its own, which pluvora-cli loads (dlopen) only for
// its profile command: Qt Gui is neither loaded nor started by any other command.
#include <QGuiApplication>
#include <QString>

#include <iostream>

#include "render/ProfilePainter.h"

extern "C" __attribute__((visibility("default"))) int pluvora_write_profile_png(const pluvora::network::Profile* profile,
                                                                               const char* path, int width,
                                                                               int height) {
    if (!QGuiApplication::instance()) {
        // The offscreen platform unless the caller names one; Qt's own notices (a missing
        // runtime folder and the like) stay off stderr, which carries the product's messages.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
        });
        static int argc = 1;
        static char name[] = "pluvora-cli";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
    return pluvora::render::saveProfilePng(*profile, QString::fromUtf8(path), QSize(width, height)) ? 0 : 1;
}
