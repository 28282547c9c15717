// The storm-intensity curves window, opened from the main window's Edit menu and formula
// pop-up menu on the fixture database and driven through its controls offscreen. What it
// draws and lists is compared with the core's curves for the inputs the test typed, on a
// session of the test's own; the marked point with the main calculation at that P and t.
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

#include "ToolTestKit.h"
#include "UiFixture.h"
#include "calc/CalcSession.h"
#include "calc/IdfCurves.h"
#include "ui/BalloonHint.h"
#include "ui/UnitIdfCurves.h"

using namespace pluvora::calc;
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

// Types into a drop-down as a user does: into its edit, or into its open list.
void typeIntoRegionBox(QComboBox* box, const QString& text) {
    for (QChar c : text) {
        QWidget* target = box->view()->isVisible() ? static_cast<QWidget*>(box->view()) : box->lineEdit();
        QTest::keyClick(target, c.toLatin1());
    }
}

// Selects a province and a city by typing their initials and taking the first match.
void chooseRegion(TFormStormCalc& w, const QString& provinceKeys, const QString& cityKeys) {
    for (auto [name, keys] : {std::pair{"cbb_Province", provinceKeys}, std::pair{"cbb_City", cityKeys}}) {
        auto* box = child<QComboBox>(&w, name);
        box->lineEdit()->clear();
        typeIntoRegionBox(box, keys);
        QVERIFY(box->view()->isVisible());
        box->view()->setCurrentIndex(box->view()->model()->index(0, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
    }
}

// Answers the next save dialog with a file name, typed into its name field.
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

template <typename T>
T* seriesNamed(QChart* chart, const char* name) {
    for (QAbstractSeries* series : chart->series())
        if (series->objectName() == name) return qobject_cast<T*>(series);
    return nullptr;
}

// The lines of the chart by return period: their points, in the order drawn.
struct Drawn {
    std::map<double, QList<QPointF>> points;
    QStringList legend;
};
Drawn drawnLines(QChart* chart) {
    QApplication::processEvents();  // the legend shows the markers of new series from the event loop
    Drawn d;
    for (QAbstractSeries* series : chart->series()) {
        auto* line = qobject_cast<QLineSeries*>(series);
        if (!line || qobject_cast<QScatterSeries*>(series) || !line->property("P").isValid()) continue;
        d.points[line->property("P").toDouble()] += line->points();
        for (QLegendMarker* m : chart->legend()->markers(line))
            if (m->isVisible()) d.legend << m->label();
    }
    return d;
}

}  // namespace

class IdfCurvesTest : public QObject {
    Q_OBJECT
    uitest::FixtureDatabase db_;

    // The core's curves on a session of the test's own, for what the test typed.
    static IdfOutcome expected(const uitest::WindowRig& r, IdfRequest request) {
        auto oracle = uitest::oracleSession(r.databaseFile, r.programDir.path());
        return computeIdfCurves(*oracle, request);
    }

    // Opens the window from a main window showing 北京 with P and t typed in.
    TFormIdfCurves* openOn(TFormStormCalc& w, const char* action, const QString& P, const QString& t) {
        chooseRegion(w, "bj", "bj");
        tooltest::retype(child<QLineEdit>(&w, "EditFlowArea"), "1000");
        tooltest::retype(child<QLineEdit>(&w, "EditRepeatYear"), P);
        tooltest::retype(child<QLineEdit>(&w, "EditStormTime"), t);
        return tooltest::openTool<TFormIdfCurves>(w, action);
    }

private slots:
    void initTestCase() { db_.build(); }

    // From the Edit menu: a line per default return period with the core's points, the
    // table the core gives, the main window's P and t marked at the main calculation's q.
    void showsTheCoresCurvesAndTheCurrentPoint() {
        auto r = db_.rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());
        TFormIdfCurves* curves = openOn(*w, "menu_IdfCurves", "3", "20");
        QVERIFY(curves);
        QVERIFY(curves->isModal());
        QCOMPARE(curves->windowTitle(), s("暴雨强度曲线 — 北京 北京"));

        IdfRequest request;
        request.province = "北京";
        request.city = "北京";
        request.currentReturnPeriodText = "3";
        request.currentDurationText = "20";
        const IdfOutcome o = expected(*r, request);
        QVERIFY(o.ok());
        QVERIFY(o.automaticChoice);
        QCOMPARE(o.series.size(), std::size_t(8));

        QChart* chart = child<QChartView>(curves, TFormIdfCurves::kChartName)->chart();
        const Drawn drawn = drawnLines(chart);
        QStringList labels;
        for (const IdfSeries& series : o.series) {
            labels << q(series.label);
            QList<QPointF> points;
            for (const IdfPoint& p : series.points)
                if (p.q_lsha) points << QPointF(p.t_min, *p.q_lsha);
            QCOMPARE(drawn.points.at(series.P_years), points);
        }
        QCOMPARE(drawn.legend, labels);
        QCOMPARE(labels.front(), s("P=1年"));

        // The marked point: the main calculation's q at P = 3, t = 20, and a line at t = 20.
        auto oracle = uitest::oracleSession(r->databaseFile, r->programDir.path());
        CalcRequest calc = oracle->defaultRequest(CalcMode::OutdoorEstimate);
        calc.province = "北京";
        calc.city = "北京";
        calc.inputs[InputField::RepeatYear] = "3";
        calc.inputs[InputField::StormTime] = "20";
        calc.inputs[InputField::FlowArea] = "1000";
        const CalcOutcome main = oracle->calculate(calc);
        QCOMPARE(int(main.status), int(CalcStatus::Done));
        auto* point = seriesNamed<QScatterSeries>(chart, TFormIdfCurves::kCurrentPointName);
        QVERIFY(point);
        QCOMPARE(point->points(), (QList<QPointF>{QPointF(20, main.record.A_暴雨强度_LSha)}));
        auto* line = seriesNamed<QLineSeries>(chart, TFormIdfCurves::kCurrentLineName);
        QVERIFY(line);
        QCOMPARE(line->points().size(), 2);
        QCOMPARE(line->points()[0].x(), 20.0);
        QCOMPARE(line->points()[1].x(), 20.0);
        QVERIFY(child<QLabel>(curves, TFormIdfCurves::kNoteName)->text().contains(q(main.selectedEntryText())));

        // The table: the core's cells, the formula of each point as its hint.
        const IdfTable table = idfTable(o);
        auto* model = child<QTableView>(curves, TFormIdfCurves::kTableName)->model();
        QCOMPARE(model->columnCount(), int(table.header.size()));
        QCOMPARE(model->rowCount(), int(table.cells.size()));
        for (int c = 0; c < model->columnCount(); ++c)
            QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), q(table.header[std::size_t(c)]));
        for (int row : {0, 1, model->rowCount() - 1})
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex i = model->index(row, c);
                QCOMPARE(i.data().toString(), q(table.cells[std::size_t(row)][std::size_t(c)]));
                QCOMPARE(i.data(Qt::ToolTipRole).toString(), q(table.notes[std::size_t(row)][std::size_t(c)]));
            }
        // 北京 chooses by duration: the hints of t = 5 and t = 10 name different formulas.
        QVERIFY(model->index(0, 2).data(Qt::ToolTipRole) != model->index(1, 2).data(Qt::ToolTipRole));
        QVERIFY(boxes.boxes.empty());

        tooltest::click(child<QPushButton>(curves, "Button1"));
        QTest::qWait(20);
        QVERIFY(w->findChildren<TFormIdfCurves*>().isEmpty());
    }

    // From the formula pop-up menu; lists typed in the window redraw; a return period
    // without any point keeps its legend entry and the table says why; a bad list gets
    // the balloon at its edit and leaves the curves.
    void typedListsRedrawAndBadListsAreRefused() {
        auto r = db_.rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, "sc", "cd");
        QCOMPARE(child<QComboBox>(w.get(), "cbb_City")->currentText(), s("成都"));
        tooltest::retype(child<QLineEdit>(w.get(), "EditFlowArea"), "1000");
        tooltest::retype(child<QLineEdit>(w.get(), "EditRepeatYear"), "5");
        TFormIdfCurves* curves = tooltest::openTool<TFormIdfCurves>(*w, "pm_IdfCurves");
        QVERIFY(curves);

        tooltest::retype(child<QLineEdit>(curves, TFormIdfCurves::kReturnPeriodsName), "1,2,5");
        tooltest::retype(child<QLineEdit>(curves, TFormIdfCurves::kDurationsName), "200,10,180");
        tooltest::click(child<QPushButton>(curves, TFormIdfCurves::kDrawName));

        IdfRequest request;
        request.province = "四川";
        request.city = "成都";
        request.returnPeriodsText = "1,2,5";
        request.durationsText = "10,180,200";
        const IdfOutcome o = expected(*r, request);
        QVERIFY(o.ok());
        QVERIFY(!o.series[0].points[0].q_lsha);  // no formula for P = 1

        QChart* chart = child<QChartView>(curves, TFormIdfCurves::kChartName)->chart();
        const Drawn drawn = drawnLines(chart);
        QCOMPARE(drawn.legend, (QStringList{s("P=1年"), s("P=2年"), s("P=5年")}));
        QVERIFY(drawn.points.at(1).isEmpty());
        QCOMPARE(drawn.points.at(5).size(), 3);
        QCOMPARE(drawn.points.at(5).back(), QPointF(200, *o.series[2].points[2].q_lsha));
        auto* model = child<QTableView>(curves, TFormIdfCurves::kTableName)->model();
        QCOMPARE(model->index(2, 0).data().toString(), s("200"));
        QCOMPARE(model->index(2, 1).data(Qt::ToolTipRole).toString(), q(o.series[0].points[2].missingReason));
        QCOMPARE(model->index(2, 3).data().toString(), q(idfNumberText(*o.series[2].points[2].q_lsha)));

        auto* durations = child<QLineEdit>(curves, TFormIdfCurves::kDurationsName);
        tooltest::retype(durations, "10,0");
        QTest::keyClick(durations, Qt::Key_Return);
        auto* balloon = curves->findChild<BalloonHint*>();
        QVERIFY(balloon && balloon->isVisible());
        QCOMPARE(balloon->text(), s("出错：[降雨历时t]中的“0”须大于0，请检查！"));
        QCOMPARE(balloon->anchor(), static_cast<QWidget*>(durations));
        QCOMPARE(drawnLines(chart).points.at(5).size(), 3);  // the last curves stay
        QVERIFY(boxes.boxes.empty());
        curves->close();
    }

    // CSV: the core's text in the chosen file; PNG: a picture of the chart that reads back;
    // a file that cannot be written: "错误" with "出错：…".
    void exportsCsvAndPng() {
        auto r = db_.rig();
        auto w = uitest::startWindow(r->paths());
        TFormIdfCurves* curves = openOn(*w, "menu_IdfCurves", "5", "10");
        QVERIFY(curves);
        const QString csvFile = r->programDir.filePath("curves.csv");
        const QString pngFile = r->programDir.filePath("curves.png");
        {
            BoxAnswerer boxes;
            SaveAs answer(csvFile);
            tooltest::click(child<QPushButton>(curves, TFormIdfCurves::kCsvName));
            QCOMPARE(answer.dialogName, s("FileSaveDialogCsv"));
            QVERIFY(boxes.boxes.empty());
        }
        IdfRequest request;
        request.province = "北京";
        request.city = "北京";
        QFile csv(csvFile);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll().toStdString(), idfCsv(expected(*r, request)));
        {
            BoxAnswerer boxes;
            SaveAs answer(pngFile);
            tooltest::click(child<QPushButton>(curves, TFormIdfCurves::kPngName));
            QCOMPARE(answer.dialogName, s("FileSaveDialogPng"));
            QVERIFY(boxes.boxes.empty());
        }
        QImageReader reader(pngFile);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), child<QChartView>(curves, TFormIdfCurves::kChartName)->grab().size());
        {
            // The kernel's /sys takes no new file, even from the administrator.
            BoxAnswerer boxes;
            SaveAs answer("/sys/pluvora-idf.csv");
            tooltest::click(child<QPushButton>(curves, TFormIdfCurves::kCsvName));
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QCOMPARE(boxes.boxes[0].title, s("错误"));
            QVERIFY2(boxes.boxes[0].text.startsWith(s("出错：")), qPrintable(boxes.boxes[0].text));
            QVERIFY(!QFile::exists("/sys/pluvora-idf.csv"));
        }
        curves->close();
    }
};

QTEST_MAIN(IdfCurvesTest)
#include "test_idfcurves.moc"
