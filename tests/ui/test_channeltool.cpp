// The channel tool, opened from the main window's Tools menu, driven through its real
// controls offscreen.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ToolTestKit.h"
#include "UiFixture.h"
#include "tools/ChannelTool.h"
#include "ui/BalloonHint.h"
#include "ui/UnitRectDitchCalc.h"

using namespace pluvora::tools;
using tooltest::BoxAnswerer;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

void pick(QComboBox* box, int index) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentIndex(), index);
}

QString answerFor(const ChannelToolRequest& r) { return QString::fromStdString(computeChannelTool(r).answer); }

}  // namespace

class ChannelToolTest : public QObject {
    Q_OBJECT
    uitest::FixtureDatabase db_;
    std::unique_ptr<uitest::WindowRig> rig_;
    std::unique_ptr<TFormStormCalc> main_;

    TFormRectDitchCalc* open() {
        auto* tool = tooltest::openTool<TFormRectDitchCalc>(*main_, "menu_RectDitchCalc");
        if (!tool) qFatal("the channel tool did not open");
        return tool;
    }

private slots:
    void initTestCase() {
        db_.build();
        rig_ = std::make_unique<uitest::WindowRig>();
        rig_->databaseFile = db_.file();
        main_ = uitest::startWindow(rig_->paths());
    }
    void cleanup() {
        for (auto* t : main_->findChildren<TFormRectDitchCalc*>()) t->close();
        QTest::qWait(10);
    }

    // It opens with the answer for its design defaults.
    void opensWithTheDefaultsAnswer() {
        auto* tool = open();
        QCOMPARE(tool->windowTitle(), s("矩形(梯形)明沟计算"));
        QVERIFY(tool->isModal());
        QCOMPARE(child<QComboBox>(tool, "cbb_MingGouStyle")->currentText(), s("矩形明沟"));
        QCOMPARE(child<QLineEdit>(tool, "edt_GouKuan")->text(), s("0.40"));
        QCOMPARE(child<QLineEdit>(tool, "edt_CuCaoXiShu")->text(), s("0.013"));
        QCOMPARE(child<QLineEdit>(tool, "edt_ShuiLiPoJiang")->text(), s("0.005"));
        QCOMPARE(child<QLineEdit>(tool, "edt_ShuiShen")->text(), s("0.20"));
        QVERIFY(!child<QLineEdit>(tool, "edt_BianPoXiShu")->isVisible());
        QVERIFY(!child<QLineEdit>(tool, "edt_LiuLiang")->isEnabled());
        QVERIFY(!child<QComboBox>(tool, "cbb_LiuLiang")->isEnabled());
        QCOMPARE(child<QLabel>(tool, "lbl_Result")->text(), s("流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s"));
        QCOMPARE(child<QLineEdit>(tool, "edt_BianPoXiShu")->toolTip(), s("边坡系数m=B/H"));
        tooltest::click(child<QPushButton>(tool, "Button1"));
        QTest::qWait(10);
        QVERIFY(main_->findChildren<TFormRectDitchCalc*>().isEmpty());
        // Every opening starts from the defaults again.
        auto* again = open();
        QCOMPARE(child<QLineEdit>(again, "edt_ShuiShen")->text(), s("0.20"));
    }

    // Switching the shape or the mode alone changes no answer; "计  算" does.
    void switchingAloneChangesNothing() {
        auto* tool = open();
        auto* result = child<QLabel>(tool, "lbl_Result");
        const QString first = result->text();
        pick(child<QComboBox>(tool, "cbb_MingGouStyle"), 1);
        QVERIFY(child<QLineEdit>(tool, "edt_BianPoXiShu")->isVisible());
        QVERIFY(child<QPushButton>(tool, "btn_BianPoXiShu")->isVisible());
        QCOMPARE(result->text(), first);
        tooltest::click(child<QRadioButton>(tool, "rb_ByLiuLiang"));
        QVERIFY(child<QLineEdit>(tool, "edt_LiuLiang")->isEnabled());
        QVERIFY(!child<QLineEdit>(tool, "edt_ShuiShen")->isEnabled());
        QVERIFY(!child<QLabel>(tool, "lbl_ShuiShenUnit")->isEnabled());
        QCOMPARE(result->text(), first);

        tooltest::click(child<QRadioButton>(tool, "rb_ByShuiShen"));
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        ChannelToolRequest trapezoid;
        trapezoid.shape = ChannelShape::Trapezoid;
        QCOMPARE(result->text(), answerFor(trapezoid));
        QCOMPARE(result->text(), s("流量：215.95 L/s (777.43 m3/h) 流速：1.35 m/s"));
    }

    // The side slope in the hidden edit has no effect on a rectangle.
    void hiddenSideSlopeIsIgnored() {
        auto* tool = open();
        auto* style = child<QComboBox>(tool, "cbb_MingGouStyle");
        pick(style, 1);
        tooltest::retype(child<QLineEdit>(tool, "edt_BianPoXiShu"), "");
        pick(style, 0);
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        QVERIFY(!tool->findChild<BalloonHint*>("BalloonHint1")->isVisible());
        QCOMPARE(child<QLabel>(tool, "lbl_Result")->text(), answerFor({}));
    }

    // Flow known, in the units of the list.
    void flowKnownGivesTheDepth() {
        auto* tool = open();
        tooltest::click(child<QRadioButton>(tool, "rb_ByLiuLiang"));
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        QCOMPARE(child<QLabel>(tool, "lbl_Result")->text(), s("有效水深：0.043 m  流速：0.59 m/s"));
        pick(child<QComboBox>(tool, "cbb_LiuLiang"), 2);
        tooltest::retype(child<QLineEdit>(tool, "edt_LiuLiang"), "90");
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        ChannelToolRequest r;
        r.depthKnown = false;
        r.flowText = "90";
        r.flowUnit = FlowUnit::M3h;
        QCOMPARE(child<QLabel>(tool, "lbl_Result")->text(), answerFor(r));
        // A flow that needs more than 1000 m of depth.
        pick(child<QComboBox>(tool, "cbb_LiuLiang"), 1);
        tooltest::retype(child<QLineEdit>(tool, "edt_LiuLiang"), "1000000");
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        QCOMPARE(child<QLabel>(tool, "lbl_Result")->text(), s("有效水深大于1000m，取消计算"));
    }

    // The checks in order, each with its balloon at its edit; the answer stays.
    void invalidInputsShowTheirBalloon() {
        struct Case {
            const char* edit;
            const char* text;
            const char* message;
        };
        const Case cases[] = {
            {"edt_GouKuan", "0", "出错：[沟宽]数值有误，请检查！"},
            {"edt_CuCaoXiShu", "", "出错：[粗糙系数]数值有误，请检查！"},
            {"edt_ShuiLiPoJiang", ".", "出错：[水力坡降]数值有误，请检查！"},
            {"edt_ShuiShen", "0.0", "出错：[沟深]数值有误，请检查！"},
        };
        BoxAnswerer boxes;
        for (const Case& c : cases) {
            auto* tool = open();
            auto* result = child<QLabel>(tool, "lbl_Result");
            const QString before = result->text();
            auto* edit = child<QLineEdit>(tool, c.edit);
            tooltest::retype(edit, s(c.text));
            tooltest::retype(child<QLineEdit>(tool, "edt_LiuLiang"), "");  // not read with the depth known
            tooltest::click(child<QPushButton>(tool, "btn_Calc"));
            auto* balloon = tool->findChild<BalloonHint*>("BalloonHint1");
            QVERIFY2(balloon->isVisible(), c.edit);
            QCOMPARE(balloon->text(), s(c.message));
            QCOMPARE(balloon->anchor(), edit);
            QCOMPARE(balloon->timeoutMs(), 5000);
            QVERIFY(edit->hasFocus());
            QCOMPARE(result->text(), before);
            // Put right, the balloon goes with the next computation.
            tooltest::retype(edit, "0.3");
            tooltest::click(child<QPushButton>(tool, "btn_Calc"));
            QVERIFY(!balloon->isVisible());
            tool->close();
            QTest::qWait(10);
        }
        // Width and roughness both wrong: the width is named.
        auto* tool = open();
        tooltest::retype(child<QLineEdit>(tool, "edt_CuCaoXiShu"), "");
        tooltest::retype(child<QLineEdit>(tool, "edt_GouKuan"), "");
        tooltest::click(child<QPushButton>(tool, "btn_Calc"));
        QCOMPARE(tool->findChild<BalloonHint*>("BalloonHint1")->text(), s("出错：[沟宽]数值有误，请检查！"));
        QVERIFY(boxes.boxes.empty());
    }

    // Only digits, the point and backspace reach the six edits.
    void editsTakeDigitsAndThePoint() {
        auto* tool = open();
        pick(child<QComboBox>(tool, "cbb_MingGouStyle"), 1);
        tooltest::click(child<QRadioButton>(tool, "rb_ByLiuLiang"));
        for (const char* name :
             {"edt_GouKuan", "edt_CuCaoXiShu", "edt_ShuiLiPoJiang", "edt_BianPoXiShu", "edt_LiuLiang"}) {
            auto* edit = child<QLineEdit>(tool, name);
            tooltest::retype(edit, "x0,-.5e");
            QCOMPARE(edit->text(), s("0.5"));
        }
        tooltest::click(child<QRadioButton>(tool, "rb_ByShuiShen"));
        tooltest::retype(child<QLineEdit>(tool, "edt_ShuiShen"), "m1+2");
        QCOMPARE(child<QLineEdit>(tool, "edt_ShuiShen")->text(), s("12"));
    }
};

QTEST_MAIN(ChannelToolTest)
#include "test_channeltool.moc"
