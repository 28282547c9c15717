// Shared pieces of the window tests: a fixture database made of rows of the shipped
// data, temporary program and settings folders, and a catcher for message boxes.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <vector>

#include "ui/UnitStormCalc.h"

namespace uitest {

// Builds an encrypted database (the program's password) at path from the shipped data of
// a few provinces (北京 with its automatic-choice rows, 河北, 上海, 山东, 湖北, 重庆,
// 四川), the shipped pipe and riser tables, and an options table with this version.
void buildFixtureDatabase(const QString& path, const QString& version = "2.16");

// A window on its own temporary program and settings folders and the fixture database.
struct WindowRig {
    QTemporaryDir programDir;
    QTemporaryDir settingsDir;
    QString databaseFile;
    StormCalcPaths paths() const;
};

// Makes, shows and starts a window; returns once its start-up routine has finished.
std::unique_ptr<TFormStormCalc> startWindow(const StormCalcPaths& paths);

// Records every message box that opens while it lives, and closes it with OK.
class MessageCatcher : public QObject {
    Q_OBJECT
public:
    struct Box {
        QString title;
        QString text;
        int icon = 0;
    };
    MessageCatcher();
    std::vector<Box> boxes;

private:
    void poll();
    QTimer timer_;
};

}  // namespace uitest
