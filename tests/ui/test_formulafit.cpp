// The formula derivation window, opened from the main window's Edit menu on the fixture
// database and driven through its controls offscreen: a pasted table from a known formula gives
// that formula in the grid (as the core fits it), bad data gives the error box and leaves
// nothing to save, and saving adds a user formula that the main window then shows.
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <cmath>

#include "ToolTestKit.h"
#include "UiFixture.h"
#include "calc/CalcSession.h"
#include "fit/FormulaFit.h"
#include "text/Number.h"
#include "ui/UnitFormulaFit.h"
#include "ui/UnitStormCalc.h"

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

// q = 167·11.2·(1 + 0.75·lgP)/(t + 13.5)^0.71 at P = 2, 5, 10, 20 and seven durations.
std::string knownTable() {
    const double ts[] = {5, 10, 20, 30, 60, 120, 180};
    std::string out = "q(L/s.ha)";
    for (double t : ts) out += "\t" + std::to_string(t);
    out += "\n";
    for (double P : {2.0, 5.0, 10.0, 20.0}) {
        out += std::to_string(P);
        for (double t : ts) out += "\t" + std::to_string(167 * 11.2 * (1 + 0.75 * std::log10(P)) / std::pow(t + 13.5, 0.71));
        out += "\n";
    }
    return out;
}

}  // namespace

class FormulaFitWindowTest : public QObject {
    Q_OBJECT
    uitest::FixtureDatabase db_;

private slots:
    void initTestCase() { db_.build(); }

    void pastedTableShowsTheFittedFormulasAndSavesTheTotal() {
        auto r = db_.rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());
        auto* window = tooltest::openTool<TFormFormulaFit>(*w, "menu_FormulaFit");
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), s("公式推求"));
        QVERIFY(!child<QPushButton>(window, TFormFormulaFit::kSaveName)->isEnabled());

        // Nothing pasted: the balloon, nothing fitted.
        QTest::mouseClick(child<QPushButton>(window, TFormFormulaFit::kFitName), Qt::LeftButton);
        QVERIFY(window->outcome().single.empty());

        auto* paste = child<QPlainTextEdit>(window, TFormFormulaFit::kPasteName);
        // Pasted as a user pastes a table copied from a spreadsheet: tab-separated, with Ctrl+V.
        QApplication::clipboard()->setText(q(knownTable()));
        paste->setFocus();
        QTest::keyClick(paste, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(paste->toPlainText(), q(knownTable()));
        QTest::mouseClick(child<QPushButton>(window, TFormFormulaFit::kFitName), Qt::LeftButton);
        const auto expected = pluvora::fit::fitFormula({"粘贴的资料", knownTable(), false});
        QCOMPARE(q(window->outcome().failure), QString());
        QVERIFY(boxes.boxes.empty());
        auto* model = qobject_cast<QStandardItemModel*>(child<QTableView>(window, TFormFormulaFit::kTableName)->model());
        QCOMPARE(model->rowCount(), 5);  // four P and the total
        QCOMPARE(model->item(4, 0)->text(), s("总公式"));
        QCOMPARE(model->item(4, 1)->text(), q(pluvora::text::FormatFixed(3, 167 * expected.total.A1)));
        // The known coefficients, at the grid's precision.
        QCOMPARE(model->item(4, 1)->text(), s("1870.400"));
        QCOMPARE(model->item(4, 2)->text(), s("0.7500"));
        QCOMPARE(model->item(4, 3)->text(), s("13.500"));
        QCOMPARE(model->item(4, 4)->text(), s("0.7100"));
        // A scatter of the table and a line of the total formula per P.
        QChart* chart = child<QChartView>(window, TFormFormulaFit::kChartName)->chart();
        QCOMPARE(chart->series().size(), 8);
        QVERIFY(child<QPlainTextEdit>(window, TFormFormulaFit::kReportName)->toPlainText().contains(s("满足精度要求")));

        // Save without a city: the balloon at the city, nothing written.
        auto* save = child<QPushButton>(window, TFormFormulaFit::kSaveName);
        QVERIFY(save->isEnabled());
        child<QLineEdit>(window, TFormFormulaFit::kProvinceName)->setText(s("测试省"));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!QFile::exists(r->programDir.filePath(s("自定义暴雨强度公式.txt"))));
        child<QLineEdit>(window, TFormFormulaFit::kCityName)->setText(s("推求市"));  // typed through an input method
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY(boxes.boxes[0].text.contains(s("本机推求")));
        // The main window now lists the new city with the formula.
        QCOMPARE(child<QComboBox>(w.get(), "cbb_Province")->currentText(), s("测试省"));
        QCOMPARE(child<QComboBox>(w.get(), "cbb_City")->currentText(), s("推求市"));
        // The derivation is kept with the formula as its 出处.
        QVERIFY(!window->outcome().sourceText.empty());
        QCOMPARE(q(w->session()->cityFormulas().back().A_source), q(window->outcome().sourceText));
    }

    void badDataShowsTheErrorAndNothingToSave() {
        auto r = db_.rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());
        auto* window = tooltest::openTool<TFormFormulaFit>(*w, "menu_FormulaFit");
        QVERIFY(window);
        window->fitBytes(s("坏.csv"), "q(L/s.ha),5,10,15,20\n2,300,250,abc,150\n");
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].title, s("错误"));
        QVERIFY(boxes.boxes[0].text.contains(s("第2行第4列（t=15分钟）“abc”不是数值")));
        QVERIFY(!child<QPushButton>(window, TFormFormulaFit::kSaveName)->isEnabled());
    }
};

QTEST_MAIN(FormulaFitWindowTest)
#include "test_formulafit.moc"
