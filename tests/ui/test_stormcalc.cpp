// The main window on a fixture database, driven through real widgets with simulated
// keys and mouse clicks, offscreen.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QFontMetrics>
#include <stdexcept>
#include <filesystem>

#include "BuildSettings.h"
#include "UiFixture.h"
#include "calc/CalcSession.h"
#include "database/FormulaDatabase.h"
#include "database/RegionLists.h"
#include "formula/FormulaText.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "ui/BalloonHint.h"
#include "ui/RegionComboBox.h"

using pluvora::calc::CalcMode;
using pluvora::calc::InputField;
using uitest::MessageCatcher;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// Types into a drop-down as a user does: into its edit, or into its open list, which
// passes the typing on to the edit.
void typeIntoRegionBox(QComboBox* box, const QString& text) {
    for (QChar c : text) {
        QWidget* target = box->view()->isVisible() ? static_cast<QWidget*>(box->view()) : box->lineEdit();
        QTest::keyClick(target, c.toLatin1());
    }
}

// Picks the row-th entry of a drop-down's open list with the keyboard.
void pickFromOpenList(QComboBox* box, int row) {
    QVERIFY(box->view()->isVisible());
    QAbstractItemView* view = box->view();
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

// Opens a drop-down's list with a click on its arrow.
void clickArrow(QComboBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2)); }

// Selects a province and a city by typing their initials and taking the first match.
void chooseRegion(TFormStormCalc& w, const QString& provinceKeys, const QString& cityKeys) {
    auto* province = w.findChild<QComboBox*>("cbb_Province");
    auto* city = w.findChild<QComboBox*>("cbb_City");
    province->lineEdit()->clear();
    typeIntoRegionBox(province, provinceKeys);
    pickFromOpenList(province, 0);
    if (!cityKeys.isEmpty()) {
        city->lineEdit()->clear();
        typeIntoRegionBox(city, cityKeys);
        pickFromOpenList(city, 0);
    }
}

void clickMode(TFormStormCalc& w, int mode) {
    auto* radio = w.findChild<QRadioButton*>(QString("RadioButton%1").arg(mode));
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

QLineEdit* editOf(TFormStormCalc& w, InputField field) {
    return w.findChild<QLineEdit*>(pluvora::calc::editName(field));
}

void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QString memoText(TFormStormCalc& w) { return w.findChild<QPlainTextEdit*>("Memo_Result")->toPlainText(); }

// What a test typed and picked in the window: region, mode, the texts typed over the
// mode's texts, the formula entry, the material and the two check boxes.
struct Typed {
    std::string province;
    std::string city;
    CalcMode mode = CalcMode::RoofSingle;
    std::vector<std::pair<InputField, std::string>> texts;
    int formula = 0;
    int material = kModeMaterial;  // an index, kModeMaterial (the mode's own) or kLastMaterial
    bool mainFormulaOnly = false;
    bool calcByInner = true;
    bool designChecks = false;  // "规范校核"
    static constexpr int kModeMaterial = -2;
    static constexpr int kLastMaterial = -3;
};

// What the core computes for those inputs on the same database and program folder, padded
// with the widths of the report's font: what the window must show.
struct Expected {
    QString report;
    pluvora::calc::FormulaDisplay display;
    std::vector<std::string> entries;
    std::string selectedEntry;
    std::size_t formulas = 0;
    std::string notice;
};

Expected expectedFor(const Typed& typed, const QString& databaseFile, const QString& programFolder,
                     const QFont& reportFont) {
    auto oracle = uitest::oracleSession(databaseFile, programFolder);
    pluvora::calc::CalcRequest request = oracle->defaultRequest(typed.mode);
    request.province = typed.province;
    request.city = typed.city;
    request.formulaEntry = typed.formula;
    for (const auto& [field, text] : typed.texts) request.inputs[field] = text;
    const auto materials = oracle->materialsForMode(typed.mode);
    if (typed.material == Typed::kLastMaterial)
        request.material = materials.back();
    else if (typed.material != Typed::kModeMaterial)
        request.material = materials.at(static_cast<std::size_t>(typed.material));
    request.calcByInner = typed.calcByInner;
    request.mainFormulaOnly = typed.mainFormulaOnly;
    request.designChecks = typed.designChecks;
    request.textWidth = uitest::textWidthOf(reportFont);
    const pluvora::calc::CalcOutcome outcome = oracle->calculate(request);
    Expected e;
    e.report = QString::fromStdString(outcome.report);
    e.report.replace("\r\n", "\n");
    e.display = outcome.display;
    for (const auto& entry : outcome.entries) e.entries.push_back(entry.text);
    e.selectedEntry = outcome.selectedEntryText();
    e.formulas = oracle->cityFormulas().size();
    e.notice = oracle->cityFormulaList().notice;
    return e;
}

std::string readGbkFile(const QString& path) {
    return pluvora::platform::gbkToUtf8(pluvora::platform::readFileBytes(path.toStdString()));
}

void writeGbkFile(const QString& path, const std::string& utf8) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    pluvora::platform::writeFileAtomically(path.toStdString(), pluvora::platform::utf8ToGbk(utf8));
}

}  // namespace

class StormCalcTest : public QObject {
    Q_OBJECT
private:
    uitest::FixtureDatabase db_;

    std::unique_ptr<uitest::WindowRig> rig() { return db_.rig(); }

    Expected expected(TFormStormCalc& w, const Typed& typed) {
        return expectedFor(typed, db_.file(), w.programFolder(), w.findChild<QPlainTextEdit*>("Memo_Result")->font());
    }

private slots:
    void initTestCase() {
        db_.build();
    }

    // A first start: settings folder made, drop-downs enabled, mode 1 with its defaults,
    // the area field empty with the focus, an empty report and no error before any input;
    // the error comes once the user has typed in the field and left it empty.
    void firstStartShowsModeOneAndAsksForTheArea() {
        auto r = rig();
        MessageCatcher boxes;
        auto w = uitest::startWindow(r->paths());
        QVERIFY(QDir(r->paths().settingsFolder).exists());
        QVERIFY(!QFile::exists(w->settingsFile()));
        QCOMPARE(w->windowTitle(), s("PluvoraVer2.16"));
        QCOMPARE(w->centralWidget()->size(), QSize(459, 623));
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        auto* top = w->findChild<QGroupBox*>("GroupBoxTop");
        auto* bottom = w->findChild<QGroupBox*>("GroupBoxBottom");
        QCOMPARE(top->height(), 141);
        QCOMPARE(bottom->y(), top->y() + 141 + 4);
        QCOMPARE(bottom->geometry().bottom(), 623 - 4 - 1);
        QVERIFY(w->findChild<QComboBox*>("cbb_Province")->isEnabled());
        QVERIFY(w->findChild<QComboBox*>("cbb_City")->isEnabled());
        QVERIFY(!w->startupFlag());
        QVERIFY(w->findChild<QRadioButton*>("RadioButton1")->isChecked());
        QCOMPARE(editOf(*w, InputField::RepeatYear)->text(), s("5"));
        QCOMPARE(editOf(*w, InputField::StormTime)->text(), s("5"));
        QCOMPARE(editOf(*w, InputField::RunoffCoefficient)->text(), s("1.00"));
        QCOMPARE(editOf(*w, InputField::HengGuanPoDu)->text(), s("10.0"));
        QCOMPARE(editOf(*w, InputField::FlowK)->text(), s("1.0"));
        QCOMPARE(w->findChild<QComboBox*>("cbb_Pipe")->currentIndex(), 3);
        QCOMPARE(w->findChild<QComboBox*>("cbb_Province")->currentIndex(), 0);
        QVERIFY(boxes.boxes.empty());

        BalloonHint* balloon = w->balloonHint();
        QVERIFY(!balloon->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editOf(*w, InputField::FlowArea)));
        QVERIFY(memoText(*w).isEmpty());
        // A change elsewhere computes again, still without an error for the untouched area.
        retype(editOf(*w, InputField::StormTime), "10");
        QVERIFY(!balloon->isVisible());
        QVERIFY(memoText(*w).isEmpty());
        QVERIFY(boxes.boxes.empty());

        // Typed in and emptied again: now the field is wrong.
        retype(editOf(*w, InputField::FlowArea), "1");
        QVERIFY(!memoText(*w).isEmpty());
        retype(editOf(*w, InputField::FlowArea), "");
        QVERIFY(balloon->isVisible());
        QCOMPARE(balloon->text(), s("出错：[汇水面积F]数值有误，请检查！"));
        QCOMPARE(balloon->title(), QString());
        QCOMPARE(balloon->icon(), BalloonHint::Icon::Error);
        QCOMPARE(balloon->timeoutMs(), 5000);
        QCOMPARE(balloon->anchor(), static_cast<QWidget*>(editOf(*w, InputField::FlowArea)));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editOf(*w, InputField::FlowArea)));
        QVERIFY(memoText(*w).isEmpty());

        QFont font = w->font();
        QCOMPARE(font.pointSize(), 9);
        QVERIFY(font.families().contains(s("微软雅黑")));
    }

    // Every key released recalculates; the window shows exactly the core's report.
    void typingRecalculatesAtOnce() {
        auto r = rig();
        MessageCatcher boxes;
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, "sd", "qd");
        QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), s("青岛"));
        QLineEdit* area = editOf(*w, InputField::FlowArea);
        QTest::keyClicks(area, "1200");
        QVERIFY(!w->balloonHint()->isVisible());
        const QString first = memoText(*w);
        QVERIFY(first.startsWith(s("计算过程：")));
        QCOMPARE(first, expected(*w, {"山东", "青岛", CalcMode::RoofSingle, {{InputField::FlowArea, "1200"}}}).report);

        QTest::keyClick(area, Qt::Key_Backspace);  // "120"
        const QString second = memoText(*w);
        QVERIFY(second != first);
        QCOMPARE(second, expected(*w, {"山东", "青岛", CalcMode::RoofSingle, {{InputField::FlowArea, "120"}}}).report);
        QVERIFY(w->findChild<QPlainTextEdit*>("Memo_Result")->textCursor().hasSelection());
        QVERIFY(boxes.boxes.empty());
    }

    // Only digits, "." and backspace reach an input.
    void keyFilterDropsEverythingButDigitsPointAndBackspace() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        for (InputField field : {InputField::FlowArea, InputField::RepeatYear, InputField::BianPoXiShu}) {
            QLineEdit* edit = editOf(*w, field);
            edit->clear();
            QTest::keyClicks(edit, "1a2,.-5e+ 3");
            QCOMPARE(edit->text(), s("12.53"));
            QTest::keyClick(edit, Qt::Key_Backspace);
            QCOMPARE(edit->text(), s("12.5"));
        }
    }

    // Characters that an input method delivers (full-width digits and points, Chinese
    // characters) are dropped as typed ones are; its digits and points get in.
    void inputMethodTextIsFilteredLikeTyping() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        QLineEdit* edit = editOf(*w, InputField::FlowArea);
        edit->setFocus();
        edit->clear();
        QInputMethodEvent commit;
        commit.setCommitString(s("1２0。5中.5"));
        QApplication::sendEvent(edit, &commit);
        QCOMPARE(edit->text(), s("105.5"));
        QInputMethodEvent rejected;
        rejected.setCommitString(s("，"));
        QApplication::sendEvent(edit, &rejected);
        QCOMPARE(edit->text(), s("105.5"));
    }

    // A bad input: the balloon names it, the focus goes there, nothing is shown; a click
    // into an edit hides the balloon.
    void badInputShowsTheBalloonAtItsEdit_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("balloon");
        QTest::newRow("zero area") << int(InputField::FlowArea) << "0" << s("出错：[汇水面积F]数值有误，请检查！");
        QTest::newRow("empty P") << int(InputField::RepeatYear) << "" << s("出错：[重现期P]数值有误，请检查！");
        QTest::newRow("point t") << int(InputField::StormTime) << "." << s("出错：[降雨历时t(分钟)]数值有误，请检查！");
        QTest::newRow("zero k") << int(InputField::FlowK) << "0.0" << s("出错：[流量校正系数k]数值有误，请检查！");
    }
    void badInputShowsTheBalloonAtItsEdit() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, balloon);
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        QTest::keyClicks(editOf(*w, InputField::FlowArea), "500");
        QVERIFY(!memoText(*w).isEmpty());
        QLineEdit* bad = editOf(*w, static_cast<InputField>(field));
        retype(bad, typed);
        QVERIFY(w->balloonHint()->isVisible());
        QCOMPARE(w->balloonHint()->text(), balloon);
        QCOMPARE(w->balloonHint()->anchor(), static_cast<QWidget*>(bad));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bad));
        QVERIFY(memoText(*w).isEmpty());

        QTest::mouseClick(editOf(*w, InputField::RunoffCoefficient), Qt::LeftButton);
        QVERIFY(!w->balloonHint()->isVisible());
    }

    // The balloon's name follows the caption: t1 in the detailed mode.
    void balloonNameFollowsTheModeCaption() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        clickMode(*w, 4);
        retype(editOf(*w, InputField::StormTime), "0");
        QCOMPARE(w->balloonHint()->text(), s("出错：[地面集水t1(分钟)]数值有误，请检查！"));
    }

    // Each mode's rows, captions, defaults, material and result area.
    void modesLayTheirRowsOut_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("texts");  // P, t, ψ, slope, n, k, hanging slope, width, roughness
        QTest::addColumn<QStringList>("shown");  // edits visible
        QTest::addColumn<QString>("slopeCaption");
        QTest::addColumn<QString>("timeCaption");
        QTest::addColumn<int>("material");
        QTest::addColumn<bool>("channels");
        const QStringList all = {"EditRepeatYear", "EditStormTime", "EditFlowArea", "EditRunoffCoefficient",
                                 "EditPipeNum", "EditHengGuanPoDu", "EditFlowK"};
        // Mode 1 is entered from mode 2 here: the hidden hanging-pipe slope keeps mode 2's text.
        QTest::newRow("1 屋面单斗重力流") << 1 << QStringList{"5", "5", "1.00", "10.0", "1", "1.0", "10.0"} << all
                                   << s("排出管坡度(‰)：") << s("降雨历时t(分钟)：") << 3 << false;
        QTest::newRow("2 屋面多斗重力流")
            << 2 << QStringList{"5", "5", "1.00", "10.0", "1", "1.0", "10.0"} << (QStringList(all) << "EditXuanDiaoGuanPoDu")
            << s("排出管坡度(‰)：") << s("降雨历时t(分钟)：") << 3 << false;
        QTest::newRow("3 室外估算") << 3 << QStringList{"3", "20", "0.65", "5.0", "1", "1.0", ""}
                                << QStringList(all.mid(0, 6)) << s("坡度(‰)：") << s("降雨历时t(分钟)：") << 7 << true;
        QTest::newRow("4 室外详算") << 4 << QStringList{"3", "10", "0.65", "3.0", "1", "1.0", ""}
                                << QStringList{"EditRepeatYear", "EditStormTime", "EditHengGuanPoDu"}
                                << s("默认坡度(‰)：") << s("地面集水t1(分钟)：") << 7 << true;
    }
    void modesLayTheirRowsOut() {
        QFETCH(int, mode);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, shown);
        QFETCH(QString, slopeCaption);
        QFETCH(QString, timeCaption);
        QFETCH(int, material);
        QFETCH(bool, channels);
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        auto* pipe = w->findChild<QComboBox*>("cbb_Pipe");
        const int roofCount = pipe->count();
        QTest::keyClicks(editOf(*w, InputField::FlowArea), "800");
        clickMode(*w, mode == 1 ? 2 : 1);  // come from another mode
        clickMode(*w, mode);

        const InputField order[] = {InputField::RepeatYear, InputField::StormTime,    InputField::RunoffCoefficient,
                                    InputField::HengGuanPoDu, InputField::PipeNum,    InputField::FlowK,
                                    InputField::XuanDiaoGuanPoDu};
        for (int i = 0; i < 7; ++i) QCOMPARE(editOf(*w, order[i])->text(), texts[i]);
        QCOMPARE(editOf(*w, InputField::FlowArea)->text(), s("800"));  // kept on every mode change
        for (InputField f : order)
            QCOMPARE(editOf(*w, f)->isVisible(), shown.contains(pluvora::calc::editName(f)));
        QCOMPARE(editOf(*w, InputField::FlowArea)->isVisible(), shown.contains("EditFlowArea"));
        QCOMPARE(w->findChild<QPushButton*>("btn_HengGuanPoDu")->text(), slopeCaption);
        QCOMPARE(w->findChild<QPushButton*>("btn_StormTime")->text(), timeCaption);
        QCOMPARE(w->findChild<QPushButton*>("btn_Pipe")->text(), mode == 4 ? s("默认管道材质：") : s("管道材质："));
        QCOMPARE(pipe->currentIndex(), material);
        QCOMPARE(pipe->count(), roofCount + (channels ? 2 : 0));
        if (channels) {
            QCOMPARE(pipe->itemText(pipe->count() - 2), s("矩形明沟"));
            QCOMPARE(pipe->itemText(pipe->count() - 1), s("梯形明沟"));
        }

        auto* group = w->findChild<QGroupBox*>("GroupBoxBottom");
        auto* memo = w->findChild<QPlainTextEdit*>("Memo_Result");
        auto* detail = w->findChild<QFrame*>("Panel_CalcDetail");
        QCOMPARE(memo->isVisible(), mode != 4);
        QCOMPARE(detail->isVisible(), mode == 4);
        if (mode == 4) {
            auto* slope = w->findChild<QPushButton*>("btn_HengGuanPoDu");
            QCOMPARE(detail->height(), group->height() - slope->geometry().bottom() - 1 - 8);
            // The slope row sits right below the material row.
            QVERIFY(slope->y() > w->findChild<QPushButton*>("btn_Pipe")->y());
        } else {
            QWidget* above = mode == 3 ? static_cast<QWidget*>(pipe) : w->findChild<QPushButton*>("btn_FlowK");
            QCOMPARE(memo->height(), group->height() - (above->y() + above->height()) - 18);
            QVERIFY(!memoText(*w).isEmpty());
        }

        // The resize rule holds when the window grows.
        w->resize(w->width(), w->height() + 120);
        if (mode != 4) {
            QWidget* above = mode == 3 ? static_cast<QWidget*>(pipe) : w->findChild<QPushButton*>("btn_FlowK");
            QCOMPARE(memo->height(), group->height() - (above->y() + above->height()) - 18);
        }
    }

    // Channel entries: removed in the roof modes, added back once in the outdoor modes.
    void channelEntriesComeAndGoWithTheMode() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        auto* pipe = w->findChild<QComboBox*>("cbb_Pipe");
        const int roofCount = pipe->count();
        clickMode(*w, 3);
        clickMode(*w, 4);
        clickMode(*w, 3);
        QCOMPARE(pipe->count(), roofCount + 2);
        clickMode(*w, 1);
        QCOMPARE(pipe->count(), roofCount);
        QVERIFY(!itemsOf(pipe).contains(s("梯形明沟")));
    }

    // Choosing a channel in the outdoor estimate shows its rows and changes captions.
    void channelMaterialChangesTheOutdoorRows() {
        auto r = rig();
        MessageCatcher boxes;
        auto w = uitest::startWindow(r->paths());
        QTest::keyClicks(editOf(*w, InputField::FlowArea), "3000");
        clickMode(*w, 3);
        auto* pipe = w->findChild<QComboBox*>("cbb_Pipe");
        auto* inner = w->findChild<QCheckBox*>("chk_CalcByInner");
        QVERIFY(inner->isVisible());
        const int wide = pipe->width();

        pipe->setFocus();
        QTest::keyClick(pipe, Qt::Key_End);  // 梯形明沟
        QCOMPARE(pipe->currentText(), s("梯形明沟"));
        QVERIFY(!inner->isVisible());
        QVERIFY(editOf(*w, InputField::GouKuan)->isVisible());
        QVERIFY(editOf(*w, InputField::GouCuCaoXiShu)->isVisible());
        QVERIFY(editOf(*w, InputField::BianPoXiShu)->isVisible());
        QCOMPARE(pipe->width(), editOf(*w, InputField::GouKuan)->width());
        QCOMPARE(w->findChild<QPushButton*>("btn_HengGuanPoDu")->text(), s("明沟坡度(‰)："));
        QCOMPARE(w->findChild<QPushButton*>("btn_CalcAreaNum")->text(), s("明沟数量n："));
        auto* group = w->findChild<QGroupBox*>("GroupBoxBottom");
        auto* widthButton = w->findChild<QPushButton*>("btn_GouKuan");
        QCOMPARE(w->findChild<QPlainTextEdit*>("Memo_Result")->height(),
                 group->height() - (widthButton->y() + widthButton->height()) - 18);
        Typed typed{"北京", "北京", CalcMode::OutdoorEstimate, {{InputField::FlowArea, "3000"}}};
        typed.material = Typed::kLastMaterial;
        QCOMPARE(memoText(*w), expected(*w, typed).report);

        QTest::keyClick(pipe, Qt::Key_Up);  // 矩形明沟
        QCOMPARE(pipe->currentText(), s("矩形明沟"));
        QVERIFY(!editOf(*w, InputField::BianPoXiShu)->isVisible());
        QCOMPARE(pipe->width(), wide);

        // In the detailed mode the channel rows come below the material row.
        clickMode(*w, 4);
        pipe->setFocus();
        QTest::keyClick(pipe, Qt::Key_End);
        auto* pipeButton = w->findChild<QPushButton*>("btn_Pipe");
        QVERIFY(widthButton->isVisible());
        QVERIFY(widthButton->y() > pipeButton->y());
        QVERIFY(w->findChild<QPushButton*>("btn_HengGuanPoDu")->y() > widthButton->y());
        QCOMPARE(w->findChild<QPushButton*>("btn_HengGuanPoDu")->text(), s("明沟坡度(‰)："));
        QVERIFY(boxes.boxes.empty());
    }

    // Typed initials narrow the province list, keep the caret at the end, open the list;
    // after a pick, opening the list shows every province again.
    void provinceInitialsNarrowTheList() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        auto* province = w->findChild<QComboBox*>("cbb_Province");
        const int all = province->count();
        QCOMPARE(all, 7);

        province->lineEdit()->clear();
        typeIntoRegionBox(province, "h");
        QVERIFY(province->view()->isVisible());
        typeIntoRegionBox(province, "b");
        QCOMPARE(itemsOf(province), (QStringList{s("河北"), s("湖北")}));
        QCOMPARE(province->currentIndex(), -1);
        QCOMPARE(province->lineEdit()->text(), s("hb"));
        QCOMPARE(province->lineEdit()->cursorPosition(), 2);
        QVERIFY(!province->testAttribute(Qt::WA_InputMethodEnabled));

        pickFromOpenList(province, 1);
        QCOMPARE(province->currentText(), s("湖北"));
        QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), s("武汉"));
        QVERIFY(w->findChild<QLabel*>("Label_Notice")->text().startsWith(s("[湖北-武汉] 共包括")));
        QCOMPARE(w->session()->city(), std::string("武汉"));

        clickArrow(province);
        QCOMPARE(province->count(), all);
        QCOMPARE(province->currentText(), s("湖北"));
        QCOMPARE(province->currentIndex(), province->findText(s("湖北")));
        province->hidePopup();
    }

    void initialsSearchCases_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("cq: whole name 重庆") << "cq" << QStringList{s("重庆")};
        QTest::newRow("s: keys SC SD SH") << "s" << QStringList{s("四川"), s("山东"), s("上海")};
        QTest::newRow("upper case") << "BJ" << QStringList{s("北京")};
        QTest::newRow("no match") << "x" << QStringList{};
    }
    void initialsSearchCases() {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        auto* province = w->findChild<QComboBox*>("cbb_Province");
        province->lineEdit()->clear();
        typeIntoRegionBox(province, typed);
        QCOMPARE(itemsOf(province), shown);
        QCOMPARE(province->currentIndex(), -1);
        QCOMPARE(province->lineEdit()->text(), typed);
    }

    // Erasing the typed text shows every province again.
    void erasingTheTypedTextShowsEverything() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        auto* province = w->findChild<QComboBox*>("cbb_Province");
        province->lineEdit()->clear();
        typeIntoRegionBox(province, "sd");
        QCOMPARE(province->count(), 1);
        QTest::keyClick(province->view()->isVisible() ? static_cast<QWidget*>(province->view()) : province->lineEdit(),
                        Qt::Key_Backspace);
        QTest::keyClick(province->view()->isVisible() ? static_cast<QWidget*>(province->view()) : province->lineEdit(),
                        Qt::Key_Backspace);
        QCOMPARE(province->count(), 7);
        QVERIFY(province->view()->isVisible());
    }

    // Typing into the city drop-down narrows the city list; while nothing is picked the
    // formula panel is hidden and nothing is calculated.
    void cityInitialsNarrowTheList() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, "sd", "");
        auto* city = w->findChild<QComboBox*>("cbb_City");
        QVERIFY(itemsOf(city).contains(s("济南")));
        QVERIFY(itemsOf(city).contains(s("青岛")));
        city->lineEdit()->clear();
        typeIntoRegionBox(city, "qd");
        QCOMPARE(itemsOf(city), QStringList{s("青岛")});
        QCOMPARE(city->lineEdit()->cursorPosition(), 2);
        QVERIFY(!w->findChild<QWidget*>("PanelFormula")->isVisible());
        QVERIFY(memoText(*w).isEmpty());
        pickFromOpenList(city, 0);
        QVERIFY(w->findChild<QWidget*>("PanelFormula")->isVisible());
        QVERIFY(w->findChild<QLabel*>("Label_Notice")->text().startsWith(s("[山东-青岛] 共包括")));
        clickArrow(city);
        QVERIFY(city->count() >= 2);
        city->hidePopup();
    }

    // The formula selector lists the city's formulas; picking another recalculates, and
    // the fraction labels show the formula with the denominator centred.
    void formulaSelectorAndFractionLabels() {
        auto r = rig();
        MessageCatcher boxes;
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, "sd", "jn");
        auto* formulas = w->findChild<QComboBox*>("ComboBoxFormulaInCity");
        QVERIFY(formulas->count() >= 1);
        QVERIFY(formulas->itemText(0).startsWith(s("公式一 ")));
        QCOMPARE(formulas->toolTip(), formulas->currentText());
        QTest::keyClicks(editOf(*w, InputField::FlowArea), "1000");
        Typed typed{"山东", "济南", CalcMode::RoofSingle, {{InputField::FlowArea, "1000"}}};
        const Expected first = expected(*w, typed);
        QCOMPARE(memoText(*w), first.report);

        auto* top = w->findChild<QLabel*>("LabelFormulaTop");
        auto* b1 = w->findChild<QLabel*>("LabelFormulaBottom1");
        auto* b2 = w->findChild<QLabel*>("LabelFormulaBottom2");
        const auto& labels = first.display.labels;
        QCOMPARE(top->text(), QString::fromStdString(labels.top));
        QCOMPARE(b1->text(), QString::fromStdString(labels.bottom1));
        QCOMPARE(b2->text(), QString::fromStdString(labels.bottom2));
        QCOMPARE(w->findChild<QLabel*>("LabelFormulaLeft")->text(), QString::fromStdString(labels.left));
        QCOMPARE(w->findChild<QLabel*>("LabelFormulaRight")->text(), QString::fromStdString(labels.right));
        QVERIFY(!top->text().isEmpty());
        QVERIFY(b1->alignment() & Qt::AlignRight);
        const int w1 = QFontMetrics(b1->font()).horizontalAdvance(b1->text());
        const int w2 = QFontMetrics(b2->font()).horizontalAdvance(b2->text());
        QCOMPARE(b1->width(), (top->width() - w1 - w2) / 2 + w1);
        QVERIFY(b2->font().pointSizeF() < b1->font().pointSizeF());
        QCOMPARE(b2->x(), b1->width());

        if (formulas->count() > 1) {
            const QString before = memoText(*w);
            formulas->setFocus();
            QTest::keyClick(formulas, Qt::Key_Down);
            QCOMPARE(formulas->currentIndex(), 1);
            typed.formula = 1;
            QCOMPARE(memoText(*w), expected(*w, typed).report);
            QVERIFY(memoText(*w) != before);
        }
        QVERIFY(boxes.boxes.empty());
    }

    // A city with automatic choice: the selector is disabled and ends in the entry the
    // choice writes; "总公式优先" for such a city is reported and unticked.
    void automaticCityDisablesTheSelector() {
        auto r = rig();
        MessageCatcher boxes;
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, "bj", "bj");
        QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), s("北京"));
        auto* formulas = w->findChild<QComboBox*>("ComboBoxFormulaInCity");
        QVERIFY(!formulas->isEnabled());
        QVERIFY(w->findChild<QLabel*>("Label_Notice")->text().endsWith(s(" [按P-t自动选择]")));
        QTest::keyClicks(editOf(*w, InputField::FlowArea), "1000");
        const Expected e = expected(*w, {"北京", "北京", CalcMode::RoofSingle, {{InputField::FlowArea, "1000"}}});
        QCOMPARE(memoText(*w), e.report);
        QCOMPARE(formulas->count(), int(e.entries.size()));
        QCOMPARE(formulas->itemText(formulas->count() - 1), QString::fromStdString(e.entries.back()));
        QVERIFY(boxes.boxes.empty());
    }

    // The selector shows the formula the calculation used: the automatic choice's entry
    // (北京 at t = 10 min takes its formula for t > 5 min), or the last entry with the
    // outcome's text (成都 at 1 < P < 2, whose applicable formula is hidden: no formula, said
    // in the result area as well).
    void selectorShowsTheFormulaUsed() {
        auto r = rig();
        MessageCatcher boxes;
        auto w = uitest::startWindow(r->paths());
        auto* formulas = w->findChild<QComboBox*>("ComboBoxFormulaInCity");
        chooseRegion(*w, "bj", "bj");
        QTest::keyClicks(editOf(*w, InputField::FlowArea), "1000");
        retype(editOf(*w, InputField::StormTime), "10");
        Typed typed{"北京", "北京", CalcMode::RoofSingle, {{InputField::FlowArea, "1000"}, {InputField::StormTime, "10"}}};
        const Expected beijing = expected(*w, typed);
        QVERIFY(QString::fromStdString(beijing.selectedEntry).startsWith(s("公式二")));
        QVERIFY(QString::fromStdString(beijing.selectedEntry).contains(s("t>5min")));
        QCOMPARE(formulas->currentText(), QString::fromStdString(beijing.selectedEntry));
        QCOMPARE(memoText(*w), beijing.report);
        // Back to 5 min: the first formula (t ≤ 5 min) again.
        retype(editOf(*w, InputField::StormTime), "5");
        typed.texts.back().second = "5";
        const Expected shortRain = expected(*w, typed);
        QVERIFY(QString::fromStdString(shortRain.selectedEntry).startsWith(s("公式一")));
        QCOMPARE(formulas->currentText(), QString::fromStdString(shortRain.selectedEntry));

        chooseRegion(*w, "sc", "cd");
        QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), s("成都"));
        QTest::keyClicks(editOf(*w, InputField::FlowArea), "1000");
        retype(editOf(*w, InputField::RepeatYear), "1.5");
        const Expected chengdu =
            expected(*w, {"四川", "成都", CalcMode::RoofSingle,
                          {{InputField::FlowArea, "1000"}, {InputField::RepeatYear, "1.5"}, {InputField::StormTime, "5"}}});
        QCOMPARE(chengdu.selectedEntry, std::string("没有对应的公式"));
        QCOMPARE(formulas->currentText(), s("没有对应的公式"));
        QCOMPARE(formulas->currentIndex(), formulas->count() - 1);
        QCOMPARE(memoText(*w), s("没有对应的公式\n"));
        QCOMPARE(memoText(*w), chengdu.report);
        QVERIFY(boxes.boxes.empty());
    }

    // Ticking "总公式优先，取消自动选择" for a city with automatic choice drops the entry
    // "临时", enables the selector and calculates the picked formula.
    void mainFormulaFirstForAnAutomaticCity() {
        auto r = rig();
        MessageCatcher boxes;
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, "bj", "bj");
        QTest::keyClicks(editOf(*w, InputField::FlowArea), "1000");
        auto* formulas = w->findChild<QComboBox*>("ComboBoxFormulaInCity");
        auto* mainOnly = w->findChild<QCheckBox*>("chk_ShowMainFOnly");
        QTest::mouseClick(mainOnly, Qt::LeftButton, {}, QPoint(6, mainOnly->height() / 2));
        QVERIFY(mainOnly->isChecked());
        QVERIFY(boxes.boxes.empty());
        QVERIFY(formulas->isEnabled());
        QVERIFY(formulas->count() > 0);
        for (int i = 0; i < formulas->count(); ++i) QVERIFY(!formulas->itemText(i).contains(s("临时")));
        Typed typed{"北京", "北京", CalcMode::RoofSingle, {{InputField::FlowArea, "1000"}}};
        typed.mainFormulaOnly = true;
        const Expected mainOnlyList = expected(*w, typed);
        // 北京's formulas carry no "总公式" title and no P in n: all of them stay.
        QCOMPARE(formulas->count(), int(mainOnlyList.formulas));
        QCOMPARE(formulas->count(), int(mainOnlyList.entries.size()));
        QCOMPARE(memoText(*w), mainOnlyList.report);

        QTest::mouseClick(mainOnly, Qt::LeftButton, {}, QPoint(6, mainOnly->height() / 2));
        QVERIFY(!formulas->isEnabled());
        typed.mainFormulaOnly = false;
        const Expected automatic = expected(*w, typed);
        QCOMPARE(formulas->itemText(formulas->count() - 1), QString::fromStdString(automatic.entries.back()));
        QCOMPARE(memoText(*w), automatic.report);
    }

    // An error during the calculation (t − 100 below zero raised to a fraction: no real
    // number): "出错：" + message in a box titled "错误", and the report so far in the result area.
    void calculationErrorShowsTheMessageBox() {
        auto r = rig();
        writeGbkFile(r->programDir.filePath(s("自定义暴雨强度公式.txt")),
                     "50001|山东|测试市|4369|2001|0|0|-100|0.711\r\n");
        MessageCatcher boxes;
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, "sd", "cs");
        QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), s("测试市"));
        boxes.boxes.clear();
        QTest::keyClicks(editOf(*w, InputField::FlowArea), "5");
        QVERIFY(!boxes.boxes.empty());
        QCOMPARE(boxes.boxes.back().title, s("错误"));
        QVERIFY(boxes.boxes.back().text.startsWith(s("出错：")));
        QCOMPARE(boxes.boxes.back().icon, int(QMessageBox::Critical));
        QVERIFY(memoText(*w).startsWith(s("计算过程：")));
    }

    // Closing saves the settings (LASTDATA before OPTIONS in a new file, GBK); the next
    // start restores mode, region, formula and inputs.
    void settingsAreSavedAndRestored() {
        auto r = rig();
        MessageCatcher boxes;
        QString copy;
        {
            auto w = uitest::startWindow(r->paths());
            copy = w->databaseCopyPath();
            QVERIFY(QFile::exists(copy));
            clickMode(*w, 3);
            chooseRegion(*w, "sd", "qd");
            QTest::keyClicks(editOf(*w, InputField::FlowArea), "2500");
            retype(editOf(*w, InputField::RepeatYear), "10");
            retype(editOf(*w, InputField::BianPoXiShu), "3");
            auto* pipe = w->findChild<QComboBox*>("cbb_Pipe");
            pipe->setFocus();
            QTest::keyClick(pipe, Qt::Key_Up);  // index 6
            w->close();
        }
        QVERIFY(!QFile::exists(copy));
        const QString file = r->paths().settingsFolder + "/options.ini";
        const std::string text = readGbkFile(file);
        QVERIFY(text.find("[LASTDATA]") < text.find("[OPTIONS]"));
        pluvora::platform::IniFile ini(file.toStdString());
        QCOMPARE(ini.readString("LASTDATA", "计算类型序号"), std::string("3"));
        QCOMPARE(ini.readString("LASTDATA", "省"), std::string("山东"));
        QCOMPARE(ini.readString("LASTDATA", "市"), std::string("青岛"));
        QCOMPARE(ini.readString("LASTDATA", "重现期"), std::string("10"));
        QCOMPARE(ini.readString("LASTDATA", "汇水面积"), std::string("2500"));
        QCOMPARE(ini.readString("LASTDATA", "管材序号"), std::string("6"));
        QCOMPARE(ini.readString("LASTDATA", "公式编号"), std::string("0"));
        QCOMPARE(ini.readString("OPTIONS", "显示适用范围图示"), std::string("1"));
        QVERIFY(!ini.valueExists("LASTDATA", "边坡系数"));

        auto w = uitest::startWindow(r->paths());
        QVERIFY(w->findChild<QRadioButton*>("RadioButton3")->isChecked());
        QCOMPARE(w->findChild<QComboBox*>("cbb_Province")->currentText(), s("山东"));
        QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), s("青岛"));
        QCOMPARE(editOf(*w, InputField::RepeatYear)->text(), s("10"));
        QCOMPARE(editOf(*w, InputField::FlowArea)->text(), s("2500"));
        QCOMPARE(editOf(*w, InputField::BianPoXiShu)->text(), s("2.0"));
        QCOMPARE(w->findChild<QComboBox*>("cbb_Pipe")->currentIndex(), 6);
        QCOMPARE(w->findChild<QComboBox*>("ComboBoxFormulaInCity")->currentIndex(), 0);
        // The side slope typed before the restart is not kept.
        Typed typed{"山东", "青岛", CalcMode::OutdoorEstimate, {{InputField::RepeatYear, "10"}, {InputField::FlowArea, "2500"}}};
        typed.material = 6;
        QCOMPARE(memoText(*w), expected(*w, typed).report);
        QVERIFY(boxes.boxes.empty());
    }

    // Settings files written by hand.
    void settingsFileCases_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("repeatYear");
        QTest::addColumn<QString>("stormTime");
        QTest::addColumn<QString>("channelWidth");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::newRow("only P") << s("[LASTDATA]\r\n重现期=10\r\n") << 1 << "10" << "5" << "0.40" << s("北京") << s("北京");
        QTest::newRow("mode 7") << s("[LASTDATA]\r\n计算类型序号=7\r\n") << 1 << "5" << "5" << "0.40" << s("北京") << s("北京");
        QTest::newRow("blank P") << s("[LASTDATA]\r\n计算类型序号=3\r\n重现期=   \r\n") << 3 << "3" << "20" << "0.40" << s("北京") << s("北京");
        QTest::newRow("empty width") << s("[LASTDATA]\r\n明沟宽=\r\n") << 1 << "5" << "5" << "" << s("北京") << s("北京");
        QTest::newRow("mode not a number") << s("[LASTDATA]\r\n计算类型序号=abc\r\n") << 1 << "5" << "5" << "0.40" << s("北京") << s("北京");
        QTest::newRow("city of another province") << s("[LASTDATA]\r\n省=山东\r\n市=武汉\r\n") << 1 << "5" << "5" << "0.40"
                                                  << s("山东") << s("济南");
        QTest::newRow("unknown province") << s("[LASTDATA]\r\n省=火星\r\n市=青岛\r\n") << 1 << "5" << "5" << "0.40"
                                          << s("北京") << s("北京");
        QTest::newRow("stored region") << s("[LASTDATA]\r\n省=山东\r\n市=青岛\r\n") << 1 << "5" << "5" << "0.40"
                                       << s("山东") << s("青岛");
    }
    void settingsFileCases() {
        QFETCH(QString, content);
        QFETCH(int, mode);
        QFETCH(QString, repeatYear);
        QFETCH(QString, stormTime);
        QFETCH(QString, channelWidth);
        QFETCH(QString, province);
        QFETCH(QString, city);
        auto r = rig();
        writeGbkFile(r->paths().settingsFolder + "/options.ini", content.toStdString());
        auto w = uitest::startWindow(r->paths());
        QVERIFY(w->findChild<QRadioButton*>(QString("RadioButton%1").arg(mode))->isChecked());
        QCOMPARE(editOf(*w, InputField::RepeatYear)->text(), repeatYear);
        QCOMPARE(editOf(*w, InputField::StormTime)->text(), stormTime);
        QCOMPARE(editOf(*w, InputField::GouKuan)->text(), channelWidth);
        QCOMPARE(w->findChild<QComboBox*>("cbb_Province")->currentText(), province);
        QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), city);
    }

    // A stored province without a city: its first city stays selected from the province
    // change, so the stored formula number still applies to it.
    void formulaNumberWithoutAStoredCity() {
        auto r = rig();
        writeGbkFile(r->programDir.filePath(s("自定义暴雨强度公式.txt")),
                     "50001|测试省|甲市|4369|1000|0|1|8|0.711\r\n50002|测试省|甲市|4369|1200|0|1|8|0.711\r\n");
        writeGbkFile(r->paths().settingsFolder + "/options.ini", "[LASTDATA]\r\n省=测试省\r\n公式编号=1\r\n");
        auto w = uitest::startWindow(r->paths());
        QCOMPARE(w->findChild<QComboBox*>("cbb_Province")->currentText(), s("测试省"));
        QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), s("甲市"));
        QCOMPARE(w->findChild<QComboBox*>("ComboBoxFormulaInCity")->currentIndex(), 1);
        QCOMPARE(w->session()->selectedFormulaEntry(), 1);
    }

    // Without a stored province the first province stays selected, and the stored city
    // and formula number are restored within it.
    void cityAndFormulaWithoutAStoredProvince() {
        auto r = rig();
        writeGbkFile(r->programDir.filePath(s("自定义暴雨强度公式.txt")),
                     "50001|安测|甲市|4369|1000|0|1|8|0.711\r\n"
                     "50002|安测|乙市|4369|1000|0|1|8|0.711\r\n50003|安测|乙市|4369|1200|0|1|8|0.711\r\n");
        writeGbkFile(r->paths().settingsFolder + "/options.ini", "[LASTDATA]\r\n市=乙市\r\n公式编号=1\r\n");
        auto w = uitest::startWindow(r->paths());
        QCOMPARE(w->findChild<QComboBox*>("cbb_Province")->currentIndex(), 0);
        QCOMPARE(w->findChild<QComboBox*>("cbb_Province")->currentText(), s("安测"));
        QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), s("乙市"));
        QCOMPARE(w->findChild<QComboBox*>("ComboBoxFormulaInCity")->currentIndex(), 1);
    }

    // A stored pipe index beyond the list (a custom material removed since) falls back to
    // the material the mode selects, and the report is the one for that material.
    void pipeIndexBeyondTheListFallsBackToTheModeMaterial() {
        const struct {
            int modeNumber;
            CalcMode mode;
            int material;  // the mode's material: the fourth in the roof modes, the eighth outdoors
            const char* index;
        } cases[] = {
            {1, CalcMode::RoofSingle, 3, "999"},
            {3, CalcMode::OutdoorEstimate, 7, "999"},
            {3, CalcMode::OutdoorEstimate, 7, "10"},  // one past the last entry (8 materials, 2 channels)
        };
        for (const auto& c : cases) {
            auto r = rig();
            writeGbkFile(r->paths().settingsFolder + "/options.ini",
                         "[LASTDATA]\r\n省=北京\r\n市=北京\r\n汇水面积=1000\r\n计算类型序号=" +
                             std::to_string(c.modeNumber) + "\r\n管材序号=" + c.index + "\r\n");
            auto w = uitest::startWindow(r->paths());
            auto* pipe = w->findChild<QComboBox*>("cbb_Pipe");
            QCOMPARE(pipe->count(), c.modeNumber >= 3 ? 10 : 8);
            QCOMPARE(pipe->currentIndex(), c.material);
            const QString report = memoText(*w);
            QVERIFY(!report.contains(s("雨水流量超出")));
            QCOMPARE(report, expected(*w, {"北京", "北京", c.mode, {{InputField::FlowArea, "1000"}}}).report);
        }
    }

    // "显示适用范围图示" toggles itself and is kept in the settings.
    void areaIllustrationCheckIsKept() {
        auto r = rig();
        {
            auto w = uitest::startWindow(r->paths());
            QMenuBar* bar = w->menuBar();
            QAction* fileMenu = bar->actions().at(0);
            QCOMPARE(fileMenu->text(), s("文件(&F)"));
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
            QMenu* menu = fileMenu->menu();
            QTRY_VERIFY(menu->isVisible());
            QAction* item = w->findChild<QAction*>("menu_ShowAreaDefine");
            QVERIFY(item->isChecked());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            QVERIFY(!item->isChecked());
            w->close();
        }
        pluvora::platform::IniFile ini((r->paths().settingsFolder + "/options.ini").toStdString());
        QCOMPARE(ini.readString("OPTIONS", "显示适用范围图示"), std::string("0"));
        auto w = uitest::startWindow(r->paths());
        QVERIFY(!w->findChild<QAction*>("menu_ShowAreaDefine")->isChecked());
    }

    // "规范校核" switches the section of design checks on and off, after the report as it
    // was; the box sits in the mode row beside the mode buttons and is kept in the settings.
    void designChecksSwitchTheSection() {
        auto r = rig();
        MessageCatcher boxes;
        {
            auto w = uitest::startWindow(r->paths());
            QTest::keyClicks(editOf(*w, InputField::FlowArea), "3000");
            clickMode(*w, 3);
            auto* box = w->findChild<QCheckBox*>("chk_DesignChecks");
            QVERIFY(box && box->isVisible());
            QVERIFY(!box->isChecked());
            QCOMPARE(box->text(), s("规范校核"));
            auto* group = w->findChild<QGroupBox*>("GroupBoxBottom");
            QVERIFY(group->rect().contains(box->geometry()));
            for (int mode = 1; mode <= 4; ++mode)
                QVERIFY(!box->geometry().intersects(w->findChild<QRadioButton*>(QString("RadioButton%1").arg(mode))->geometry()));

            Typed typed{"北京", "北京", CalcMode::OutdoorEstimate, {{InputField::FlowArea, "3000"}}};
            const QString off = memoText(*w);
            QCOMPARE(off, expected(*w, typed).report);
            QVERIFY(!off.contains(s("规范校核")));

            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QVERIFY(box->isChecked());
            typed.designChecks = true;
            const QString on = memoText(*w);
            QCOMPARE(on, expected(*w, typed).report);
            QVERIFY(on.startsWith(off));
            QVERIFY(on.mid(off.size()).startsWith(s("[规范校核]\n")));

            // It stays on while typing, and in the roof modes it says why nothing is checked.
            retype(editOf(*w, InputField::FlowArea), s("4000"));
            typed.texts = {{InputField::FlowArea, "4000"}};
            QCOMPARE(memoText(*w), expected(*w, typed).report);
            clickMode(*w, 1);
            QVERIFY(memoText(*w).contains(s("[规范校核]\n  注：屋面雨水排水（GB 50015-2019）的限值未收录，本模式不作校核")));
            clickMode(*w, 3);

            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QVERIFY(!box->isChecked());
            typed.designChecks = false;
            QCOMPARE(memoText(*w), expected(*w, typed).report);
            QVERIFY(!memoText(*w).contains(s("规范校核")));

            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            w->close();
        }
        pluvora::platform::IniFile ini((r->paths().settingsFolder + "/options.ini").toStdString());
        QCOMPARE(ini.readString("OPTIONS", "规范校核"), std::string("1"));
        auto w = uitest::startWindow(r->paths());
        QVERIFY(w->findChild<QCheckBox*>("chk_DesignChecks")->isChecked());
        QVERIFY(memoText(*w).contains(s("[规范校核]")));
    }

    // "帮助" opens the first manual of the program folder; without one, or without a
    // program to open it, a message says so.
    void helpOpensTheManual() {
        MessageCatcher boxes;
        uitest::UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        QAction* help = w->findChild<QAction*>("menu_Help");
        auto clickHelp = [&] {
            QMenuBar* bar = w->menuBar();
            QAction* helpMenu = bar->actions().at(3);
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(helpMenu).center());
            QTRY_VERIFY(helpMenu->menu()->isVisible());
            QTest::mouseClick(helpMenu->menu(), Qt::LeftButton, {}, helpMenu->menu()->actionGeometry(help).center());
        };
        clickHelp();
        QVERIFY(catcher.urls.isEmpty());
        QTRY_COMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY2(boxes.boxes[0].text.startsWith(s("没有找到软件说明书")), qPrintable(boxes.boxes[0].text));
        QFile manual(r->programDir.filePath(s("软件说明书V2.pdf")));
        QVERIFY(manual.open(QIODevice::WriteOnly));
        manual.close();
        QFile other(r->programDir.filePath(s("说明.pdf")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        clickHelp();
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first().toLocalFile(), r->programDir.filePath(s("软件说明书V2.pdf")));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QDesktopServices::unsetUrlHandler("file");

        // No program for the file (the test platform opens nothing): the message names
        // the manual and where it is.
        clickHelp();
        QTRY_COMPARE(boxes.boxes.size(), std::size_t(2));
        QCOMPARE(boxes.boxes[1].text, s("无法打开软件说明书：系统中没有找到可用的PDF阅读器。\n请自行打开：") +
                                          QDir::toNativeSeparators(r->programDir.filePath(s("软件说明书V2.pdf"))));
    }

    // "退出" closes the window, saving the settings.
    void exitClosesAndSaves() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        w->findChild<QAction*>("menu_Exit")->trigger();
        QVERIFY(!w->isVisible());
        QVERIFY(QFile::exists(r->paths().settingsFolder + "/options.ini"));
    }

    // Every menu item is there; the ones whose windows come later are disabled.
    void menusHoldEveryItem() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        QStringList titles;
        for (QAction* a : w->menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, (QStringList{s("文件(&F)"), s("编辑(&E)"), s("工具(&T)"), s("帮助(&H)")}));
        QStringList items;
        for (QAction* menu : w->menuBar()->actions())
            for (QAction* a : menu->menu()->actions())
                if (!a->isSeparator()) items << a->text();
        QCOMPARE(items, (QStringList{s("显示适用范围图示"), s("编辑管道参数"), s("退出"), s("保存公式图片(BMP格式)"),
                                     s("保存公式图片(JPG格式)"), s("保存公式图片(PNG格式)"), s("暴雨强度曲线"), s("设计雨型"), s("公式推求"),
                                     s("添加新公式"), s("修改公式"),
                                     s("删除公式"), s("雨水管优化计算"), s("矩形(梯形)明沟计算"), s("帮助"),
                                     s("检查更新..."), s("加QQ讨论群"), s("关于")}));
    }

    // Tab goes from one shown edit to the next: the caption buttons only open help and
    // take no Tab stop, yet a click still reaches them.
    void tabGoesFromEditToEdit_data() {
        QTest::addColumn<int>("mode");
        for (int mode = 1; mode <= 4; ++mode)
            QTest::newRow(pluvora::calc::modeCaption(static_cast<CalcMode>(mode))) << mode;
    }
    void tabGoesFromEditToEdit() {
        QFETCH(int, mode);
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        QApplication::setActiveWindow(w.get());
        QTest::keyClicks(editOf(*w, InputField::FlowArea), "1000");  // no input error takes the focus
        clickMode(*w, mode);
        std::vector<QLineEdit*> shown;
        for (const auto& row : pluvora::calc::inputRows())
            if (pluvora::calc::fieldShown(static_cast<CalcMode>(mode), "", row.field)) shown.push_back(editOf(*w, row.field));
        QVERIFY(shown.size() >= 3);
        QTest::mouseClick(shown.front(), Qt::LeftButton);
        for (std::size_t i = 1; i < shown.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shown[i]));
        }
        auto* caption = w->findChild<QPushButton*>("btn_StormTime");
        QSignalSpy clicked(caption, &QPushButton::clicked);
        // The click opens the row's help picture (modal); it is closed again at once.
        QTimer::singleShot(0, [] {
            if (QWidget* hint = QApplication::activeModalWidget()) hint->close();
        });
        QTest::mouseClick(caption, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(shown.back()));
    }

    // The window keeps its client size as its least size.
    void windowCannotShrinkBelowItsClientSize() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        for (const QSize& asked : {QSize(0, 0), QSize(458, 622), QSize(200, 900), QSize(900, 100)}) {
            w->resize(asked);
            QApplication::processEvents();
            const QSize client = w->centralWidget()->size();
            QVERIFY2(client.width() >= 459 && client.height() >= 623, qPrintable(QString("asked %1x%2, client %3x%4")
                                                                                   .arg(asked.width()).arg(asked.height())
                                                                                   .arg(client.width()).arg(client.height())));
        }
        w->resize(0, 0);
        QCOMPARE(w->centralWidget()->size(), QSize(459, 623));
    }

    // The balloon takes the size of each message: a longer one is not cut, a shorter one
    // leaves no empty space.
    void balloonFitsEachMessage() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        BalloonHint* balloon = w->balloonHint();
        auto* text = balloon->findChild<QLabel*>("BalloonHintText");
        auto fits = [&] {
            const QFontMetrics fm(text->font());
            return text->isVisible() && text->width() >= fm.horizontalAdvance(text->text()) &&
                   balloon->geometry().contains(text->geometry().translated(balloon->pos()));
        };
        retype(editOf(*w, InputField::FlowArea), "1");
        retype(editOf(*w, InputField::FlowArea), "");  // the area typed empty
        QVERIFY(balloon->isVisible());
        QCOMPARE(balloon->text(), s("出错：[汇水面积F]数值有误，请检查！"));
        QVERIFY(fits());
        const QSize shortSize = balloon->size();

        retype(editOf(*w, InputField::StormTime), ".");  // checked before the area
        QCOMPARE(balloon->text(), s("出错：[降雨历时t(分钟)]数值有误，请检查！"));
        QVERIFY(fits());
        QVERIFY(balloon->width() > shortSize.width());

        retype(editOf(*w, InputField::StormTime), "5");
        QCOMPARE(balloon->text(), s("出错：[汇水面积F]数值有误，请检查！"));
        QVERIFY(fits());
        QCOMPARE(balloon->size(), shortSize);
    }

    // The notice line shows its whole message: the region and the count at its start, the
    // automatic-choice marker at its end, within the line; the whole text is its tool tip.
    void noticeShowsTheAutomaticChoiceMarker_data() {
        QTest::addColumn<QString>("provinceKeys");
        QTest::addColumn<QString>("cityKeys");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::newRow("北京, automatic") << "bj" << "bj" << s("北京") << s("北京");
        QTest::newRow("山东 济南") << "sd" << "jn" << s("山东") << s("济南");
    }
    void noticeShowsTheAutomaticChoiceMarker() {
        QFETCH(QString, provinceKeys);
        QFETCH(QString, cityKeys);
        QFETCH(QString, province);
        QFETCH(QString, city);
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, provinceKeys, cityKeys);
        const QString notice = QString::fromStdString(
            expected(*w, {province.toStdString(), city.toStdString(), CalcMode::RoofSingle, {}}).notice);
        QVERIFY(notice.startsWith("[" + province + "-" + city + s("] 共包括")));
        auto* label = w->findChild<QLabel*>("Label_Notice");
        const QFontMetrics fm(label->font());
        QVERIFY(fm.horizontalAdvance(label->text()) <= label->contentsRect().width());
        QVERIFY(label->geometry().right() < w->findChild<QCheckBox*>("chk_ShowMainFOnly")->geometry().left());
        QVERIFY(label->text().startsWith("[" + province + "-"));
        if (label->text() == notice) {
            QVERIFY(label->toolTip().isEmpty());
        } else {
            QCOMPARE(label->toolTip(), notice);
        }
        const QString marker = s(" [按P-t自动选择]");
        QCOMPARE(label->text().endsWith(marker), notice.endsWith(marker));
    }

    // In a wider window the notice line takes the room: the whole text, no tool tip, still
    // before the check box and "我有新公式" at the group's right edge; back in the
    // narrowest window a text that does not fit is shortened and its tool tip is the whole.
    void noticeTakesTheRoomOfAWiderWindow() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, "bj", "bj");
        const QString notice = QString::fromStdString(expected(*w, {"北京", "北京", CalcMode::RoofSingle, {}}).notice);
        QVERIFY(notice.endsWith(s(" [按P-t自动选择]")));
        auto* label = w->findChild<QLabel*>("Label_Notice");
        auto* check = w->findChild<QCheckBox*>("chk_ShowMainFOnly");
        auto* newFormula = w->findChild<QLabel*>("LabelNewFormula");
        auto* group = w->findChild<QGroupBox*>("GroupBoxTop");
        const QFontMetrics fm(label->font());
        auto rowInOrder = [&] {
            QVERIFY(fm.horizontalAdvance(label->text()) <= label->contentsRect().width());
            QVERIFY(label->geometry().right() < check->geometry().left());
            QVERIFY(check->geometry().right() < newFormula->geometry().left());
            QVERIFY(newFormula->geometry().right() < group->width());
            QVERIFY(check->width() >= check->sizeHint().width());
        };
        w->resize(w->width() + 200, w->height());
        QTRY_COMPARE(label->text(), notice);
        QVERIFY(label->toolTip().isEmpty());
        rowInOrder();

        w->resize(0, 0);
        QTRY_COMPARE(w->centralWidget()->width(), 459);
        rowInOrder();
        if (fm.horizontalAdvance(notice) > label->contentsRect().width()) {
            QVERIFY(label->text() != notice);
            QCOMPARE(label->toolTip(), notice);
        } else {
            QCOMPARE(label->text(), notice);
        }
    }

    // A database of another version ends the program silently.
    void wrongVersionEndsSilently() {
        QTemporaryDir dir;
        const QString old = dir.filePath("old.db");
        uitest::buildFixtureDatabase(old, "2.15");
        auto r = rig();
        r->databaseFile = old;
        MessageCatcher boxes;
        auto w = std::make_unique<TFormStormCalc>(r->paths());
        QSignalSpy ended(w.get(), &TFormStormCalc::programEnded);
        w->show();
        QVERIFY(ended.wait(5000));
        QVERIFY(w->ended());
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!w->findChild<QComboBox*>("cbb_Province")->isEnabled());
        w.reset();
        QVERIFY(!QFile::exists(r->paths().settingsFolder + "/options.ini"));
    }

    // A missing database copy is reported and ends the program.
    void missingCopyEndsWithTheMessage() {
        auto r = rig();
        MessageCatcher boxes;
        auto w = std::make_unique<TFormStormCalc>(r->paths());
        QVERIFY(QFile::remove(w->databaseCopyPath()));
        QSignalSpy ended(w.get(), &TFormStormCalc::programEnded);
        w->show();
        QVERIFY(ended.wait(5000));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].title, s("信息"));
        QCOMPARE(boxes.boxes[0].text, s("程序文件损坏，请重新下载新程序文件！"));
        QCOMPARE(boxes.boxes[0].icon, int(QMessageBox::Critical));
    }

    // A custom pipe file that cannot be read is reported at start-up; the window goes on
    // with the database materials and leaves the file as it is.
    void unreadableCustomPipeFileIsReported() {
        auto r = rig();
        const QString custom = r->programDir.filePath(s("自定义管道.ini"));
        const std::string bytes = "[\xFF]\r\nDiamter=1\r\n";  // not GBK
        pluvora::platform::writeFileAtomically(custom.toStdString(), bytes);
        MessageCatcher boxes;
        auto w = uitest::startWindow(r->paths());
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].title, s("错误"));
        QCOMPARE(boxes.boxes[0].icon, int(QMessageBox::Critical));
        QVERIFY(boxes.boxes[0].text.startsWith(s("出错：")));
        QVERIFY(boxes.boxes[0].text.contains(s("自定义管道.ini")));
        QCOMPARE(w->findChild<QComboBox*>("cbb_Pipe")->currentIndex(), 3);
        QVERIFY(w->findChild<QComboBox*>("cbb_Province")->isEnabled());
        w->close();
        QCOMPARE(pluvora::platform::readFileBytes(custom.toStdString()), bytes);
    }

    // A custom material with an entry no search can use is named at start-up, by material,
    // key and position; it is still listed, so that the pipe parameter editor can mend it.
    void unusableCustomPipeEntryIsReportedAtStartUp() {
        const struct {
            const char* section;
            const char* text;
        } cases[] = {
            {"[坏管]\r\nDiamter=110|nan\r\nInnerDiamter=100|150\r\nCrudeRadio=0.009\r\n",
             "出错：自定义管道.ini中管材[坏管]的Diamter第2项\"nan\"不是大于0的数值，请检查！"},
            {"[坏管]\r\nDiamter=110|160\r\nInnerDiamter=100|-150\r\nCrudeRadio=0.009\r\n",
             "出错：自定义管道.ini中管材[坏管]的InnerDiamter第2项\"-150\"不是大于0的数值，请检查！"},
            {"[坏管]\r\nDiamter=110\r\nInnerDiamter=100\r\nCrudeRadio=0\r\n",
             "出错：自定义管道.ini中管材[坏管]的粗糙系数CrudeRadio\"0\"不是大于0的数值，请检查！"},
        };
        for (const auto& c : cases) {
            auto r = rig();
            writeGbkFile(r->programDir.filePath(s("自定义管道.ini")), c.section);
            MessageCatcher boxes;
            auto w = uitest::startWindow(r->paths());
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QCOMPARE(boxes.boxes[0].title, s("错误"));
            QCOMPARE(boxes.boxes[0].icon, int(QMessageBox::Critical));
            QCOMPARE(boxes.boxes[0].text, s(c.text));
            QVERIFY(w->findChild<QComboBox*>("cbb_Pipe")->findText(s("坏管")) >= 0);
            QCOMPARE(w->findChild<QComboBox*>("cbb_Pipe")->currentIndex(), 3);
        }
    }

    // A settings folder that cannot be made (a file stands in its way) does not keep the
    // program from starting; the settings are then not kept, and closing still works.
    void settingsFolderThatCannotBeMade() {
        auto r = rig();
        QFile blocker(r->settingsDir.filePath("Merrowby"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MessageCatcher boxes;
        std::unique_ptr<TFormStormCalc> w;
        try {
            w = uitest::startWindow(r->paths());
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QVERIFY(w->findChild<QComboBox*>("cbb_Province")->isEnabled());
        QCOMPARE(w->findChild<QComboBox*>("cbb_Province")->currentIndex(), 0);
        QVERIFY(w->findChild<QRadioButton*>("RadioButton1")->isChecked());
        w->close();
        QVERIFY(QFileInfo(r->settingsDir.filePath("Merrowby")).isFile());
        QVERIFY(boxes.boxes.empty());
    }

    // The picture folder is taken from "update/res" when "res" is missing.
    void pictureFolderComesFromTheUpdate() {
        auto r = rig();
        QDir program(r->programDir.path());
        QVERIFY(program.mkpath("update/res"));
        QFile pic(program.filePath("update/res/1.jpg"));
        QVERIFY(pic.open(QIODevice::WriteOnly));
        pic.write("x");
        pic.close();
        auto w = std::make_unique<TFormStormCalc>(r->paths());
        QVERIFY(QFile::exists(program.filePath("res/1.jpg")));
        QVERIFY(!program.exists("update"));

        auto r2 = rig();
        QDir program2(r2->programDir.path());
        QVERIFY(program2.mkpath("res"));
        QVERIFY(program2.mkpath("update/res"));
        auto w2 = std::make_unique<TFormStormCalc>(r2->paths());
        QVERIFY(program2.exists("update/res"));
    }
};

QTEST_MAIN(StormCalcTest)
#include "test_stormcalc.moc"
