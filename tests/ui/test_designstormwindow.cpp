// The design-storm window, opened from the main window's Edit menu and formula pop-up menu
// on the fixture database and driven through its controls offscreen; the published rain-peak
// coefficient on the program's own database. What it draws, lists and writes is compared
// with the core's storm for the inputs the test typed, on a session of the test's own.
#include <QAction>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <tuple>

#include "ToolTestKit.h"
#include "UiFixture.h"
#include "calc/CalcSession.h"
#include "calc/DesignStorm.h"
#include "database/FormulaDatabase.h"
#include "text/Number.h"
#include "ui/BalloonHint.h"
#include "ui/UnitDesignStorm.h"

using namespace pluvora::calc;
using pluvora::text::FormatText;
using tooltest::BoxAnswerer;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }
QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

void chooseRegion(TFormStormCalc& w, const QString& provinceKeys, const QString& cityKeys) {
    for (auto [name, keys] : {std::pair{"cbb_Province", provinceKeys}, std::pair{"cbb_City", cityKeys}}) {
        auto* box = child<QComboBox>(&w, name);
        box->lineEdit()->clear();
        for (QChar c : keys) {
            QWidget* target = box->view()->isVisible() ? static_cast<QWidget*>(box->view()) : box->lineEdit();
            QTest::keyClick(target, c.toLatin1());
        }
        QVERIFY(box->view()->isVisible());
        box->view()->setCurrentIndex(box->view()->model()->index(0, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
    }
}

void retypeBox(QComboBox* box, const QString& text) { tooltest::retype(box->lineEdit(), text); }

class SaveAs : public QObject {
public:
    explicit SaveAs(QString file) : file_(std::move(file)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == answered_) return;
            answered_ = dialog;
            dialogName = dialog->objectName();
            child<QLineEdit>(dialog, "fileNameEdit")->setText(file_);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        timer_.start(10);
    }
    QString dialogName;

private:
    QString file_;
    QPointer<QFileDialog> answered_;
    QTimer timer_;
};

QBarSeries* bars(QWidget* window) {
    QChart* chart = child<QChartView>(window, TFormDesignStorm::kChartName)->chart();
    for (QAbstractSeries* series : chart->series())
        if (series->objectName() == TFormDesignStorm::kBarsName) return qobject_cast<QBarSeries*>(series);
    return nullptr;
}
QLineSeries* cumulativeLine(QWidget* window) {
    QChart* chart = child<QChartView>(window, TFormDesignStorm::kChartName)->chart();
    for (QAbstractSeries* series : chart->series())
        if (series->objectName() == TFormDesignStorm::kCumulativeName) return qobject_cast<QLineSeries*>(series);
    return nullptr;
}

}  // namespace

class DesignStormTest : public QObject {
    Q_OBJECT
    uitest::FixtureDatabase db_;

    static DesignStormOutcome expected(const uitest::WindowRig& r, const DesignStormRequest& request) {
        auto oracle = uitest::oracleSession(r.databaseFile, r.programDir.path());
        return computeDesignStorm(*oracle, request);
    }

    // Opens the window from a main window showing 北京 with P typed in.
    TFormDesignStorm* openOn(TFormStormCalc& w, const char* action, const QString& P) {
        chooseRegion(w, "bj", "bj");
        tooltest::retype(child<QLineEdit>(&w, "EditFlowArea"), "1000");
        tooltest::retype(child<QLineEdit>(&w, "EditRepeatYear"), P);
        return tooltest::openTool<TFormDesignStorm>(w, action);
    }

private slots:
    void initTestCase() { db_.build(); }

    // From the Edit menu: 北京 publishes no r, so the field is empty and required; with r
    // typed the bars, the cumulative curve and the table are the core's storm.
    void showsTheCoresStorm() {
        auto r = db_.rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());
        TFormDesignStorm* storm = openOn(*w, "menu_DesignStorm", "3");
        QVERIFY(storm);
        QVERIFY(storm->isModal());
        QCOMPARE(child<QLineEdit>(storm, TFormDesignStorm::kReturnPeriodName)->text(), s("3"));
        QCOMPARE(child<QComboBox>(storm, TFormDesignStorm::kDurationName)->currentText(), s("120"));
        QCOMPARE(child<QComboBox>(storm, TFormDesignStorm::kStepName)->currentText(), s("5"));
        auto* rEdit = child<QLineEdit>(storm, TFormDesignStorm::kPeakName);
        QCOMPARE(rEdit->text(), QString());
        QCOMPARE(child<QLabel>(storm, TFormDesignStorm::kPeakSourceName)->text(), s("该城市没有公布雨峰系数，请输入r。"));
        // Opening with the empty r field put the balloon at it.
        auto* balloon = storm->findChild<BalloonHint*>();
        QVERIFY(balloon && balloon->isVisible());
        QCOMPARE(balloon->anchor(), static_cast<QWidget*>(rEdit));

        tooltest::retype(rEdit, "0.4");
        tooltest::click(child<QPushButton>(storm, TFormDesignStorm::kMakeName));
        DesignStormRequest request;
        request.province = "北京";
        request.city = "北京";
        request.returnPeriodText = "3";
        request.peakText = "0.4";
        const DesignStormOutcome o = expected(*r, request);
        QVERIFY(o.ok());
        QCOMPARE(storm->windowTitle(), s("设计雨型 — 北京 北京"));
        QCOMPARE(o.steps.size(), std::size_t(24));

        QBarSeries* series = bars(storm);
        QVERIFY(series);
        QCOMPARE(series->count(), 1);
        QBarSet* set = series->barSets().front();
        QCOMPARE(set->count(), 24);
        for (int k = 0; k < 24; ++k) QCOMPARE(set->at(k), o.steps[std::size_t(k)].intensity_mm_h);
        QLineSeries* line = cumulativeLine(storm);
        QVERIFY(line);
        QCOMPARE(line->count(), 25);
        QCOMPARE(line->points().front(), QPointF(0, 0));
        QCOMPARE(line->points().back(), QPointF(120, o.steps.back().cumulative_mm));

        auto* model = child<QTableView>(storm, TFormDesignStorm::kTableName)->model();
        QCOMPARE(model->rowCount(), 24);
        QCOMPARE(model->columnCount(), 7);
        const DesignStormStep& peak = o.steps[std::size_t(o.peakStep)];
        QCOMPARE(model->index(o.peakStep, 1).data().toString(), q(FormatText("%g", {peak.start_min})));
        QCOMPARE(model->index(o.peakStep, 4).data().toString(), q(FormatText("%.3f", {peak.intensity_mm_h})));
        QCOMPARE(model->index(23, 6).data().toString(), q(FormatText("%.4f", {o.steps.back().cumulative_mm})));
        // 北京 chooses its formula by duration: the note names both.
        const QString note = child<QLabel>(storm, TFormDesignStorm::kNoteName)->text();
        QCOMPARE(o.formulasUsed.size(), std::size_t(2));
        for (const DesignStormFormulaUse& f : o.formulasUsed) QVERIFY2(note.contains(q(f.formula)), qPrintable(note));
        QVERIFY(boxes.boxes.empty());
        storm->close();
    }

    // From the formula pop-up menu: each bad input gets the balloon at its own field, and
    // the storm shown stays.
    void badInputGetsTheBalloonAtItsField() {
        auto r = db_.rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, "sc", "cd");
        QCOMPARE(child<QComboBox>(w.get(), "cbb_City")->currentText(), s("成都"));
        tooltest::retype(child<QLineEdit>(w.get(), "EditFlowArea"), "1000");
        tooltest::retype(child<QLineEdit>(w.get(), "EditRepeatYear"), "5");
        TFormDesignStorm* storm = tooltest::openTool<TFormDesignStorm>(*w, "pm_DesignStorm");
        QVERIFY(storm);
        auto* pEdit = child<QLineEdit>(storm, TFormDesignStorm::kReturnPeriodName);
        auto* tBox = child<QComboBox>(storm, TFormDesignStorm::kDurationName);
        auto* stepBox = child<QComboBox>(storm, TFormDesignStorm::kStepName);
        auto* rEdit = child<QLineEdit>(storm, TFormDesignStorm::kPeakName);
        auto* make = child<QPushButton>(storm, TFormDesignStorm::kMakeName);
        tooltest::retype(rEdit, "0.5");
        tooltest::click(make);
        QVERIFY(storm->outcome().ok());
        auto* model = child<QTableView>(storm, TFormDesignStorm::kTableName)->model();

        struct Case {
            QWidget* field;
            std::function<void()> type;
            const char* message;
        };
        const Case cases[] = {
            {rEdit, [&] { tooltest::retype(rEdit, "1.01"); }, "出错：[雨峰系数r]须在0～1之间，请检查！"},
            {stepBox, [&] { tooltest::retype(rEdit, "0.5"); retypeBox(stepBox, "7"); },
             "出错：[时间步长Δt]7分钟不能整除总历时120分钟，请检查！"},
            // 成都's formulas state t ≤ 1440 min and P ≥ 2 years.
            {tBox, [&] { retypeBox(stepBox, "10"); retypeBox(tBox, "1450"); }, nullptr},
            {pEdit, [&] { retypeBox(tBox, "120"); tooltest::retype(pEdit, "1"); }, nullptr},
        };
        for (const Case& c : cases) {
            c.type();
            // Picking an offered duration or step recalculates by itself; the storm before the
            // click on "生成" is the one that must stay.
            const double total = storm->outcome().totalDepth_mm;
            const int rows = model->rowCount();
            QVERIFY(storm->outcome().ok());
            tooltest::click(make);
            auto* balloon = storm->findChild<BalloonHint*>();
            QVERIFY(balloon && balloon->isVisible());
            QCOMPARE(balloon->anchor(), c.field);
            if (c.message) QCOMPARE(balloon->text(), s(c.message));
            QVERIFY(balloon->text().startsWith(s("出错：[")));
            QCOMPARE(storm->outcome().totalDepth_mm, total);  // nothing else changed
            QCOMPARE(model->rowCount(), rows);
        }
        QVERIFY(boxes.boxes.empty());
        storm->close();
    }

    // CSV and SWMM: the core's texts in the chosen files.
    void exportsCsvAndSwmm() {
        auto r = db_.rig();
        auto w = uitest::startWindow(r->paths());
        TFormDesignStorm* storm = openOn(*w, "menu_DesignStorm", "5");
        QVERIFY(storm);
        tooltest::retype(child<QLineEdit>(storm, TFormDesignStorm::kPeakName), "0.35");
        retypeBox(child<QComboBox>(storm, TFormDesignStorm::kStepName), "10");
        tooltest::click(child<QPushButton>(storm, TFormDesignStorm::kMakeName));
        DesignStormRequest request;
        request.province = "北京";
        request.city = "北京";
        request.returnPeriodText = "5";
        request.stepText = "10";
        request.peakText = "0.35";
        const DesignStormOutcome o = expected(*r, request);
        QVERIFY(o.ok());
        const QString csvFile = r->programDir.filePath("storm.csv");
        const QString swmmFile = r->programDir.filePath("storm.inp");
        for (auto [button, file, dialog] : {std::tuple{TFormDesignStorm::kCsvName, csvFile, "FileSaveDialogCsv"},
                                            std::tuple{TFormDesignStorm::kSwmmName, swmmFile, "FileSaveDialogSwmm"}}) {
            BoxAnswerer boxes;
            SaveAs answer(file);
            tooltest::click(child<QPushButton>(storm, button));
            QCOMPARE(answer.dialogName, s(dialog));
            QVERIFY(boxes.boxes.empty());
        }
        QFile csv(csvFile), swmm(swmmFile);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll().toStdString(), designStormCsv(o));
        QVERIFY(swmm.open(QIODevice::ReadOnly));
        QCOMPARE(swmm.readAll().toStdString(), designStormSwmmTimeseries(o, "DS_P5"));
        storm->close();
    }

    // On the program's own database: 广州(中心城区) publishes r for 0–90 and 91–180 min; the
    // field takes the value for the duration and the line under it names the report.
    void offersThePublishedPeak() {
        auto db = std::make_unique<pluvora::database::FormulaDatabase>();
        QCOMPARE(int(db->open().status), int(pluvora::database::OpenStatus::Ok));
        CalcSession session(std::move(db));
        QTemporaryDir folder;
        session.useProgramFolder(folder.path().toStdString());
        DesignStormRequest request;
        request.province = "广东";
        request.city = "广州(中心城区)";
        request.returnPeriodText = "3";
        TFormDesignStorm storm(nullptr, session, request);
        auto* rEdit = child<QLineEdit>(&storm, TFormDesignStorm::kPeakName);
        auto* source = child<QLabel>(&storm, TFormDesignStorm::kPeakSourceName);
        QCOMPARE(rEdit->text(), s("0.312"));  // T = 120: 91–180 min
        QVERIFY2(source->text().contains(s("6.2.1节")), qPrintable(source->text()));
        QVERIFY(storm.outcome().ok());
        QCOMPARE(storm.outcome().r, 0.312);
        QVERIFY2(storm.outcome().peakSource.find("6.2.1节") != std::string::npos, storm.outcome().peakSource.c_str());
        auto* tBox = child<QComboBox>(&storm, TFormDesignStorm::kDurationName);
        tBox->setCurrentText("90");
        QCOMPARE(rEdit->text(), s("0.477"));  // 0–90 min
        tBox->setCurrentText("91");
        QCOMPARE(rEdit->text(), s("0.312"));
        tooltest::retype(rEdit, "0.4");  // a typed value stays
        tBox->setCurrentText("60");
        QCOMPARE(rEdit->text(), s("0.4"));
        tBox->setCurrentText("360");
        QCOMPARE(source->text(), s("该城市没有此总历时的雨峰系数，请输入r。"));

        // With PLUVORA_SCREENSHOT_DIR set (scripts/screenshots.sh runs this under Xvfb), the
        // window at T = 120 with the published r goes into that folder.
        const QString shots = qEnvironmentVariable("PLUVORA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            tBox->setCurrentText("120");
            rEdit->clear();
            tBox->setCurrentText("121");
            tBox->setCurrentText("120");
            tooltest::click(child<QPushButton>(&storm, TFormDesignStorm::kMakeName));
            storm.show();
            QVERIFY(QTest::qWaitForWindowExposed(&storm));
            QTest::qWait(200);
            QVERIFY(storm.grab().save(shots + "/design-storm.png"));
        }
    }
};

QTEST_MAIN(DesignStormTest)
#include "test_designstormwindow.moc"
