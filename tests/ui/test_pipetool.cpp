// The pipe optimisation tool, opened from the main window's Tools menu on a fixture
// database, driven through its real controls offscreen.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QMessageBox>
#include <QApplication>

#include "ToolTestKit.h"
#include "UiFixture.h"
#include "calc/CalcSession.h"
#include "calc/UnitCommon.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "text/Number.h"
#include "tools/PipeTool.h"
#include "ui/BalloonHint.h"
#include "ui/UnitPipeCalc.h"

using pluvora::calc::InputField;
using namespace pluvora::tools;
using tooltest::BoxAnswerer;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }
std::string u(const QString& t) { return t.toStdString(); }

QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

// Selects an item of a drop-down as a user does: opens it, moves to the item and presses Return.
void pick(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentIndex(), index);
}

// Full-pipe capacity in L/s of a material's entry at a slope.
double capacityLs(const MaterialRecord& m, std::size_t i, double slope) {
    pluvora::calc::FlowSection section;
    if (!pluvora::calc::PipeFlowCapacity(m.innerDiameters[i], 1.0, slope, m.roughness, section)) return -1;
    return section.flow_m3s * 1000;
}

}  // namespace

class PipeToolTest : public QObject {
    Q_OBJECT
    uitest::FixtureDatabase db_;

    std::unique_ptr<uitest::WindowRig> rig() { return db_.rig(); }

    // A main window in mode 1 with a calculated per-pipe flow (area typed in).
    std::unique_ptr<TFormStormCalc> calculatedWindow(uitest::WindowRig& r) {
        auto w = uitest::startWindow(r.paths());
        tooltest::retype(w->findChild<QLineEdit*>("EditFlowArea"), "1000");
        return w;
    }

    // The answer the core gives for the tool's controls as the test set them.
    PipeToolOutcome expectedFor(TFormStormCalc& w, const QString& material, const PipeToolRequest& r) {
        auto catalogue = w.session()->catalogue();
        const std::string name = u(material);
        return computePipeTool(r, [&] { return catalogue.ReadMaterialRecord(name); });
    }

private slots:
    void initTestCase() {
        db_.build();
    }

    // Opening takes the main calculation's material, slope and flow and computes once.
    void opensWithTheMainCalculation() {
        auto r = rig();
        BoxAnswerer boxes;
        auto w = calculatedWindow(*r);
        auto* mainPipe = w->findChild<QComboBox*>("cbb_Pipe");
        const QString mainSlope = w->findChild<QLineEdit*>("EditHengGuanPoDu")->text();
        const double flowLs = w->session()->data().A_雨水流量_ls;
        QVERIFY(flowLs > 0);
        const QString report = w->findChild<QPlainTextEdit*>("Memo_Result")->toPlainText();

        auto* tool = tooltest::openTool<TFormPipeCalc>(*w, "menu_PipeCalc");
        QVERIFY(tool);
        QCOMPARE(tool->windowTitle(), s("雨水管优化计算"));
        QVERIFY(tool->isModal());
        auto* pipe = child<QComboBox>(tool, "cbb_Pipe");
        QCOMPARE(itemsOf(pipe), itemsOf(mainPipe));
        QCOMPARE(pipe->currentIndex(), mainPipe->currentIndex());
        QCOMPARE(child<QLineEdit>(tool, "edt_PoDu")->text(), mainSlope);
        const QString flowText = QString::fromStdString(pluvora::text::FormatGeneral(pluvora::text::RoundHalfUp(2, flowLs)));
        QCOMPARE(child<QLineEdit>(tool, "edt_Flow")->text(), flowText);
        QCOMPARE(child<QComboBox>(tool, "cbb_Flow")->currentText(), s("L/s"));
        QVERIFY(child<QCheckBox>(tool, "chk_CalcByInner")->isChecked());
        QVERIFY(child<QRadioButton>(tool, "rb_ByPoDu")->isChecked());
        QVERIFY(!child<QComboBox>(tool, "cbb_Diameter")->isEnabled());

        PipeToolRequest req;
        req.flowText = u(flowText);
        req.slopeText = u(mainSlope);
        const PipeToolOutcome o = expectedFor(*w, pipe->currentText(), req);
        QCOMPARE(int(o.status), int(PipeToolStatus::Answer));
        QCOMPARE(child<QLabel>(tool, "lbl_RealFlow")->text(), QString::fromStdString(o.answer));
        QCOMPARE(child<QComboBox>(tool, "cbb_Diameter")->currentText(), QString::fromStdString(o.diameterEntry));
        QVERIFY(boxes.boxes.empty());

        // Computing in the tool leaves the main window alone.
        tooltest::retype(child<QLineEdit>(tool, "edt_Flow"), "1");
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        QCOMPARE(w->findChild<QPlainTextEdit*>("Memo_Result")->toPlainText(), report);
        QCOMPARE(w->session()->data().A_雨水流量_ls, flowLs);
        tooltest::click(child<QPushButton>(tool, "Button1"));
        QTest::qWait(20);
        QVERIFY(w->findChildren<TFormPipeCalc*>().isEmpty());  // destroyed on closing
    }

    // A channel selected in an outdoor mode: the tool lists the pipes only, the first selected.
    void channelMaterialGivesTheFirstPipe() {
        auto r = rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());
        auto* mode3 = w->findChild<QRadioButton*>("RadioButton3");
        tooltest::click(mode3);
        auto* mainPipe = w->findChild<QComboBox*>("cbb_Pipe");
        QCOMPARE(mainPipe->itemText(mainPipe->count() - 1), s("梯形明沟"));
        pick(mainPipe, s("矩形明沟"));
        auto* tool = tooltest::openTool<TFormPipeCalc>(*w, "menu_PipeCalc");
        QVERIFY(tool);
        auto* pipe = child<QComboBox>(tool, "cbb_Pipe");
        QStringList pipes = itemsOf(mainPipe);
        pipes.removeLast();
        pipes.removeLast();
        QCOMPARE(itemsOf(pipe), pipes);
        QCOMPARE(pipe->currentIndex(), 0);
        tool->close();
    }

    // A flow of 0 from the main window: nothing shows while the tool is set up; "计  算"
    // then shows the balloon at the flow.
    void zeroFlowShowsTheBalloonOnlyWhenAsked() {
        auto r = rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());  // the area is empty: nothing calculated
        QCOMPARE(w->session()->data().A_雨水流量_ls, 0.0);
        auto* tool = tooltest::openTool<TFormPipeCalc>(*w, "menu_PipeCalc");
        QVERIFY(tool);
        auto* flow = child<QLineEdit>(tool, "edt_Flow");
        QCOMPARE(flow->text(), s("0"));
        auto* balloon = tool->findChild<BalloonHint*>("BalloonHint1");
        QVERIFY(!balloon->isVisible());
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(child<QLabel>(tool, "lbl_RealFlow")->text(), QString());  // nothing computed

        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        QVERIFY(balloon->isVisible());
        QCOMPARE(balloon->text(), s("出错：[雨水流量]数值有误，请检查！"));
        QCOMPARE(balloon->anchor(), flow);
        QCOMPARE(balloon->timeoutMs(), 5000);
        QVERIFY(flow->hasFocus());

        // The slope is checked after the flow, and only when it is the known value.
        tooltest::retype(flow, "5");
        tooltest::retype(child<QLineEdit>(tool, "edt_PoDu"), "0");
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        QCOMPARE(balloon->text(), s("出错：[管道坡度]数值有误，请检查！"));
        QCOMPARE(balloon->anchor(), child<QLineEdit>(tool, "edt_PoDu"));
        tool->close();
    }

    // Only digits, the point and backspace reach the two edits.
    void editsTakeDigitsAndThePoint() {
        auto r = rig();
        BoxAnswerer boxes;
        auto w = calculatedWindow(*r);
        auto* tool = tooltest::openTool<TFormPipeCalc>(*w, "menu_PipeCalc");
        QVERIFY(tool);
        for (const char* name : {"edt_Flow", "edt_PoDu"}) {
            auto* edit = child<QLineEdit>(tool, name);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, "a1,2-e.5 x");
            QCOMPARE(edit->text(), s("12.5"));
            QTest::keyClick(edit, Qt::Key_Backspace);
            QCOMPARE(edit->text(), s("12."));
        }
        tool->close();
    }

    // The radio buttons switch which input is enabled and compute nothing.
    void radioButtonsSwitchTheInputs() {
        auto r = rig();
        BoxAnswerer boxes;
        auto w = calculatedWindow(*r);
        auto* tool = tooltest::openTool<TFormPipeCalc>(*w, "menu_PipeCalc");
        QVERIFY(tool);
        auto* label = child<QLabel>(tool, "lbl_RealFlow");
        const QString before = label->text();
        tooltest::click(child<QRadioButton>(tool, "rb_ByDiameter"));
        QVERIFY(child<QComboBox>(tool, "cbb_Diameter")->isEnabled());
        QVERIFY(child<QLabel>(tool, "lbl_Diameter")->isEnabled());
        QVERIFY(!child<QLineEdit>(tool, "edt_PoDu")->isEnabled());
        QVERIFY(!child<QLabel>(tool, "lbl_PoDu")->isEnabled());
        QCOMPARE(label->text(), before);
        tooltest::click(child<QRadioButton>(tool, "rb_ByPoDu"));
        QVERIFY(!child<QComboBox>(tool, "cbb_Diameter")->isEnabled());
        QVERIFY(child<QLineEdit>(tool, "edt_PoDu")->isEnabled());
        QCOMPARE(label->text(), before);
        QVERIFY(boxes.boxes.empty());
        tool->close();
    }

    // Diameter known: found at 7 ‰ the slope edit shows 7.00; a small plastic pipe with a
    // large flow stops at the velocity limit and leaves the slope edit alone.
    void diameterKnownSlopeAndVelocityLimit() {
        auto r = rig();
        BoxAnswerer boxes;
        auto w = calculatedWindow(*r);
        auto* tool = tooltest::openTool<TFormPipeCalc>(*w, "menu_PipeCalc");
        QVERIFY(tool);
        auto* pipe = child<QComboBox>(tool, "cbb_Pipe");
        pick(pipe, s("塑料管"));
        const MaterialRecord plastic = w->session()->catalogue().ReadMaterialRecord("塑料管");
        QCOMPARE(plastic.pipeType, std::string("塑料管"));
        tooltest::click(child<QRadioButton>(tool, "rb_ByDiameter"));
        auto* diameter = child<QComboBox>(tool, "cbb_Diameter");
        const std::size_t i = 3;  // dn110 in the shipped list
        pick(diameter, QString::fromStdString(plastic.prefix + pluvora::text::FormatGeneral(plastic.nominalDiameters[i])));

        // Just below what the pipe carries at 7 ‰ (and above what it carries at 6 ‰).
        const double flow = capacityLs(plastic, i, 7) * 0.999;
        QVERIFY(flow > capacityLs(plastic, i, 6));
        const QString flowText = QString::fromStdString(pluvora::text::FormatFixed(3, flow));
        tooltest::retype(child<QLineEdit>(tool, "edt_Flow"), flowText);
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        auto* slope = child<QLineEdit>(tool, "edt_PoDu");
        QCOMPARE(slope->text(), s("7.00"));
        auto* label = child<QLabel>(tool, "lbl_RealFlow");
        QVERIFY(label->text().startsWith(s("坡度：7.00‰；")));
        PipeToolRequest req;
        req.mode = PipeToolMode::DiameterKnown;
        req.flowText = u(flowText);
        req.diameterEntry = u(diameter->currentText());
        QCOMPARE(label->text(), QString::fromStdString(expectedFor(*w, s("塑料管"), req).answer));
        QVERIFY(boxes.boxes.empty());

        // The smallest diameter and a flow far beyond 5 m/s in it.
        pick(diameter, diameter->itemText(0));
        const double area = 3.141592653589793 * std::pow(plastic.innerDiameters[0] / 2000, 2);
        tooltest::retype(child<QLineEdit>(tool, "edt_Flow"), QString::number(area * 6 * 1000, 'f', 2));
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].title, s("出错"));
        QCOMPARE(boxes.boxes[0].text, s("管径太小，超出流速限制：金属管10m/s;非金属管5m/s"));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(slope->text(), s("7.00"));
        QCOMPARE(label->text(), QString());  // no answer for the flow now typed
        QVERIFY(!tool->isCalcing());
        tool->close();
    }

    // Slope known with a flow beyond the largest diameter: the message asking for more slope.
    void slopeKnownBeyondTheLargestDiameter() {
        auto r = rig();
        BoxAnswerer boxes;
        auto w = calculatedWindow(*r);
        auto* tool = tooltest::openTool<TFormPipeCalc>(*w, "menu_PipeCalc");
        QVERIFY(tool);
        pick(child<QComboBox>(tool, "cbb_Pipe"), s("塑料管"));
        const MaterialRecord plastic = w->session()->catalogue().ReadMaterialRecord("塑料管");
        const std::size_t last = plastic.nominalDiameters.size() - 1;
        tooltest::retype(child<QLineEdit>(tool, "edt_PoDu"), "5");
        tooltest::retype(child<QLineEdit>(tool, "edt_Flow"),
                         QString::number(std::ceil(capacityLs(plastic, last, 5) + 1), 'f', 0));
        boxes.boxes.clear();
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].title, s("出错"));
        QCOMPARE(boxes.boxes[0].text, s("坡度太小，没有相应的管径，请增大坡度或选择其它管道材质"));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(child<QLabel>(tool, "lbl_RealFlow")->text(), QString());
        tool->close();
    }

    // Opened on a main flow that no pipe of the material carries at the main slope: the
    // error box opens once the tool is on the screen, centred on it, and the result line
    // shows no number.
    void errorAtOpeningIsCentredAndShowsNoNumber() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        struct Seen {
            QString text;
            QPoint boxCentre, toolCentre;
            bool toolVisible;
        };
        std::vector<Seen> seen;
        QTimer timer;
        timer.callOnTimeout([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            if (auto* tool = qobject_cast<TFormPipeCalc*>(box->parentWidget()))
                seen.push_back({box->text(), box->frameGeometry().center(), tool->frameGeometry().center(),
                                tool->isVisible()});
            box->button(QMessageBox::Ok)->click();
        });
        timer.start(10);
        tooltest::retype(w->findChild<QLineEdit*>("EditFlowArea"), "100000000");
        const double flowLs = w->session()->data().A_雨水流量_ls;
        // Beyond the largest diameter of the main material at the main slope.
        const MaterialRecord m = w->session()->catalogue().ReadMaterialRecord(u(w->findChild<QComboBox*>("cbb_Pipe")->currentText()));
        const double slope = w->findChild<QLineEdit*>("EditHengGuanPoDu")->text().toDouble();
        QVERIFY2(flowLs > capacityLs(m, m.nominalDiameters.size() - 1, slope), qPrintable(QString::number(flowLs)));

        auto* tool = tooltest::openTool<TFormPipeCalc>(*w, "menu_PipeCalc");
        QVERIFY(tool);
        QTRY_COMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].text, s(kNoDiameterMessage));
        QVERIFY(seen[0].toolVisible);
        QVERIFY2((seen[0].boxCentre - seen[0].toolCentre).manhattanLength() <= 4,
                 qPrintable(QString("box %1,%2 tool %3,%4").arg(seen[0].boxCentre.x()).arg(seen[0].boxCentre.y())
                                .arg(seen[0].toolCentre.x()).arg(seen[0].toolCentre.y())));
        QCOMPARE(child<QLabel>(tool, "lbl_RealFlow")->text(), QString());
        tool->close();
    }

    // A custom entry stored as 110.0 is listed as stored; a search that finds it selects
    // nothing, since its number text is 110.
    void storedDiameterTextIsKept() {
        auto r = rig();
        pluvora::platform::writeFileAtomically(
            (r->programDir.path() + s("/自定义管道.ini")).toStdString(),
            pluvora::platform::utf8ToGbk("[甲管]\r\nDiamter=75|110.0|160\r\nInnerDiamter=70|104|152\r\nPrefix=de\r\n"
                                         "CrudeRadio=0.009\r\nPipeType=塑料管\r\n"));
        BoxAnswerer boxes;
        auto w = calculatedWindow(*r);
        auto* tool = tooltest::openTool<TFormPipeCalc>(*w, "menu_PipeCalc");
        QVERIFY(tool);
        pick(child<QComboBox>(tool, "cbb_Pipe"), s("甲管"));  // each material passed on the way computes
        boxes.boxes.clear();
        auto* diameter = child<QComboBox>(tool, "cbb_Diameter");
        QCOMPARE(itemsOf(diameter), QStringList({"de75", "de110.0", "de160"}));
        const MaterialRecord m = w->session()->catalogue().ReadMaterialRecord("甲管");
        tooltest::retype(child<QLineEdit>(tool, "edt_PoDu"), "10");
        tooltest::retype(child<QLineEdit>(tool, "edt_Flow"),
                         QString::number((capacityLs(m, 0, 10) + capacityLs(m, 1, 10)) / 2, 'f', 2));
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        QVERIFY(child<QLabel>(tool, "lbl_RealFlow")->text().startsWith(s("管径：de110；")));
        QCOMPARE(diameter->currentIndex(), -1);
        QVERIFY(boxes.boxes.empty());
        tool->close();
    }
};

QTEST_MAIN(PipeToolTest)
#include "test_pipetool.moc"
