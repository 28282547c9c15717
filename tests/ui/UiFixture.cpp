#include "UiFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

#include <QFontMetrics>

#include "BuildSettings.h"
#include "database/FormulaDatabase.h"
#include "database/builder/DatabaseBuilder.h"
#include "platform/FileIo.h"

namespace uitest {

namespace {

using pluvora::dbbuild::TsvTable;

std::string dataPath(const std::string& relative) { return std::string(PLUVORA_SOURCE_DIR) + "/resources/data/" + relative; }

TsvTable joined(const std::string& name, const std::vector<std::string>& parts) {
    TsvTable table;
    for (const auto& part : parts) {
        TsvTable t = pluvora::dbbuild::readTsvFile(dataPath(part));
        if (table.columns.empty()) table.columns = t.columns;
        for (auto& row : t.rows) table.rows.push_back(std::move(row));
    }
    table.name = name;
    return table;
}

}  // namespace

void buildFixtureDatabase(const QString& path, const QString& version) {
    std::vector<TsvTable> tables;
    tables.push_back(joined("storm", {"storm/11-beijing.tsv", "storm/13-hebei.tsv", "storm/31-shanghai.tsv",
                                      "storm/37-shandong.tsv", "storm/42-hubei.tsv", "storm/50-chongqing.tsv",
                                      "storm/51-sichuan.tsv"}));
    tables.push_back(joined("autocity", {"autocity/11-beijing.tsv", "autocity/51-sichuan.tsv"}));
    tables.push_back(pluvora::dbbuild::parseTsv(
        "substorm", "autocityid:INTEGER\trepeatyear:INTEGER\tstormtime:INTEGER\ttype:INTEGER\tstorm:REAL\n"));
    tables.push_back(joined("pipe", {"pipe.tsv"}));
    tables.push_back(joined("Table_G", {"Table_G.tsv"}));
    tables.push_back(pluvora::dbbuild::parseTsv(
        "options", "name\tvalue\nversion\t" + version.toStdString() + "\ndate\t2026-12-16\n"));
    pluvora::dbbuild::buildDatabase(tables, path.toStdString(), pluvora::build::kDatabasePassword);
}

std::unique_ptr<pluvora::calc::CalcSession> oracleSession(const QString& databaseFile, const QString& programFolder) {
    auto db = std::make_unique<pluvora::database::FormulaDatabase>(
        pluvora::platform::readFileBytes(databaseFile.toStdString()), pluvora::build::kDatabasePassword);
    if (db->open().status != pluvora::database::OpenStatus::Ok) throw std::runtime_error("database did not open");
    auto session = std::make_unique<pluvora::calc::CalcSession>(std::move(db));
    session->useProgramFolder(programFolder.toStdString());
    return session;
}

pluvora::text::TextWidthFunction textWidthOf(const QFont& font) {
    const QFontMetrics metrics(font);
    return [metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
}

void FixtureDatabase::build() {
    file_ = dir_.filePath("storm.db");
    buildFixtureDatabase(file_);
}

std::unique_ptr<WindowRig> FixtureDatabase::rig() const {
    auto r = std::make_unique<WindowRig>();
    r->databaseFile = file_;
    return r;
}

StormCalcPaths WindowRig::paths() const {
    StormCalcPaths p;
    p.programFolder = programDir.path();
    p.settingsFolder = settingsDir.path() + "/Merrowby/Ombrix";
    p.databaseFile = databaseFile;
    return p;
}

std::unique_ptr<TFormStormCalc> startWindow(const StormCalcPaths& paths) {
    auto window = std::make_unique<TFormStormCalc>(paths);
    QSignalSpy finished(window.get(), &TFormStormCalc::startupFinished);
    window->show();
    if (!window->started() && !finished.wait(10000) && !window->started()) throw std::runtime_error("start-up did not finish");
    return window;
}

MessageCatcher::MessageCatcher() {
    connect(&timer_, &QTimer::timeout, this, &MessageCatcher::poll);
    timer_.start(10);
}

void MessageCatcher::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    boxes.push_back({box->windowTitle(), box->text(), static_cast<int>(box->icon())});
    box->accept();
}

}  // namespace uitest
