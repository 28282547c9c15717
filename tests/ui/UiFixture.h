// Shared pieces of the window tests: a fixture database made of rows of the shipped
// data, temporary program and settings folders, and a catcher for message boxes.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QTimer>
#include <memory>
#include <vector>

#include "calc/CalcSession.h"
#include "ui/UnitStormCalc.h"

class QFont;

namespace uitest {

// Builds an encrypted database (the program's password) at path from the shipped data of
// a few provinces (北京 and 四川 with their automatic-choice rows, 河北, 上海, 山东, 湖北,
// 重庆), the shipped pipe and riser tables, and an options table with this version.
void buildFixtureDatabase(const QString& path, const QString& version = "2.16");

// A window on its own temporary program and settings folders and the fixture database.
struct WindowRig {
    QTemporaryDir programDir;
    QTemporaryDir settingsDir;
    QString databaseFile;
    StormCalcPaths paths() const;
};

// The fixture database of one test program: built once (from initTestCase) in a temporary
// folder that lives as long as the test object; every rig starts on it.
class FixtureDatabase {
public:
    void build();
    const QString& file() const { return file_; }
    std::unique_ptr<WindowRig> rig() const;

private:
    QTemporaryDir dir_;
    QString file_;
};

// The oracle of the window tests: a calculation session of its own on the window's
// database file and program folder. A test builds the request from what it typed and
// compares what the window shows with the outcome of one calculate().
std::unique_ptr<pluvora::calc::CalcSession> oracleSession(const QString& databaseFile, const QString& programFolder);
// The width function of a font, as the window pads its report with.
pluvora::text::TextWidthFunction textWidthOf(const QFont& font);

// Makes, shows and starts a window; returns once its start-up routine has finished.
std::unique_ptr<TFormStormCalc> startWindow(const StormCalcPaths& paths);

// Receives the addresses the window asks the desktop to open (connect it as the handler).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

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
