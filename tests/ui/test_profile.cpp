// The longitudinal profile window of the detailed mode, driven offscreen: the branched
// example (three laterals joining a trunk) loaded from its data file, the maximum depth typed, 初算 with the inverts and their
// notes, then "纵断面图": the head nodes offered, the nodes listed along each path equal to
// the core's profile of the same table, and the PNG export.
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "DetailDriver.h"
#include "UiFixture.h"
#include "drawing/ProfileDxf.h"
#include "network/DetailFile.h"
#include "network/GradeLine.h"
#include "network/NetworkTree.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "text/Number.h"
#include "ui/BalloonHint.h"
#include "ui/UnitProfile.h"
#include "ui/UnitSwmmCheck.h"
#include "network/SwmmStormCheck.h"
#include "platform/IniFile.h"
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QDesktopServices>
#include <QProcess>
#include <QBrush>
#include <cmath>
#include <numbers>
#include "calc/PipeCatalogue.h"
#include "ui/SegmentGridModel.h"

using namespace detaildriver;
using namespace pluvora::network;
using pluvora::text::FormatFixed;

namespace {

const QString kBranched = QString(PLUVORA_SOURCE_DIR) + "/tests/core/network/fixtures/branched-network.txt";

// The branched example with concrete pipes: the window's catalogue (the shipped pipe table)
// has no plastic pipe large enough for its trunk. Written as a GBK data file into folder.
QString concreteExample(const QString& folder) {
    std::string text = pluvora::platform::gbkToUtf8(pluvora::platform::readFileBytes(kBranched.toStdString()));
    const std::string plastic = "塑料管", concrete = "钢筋混凝土管";
    for (std::size_t at = text.find(plastic); at != std::string::npos; at = text.find(plastic, at + concrete.size()))
        text.replace(at, plastic.size(), concrete);
    const QString path = folder + "/branched-concrete.txt";
    pluvora::platform::writeFileAtomically(path.toStdString(), pluvora::platform::utf8ToGbk(text));
    return path;
}

QString q(const std::string& t) { return QString::fromStdString(t); }
QString fixed(int decimals, const std::optional<double>& v) { return v ? q(FormatFixed(decimals, *v)) : QString(); }

// The rows of the window's node list.
QStringList listed(QTableWidget* grid) {
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c) cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << cells.join('|');
    }
    return rows;
}

// The same rows from the core's profile: node, chainage, ground, the invert of the segment
// arriving and of the segment leaving, and the level and flags of a grade line.
QStringList expectedRows(const Profile& p, const GradeLineOutcome& g) {
    QStringList rows;
    for (std::size_t i = 0; i < p.nodes.size(); ++i) {
        std::optional<double> in, out;
        if (i > 0) in = p.segments[i - 1].downInvert_m;
        if (i < p.segments.size()) out = p.segments[i].upInvert_m;
        const GradeLineNode* n = g.node(p.nodes[i].name);
        rows << QStringList{q(p.nodes[i].name), fixed(2, p.nodes[i].chainage_m), fixed(3, p.nodes[i].ground_m),
                            fixed(3, in), fixed(3, out), n ? q(levelText(n->level_m)) : QString(),
                            n ? q(flagsText(*n)) : QString()}
                    .join('|');
    }
    return rows;
}

}  // namespace

class ProfileTest : public QObject {
    Q_OBJECT
private:
    uitest::FixtureDatabase db_;

private slots:
    void initTestCase() { db_.build(); }

    void profileOfTheBranchedExample() {
        QTemporaryDir work;
        auto r = db_.rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        ModalDriver modal;

        // On the empty table the profile only tells so.
        QTest::mouseClick(w->findChild<QPushButton*>("btn_Profile"), Qt::LeftButton);
        QCOMPARE(modal.boxes.size(), std::size_t(1));
        QCOMPARE(modal.boxes[0].title, s("提示"));
        QCOMPARE(modal.boxes[0].text, s(kNoProfileData));

        const QString example = concreteExample(work.path());
        modal.files = {example};
        QTest::mouseClick(toolbarButton(*w, 3), Qt::LeftButton);
        QCOMPARE(shownColumn(panel, 0), (QStringList{"1-2", "2-3", "6-2", "8-3", "7-8", "3-4", "4-5", "9-4"}));
        QCOMPARE(panel->grid()->model()->columnCount(), 28);

        // The minimum cover offers the core's default; a maximum depth is typed.
        auto* cover = w->findChild<QLineEdit*>("edt_MinCover");
        QCOMPARE(cover->text(), q(pluvora::text::FormatGeneral(kDefaultMinCover_m)));
        typeInto(w->findChild<QLineEdit*>("edt_MaxDepth"), "1.9");
        const std::size_t boxesBefore = modal.boxes.size();
        QTest::mouseClick(toolbarButton(*w, 4), Qt::LeftButton);

        // The core on the same file and settings.
        SegmentTable expected;
        loadDetailFile(example.toStdString(), expected);
        corePass(r->databaseFile, *w, expected, false);
        InvertSettings settings;
        settings.minCover_m = kDefaultMinCover_m;
        settings.maxDepth_m = 1.9;
        const std::vector<InvertNote> notes = CalcInverts(expected, settings);
        // The outlet 5 lies 19.00 − 17.00 = 2.00 m deep, deeper than the 1.9 m typed.
        QVERIFY(std::any_of(notes.begin(), notes.end(), [](const InvertNote& n) {
            return n.kind == InvertNoteKind::TooDeep && n.node == "5";
        }));
        QStringList noteTexts;
        for (const InvertNote& n : notes) noteTexts << q(n.message);
        QVERIFY(notes.size() <= 20);
        QCOMPARE(modal.boxes.size(), boxesBefore + 1);
        QCOMPARE(modal.boxes.back().title, s("注意"));
        QCOMPARE(modal.boxes.back().icon, QMessageBox::Warning);
        QCOMPARE(modal.boxes.back().text, noteTexts.join('\n'));
        for (int row = 1; row <= expected.dataRowCount(); ++row) {
            for (int c = 0; c < 20; ++c) QCOMPARE(shown(panel, c, row), q(expected.cell(c, row)));
            QCOMPARE(shown(panel, 24, row), q(expected.cell(kColUpInvert, row)));
            QCOMPARE(shown(panel, 25, row), q(expected.cell(kColDownInvert, row)));
        }
        QVERIFY(!shown(panel, 24, 1).isEmpty());

        // A minimum cover that is no number stops the pass at its field.
        typeInto(cover, ".");
        const QStringList inverts = shownColumn(panel, 24);
        QTest::mouseClick(toolbarButton(*w, 6), Qt::LeftButton);
        QCOMPARE(panel->balloonHint()->text(), s("出错：[最小覆土]数值有误，请检查！"));
        QCOMPARE(panel->balloonHint()->anchor(), cover);
        QCOMPARE(shownColumn(panel, 24), inverts);
        typeInto(cover, "0.7");

        // The window opens with the grid's grade line: a free outfall, the catalogue's n.
        GradeLineRequest freeOutfall;
        freeOutfall.pipeRoughness = pluvora::calc::manningRoughness(w->session()->catalogue());
        const GradeLineOutcome freeLine = computeGradeLine(expected, freeOutfall);
        const QString png = work.filePath("profile-1.png");
        bool ran = false;
        whenModal<TFormProfile>([&](TFormProfile* f) {
            ran = true;
            QCOMPARE(f->windowTitle(), s("纵断面图"));
            auto* heads = f->findChild<QComboBox*>("cbb_HeadNode");
            QStringList offered;
            for (int i = 0; i < heads->count(); ++i) offered << heads->itemText(i);
            // By hand from the file: the segments no segment flows into start at 1, 6, 7 and 9.
            QCOMPARE(offered, (QStringList{"1", "6", "7", "9"}));
            auto* list = f->findChild<QTableWidget*>("SG_ProfileNodes");
            for (const QString& head : offered) {
                pick(heads, head);
                QCOMPARE(heads->currentText(), head);
                QCOMPARE(listed(list), expectedRows(profileFrom(expected, head.toStdString()), freeLine));
            }
            // From 1 to the outlet 5: 120 + 150 + 130 + 160 m, by hand.
            pick(heads, "1");
            QCOMPARE(list->rowCount(), 5);
            QCOMPARE(list->item(4, 0)->text(), s("5"));
            QCOMPARE(list->item(4, 1)->text(), s("560.00"));

            // The grade line: a tailwater of 18.000 at the outlet 5 (crown 17.000 + 0.500) puts
            // the outlet pipe under pressure; every node upstream lies higher.
            auto* level = f->findChild<QLineEdit*>("edit_OutfallLevel");
            typeInto(level, "1.8.0");
            QTest::mouseClick(f->findChild<QPushButton*>("btn_GradeLine"), Qt::LeftButton);
            auto* balloon = f->findChild<BalloonHint*>();
            QCOMPARE(balloon->text(), s("出错：出水口水位数值有误，请检查！"));
            QCOMPARE(balloon->anchor(), level);
            QCOMPARE(list->item(4, TFormProfile::kNodeLevel)->text(), q(levelText(freeLine.node("5")->level_m)));
            QVERIFY(balloon->isVisible());
            typeInto(level, "18");
            QTest::mouseClick(f->findChild<QPushButton*>("btn_GradeLine"), Qt::LeftButton);
            QVERIFY(f->gradeLine());
            QVERIFY(!balloon->isVisible());  // typing and the line drawn put the balloon away
            QCOMPARE(list->item(4, TFormProfile::kNodeLevel)->text(), s("18.000"));
            QCOMPARE(list->item(4, TFormProfile::kNodeFlags)->text(), s("压力流"));
            for (int row = 0; row < 4; ++row)
                QVERIFY(list->item(row, TFormProfile::kNodeLevel)->text().toDouble() > 18.0);
            // The list shows the core's levels for the nodes of the path.
            for (int row = 0; row < 5; ++row) {
                const GradeLineNode* g = f->gradeLine()->node(list->item(row, 0)->text().toStdString());
                QVERIFY(g);
                QCOMPARE(list->item(row, TFormProfile::kNodeLevel)->text(), q(levelText(g->level_m)));
            }
            QVERIFY(f->profile().segments.front().upWaterLevel_m);
            if (const QByteArray dir = qgetenv("PLUVORA_SCREENSHOT_DIR"); !dir.isEmpty()) {
                f->resize(1000, 680);
                QTest::qWait(50);
                f->grab().save(QString::fromUtf8(dir) + "/profile-gradeline.png");
            }

            modal.files = {png};
            QTest::mouseClick(f->findChild<QPushButton*>("btn_Export"), Qt::LeftButton);
            QCOMPARE(modal.dialogs.back().name, s("ProfileSaveDialog"));
            QCOMPARE(modal.dialogs.back().selected.value(0), s("纵断面图-1.png"));
            // A folder that does not exist: the product's error.
            const std::size_t boxes = modal.boxes.size();
            modal.files = {work.filePath("missing/profile.png")};
            QTest::mouseClick(f->findChild<QPushButton*>("btn_Export"), Qt::LeftButton);
            QTRY_COMPARE(modal.boxes.size(), boxes + 1);
            QCOMPARE(modal.boxes.back().title, s("错误"));
            QVERIFY(modal.boxes.back().text.startsWith(s("出错：")));
            // The CAD drawing: a scale that is no whole number in range gets the balloon and
            // writes nothing; then the file holds the core's drawing of the same path at the
            // scales typed, grade line included.
            const QString dxf = work.filePath("profile-1.dxf");
            auto* hScale = f->findChild<QLineEdit*>("edit_HScale");
            auto* vScale = f->findChild<QLineEdit*>("edit_VScale");
            QCOMPARE(hScale->text(), s("1000"));
            QCOMPARE(vScale->text(), s("100"));
            auto* exportDxf = f->findChild<QPushButton*>("btn_ExportDxf");
            QVERIFY(exportDxf->isEnabled());
            modal.files = {dxf};
            const std::size_t dialogs = modal.dialogs.size();
            for (const char* bad : {"0", "100001", "2.5", "abc", ""}) {
                typeInto(hScale, bad);
                QTest::mouseClick(exportDxf, Qt::LeftButton);
                QCOMPARE(balloon->anchor(), hScale);
                QCOMPARE(balloon->text(), s("出错：[横向比例]须为1～100000之间的整数，请检查！"));
            }
            typeInto(hScale, "500");
            typeInto(vScale, "-100");
            QTest::mouseClick(exportDxf, Qt::LeftButton);
            QCOMPARE(balloon->anchor(), vScale);
            QCOMPARE(modal.dialogs.size(), dialogs);
            QVERIFY(!QFile::exists(dxf));
            typeInto(vScale, "100000");
            QTest::mouseClick(exportDxf, Qt::LeftButton);
            QCOMPARE(modal.dialogs.back().name, s("ProfileDxfSaveDialog"));
            QCOMPARE(modal.dialogs.back().selected.value(0), s("纵断面图-1.dxf"));
            pluvora::drawing::ProfileDrawingRequest drawing;
            drawing.profile = profileFrom(expected, "1");
            applyGradeLine(drawing.profile, *f->gradeLine());
            drawing.materials = pluvora::drawing::segmentMaterials(expected, drawing.profile);
            drawing.waterLevels_m = pluvora::drawing::nodeWaterLevels(*f->gradeLine(), drawing.profile);
            drawing.horizontalScale = 500;
            drawing.verticalScale = 100000;
            QVERIFY(QFile::exists(dxf));
            QCOMPARE(pluvora::platform::readFileBytes(dxf.toStdString()), pluvora::drawing::drawProfile(drawing).dxf);
            QVERIFY(pluvora::platform::gbkToUtf8(pluvora::platform::readFileBytes(dxf.toStdString()))
                        .find(pluvora::drawing::kLayerGradeLine) != std::string::npos);
            // A folder that does not exist: the product's error, no file.
            const std::size_t boxesDxf = modal.boxes.size();
            modal.files = {work.filePath("missing/profile.dxf")};
            QTest::mouseClick(exportDxf, Qt::LeftButton);
            QTRY_COMPARE(modal.boxes.size(), boxesDxf + 1);
            QCOMPARE(modal.boxes.back().title, s("错误"));
            QVERIFY(modal.boxes.back().text.startsWith(s("出错：")));
            QVERIFY(!QFile::exists(work.filePath("missing/profile.dxf")));
            QMetaObject::invokeMethod(f->findChild<QPushButton*>("btn_Close"), "click", Qt::QueuedConnection);
        });
        QTest::mouseClick(w->findChild<QPushButton*>("btn_Profile"), Qt::LeftButton);
        QVERIFY(ran);
        QImage image(png);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(1200, 600));
    }

    // The grid's water-level columns: after 初算 the free-outfall grade line of the table;
    // after a grade line in the profile window, the one of its inputs (a tailwater backing the
    // outlet pipe up, checked by hand: full-pipe friction slope and the junction's loss); with
    // 规范校核 ticked, the flagged nodes' level cells are marked with their flags.
    void gradeLineColumnsOfTheGrid() {
        QTemporaryDir work;
        auto r = db_.rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        ModalDriver modal;
        modal.files = {concreteExample(work.path())};
        QTest::mouseClick(toolbarButton(*w, 3), Qt::LeftButton);
        const QAbstractItemModel* m = panel->grid()->model();
        QCOMPARE(m->columnCount(), 28);
        QCOMPARE(m->headerData(26, Qt::Horizontal).toString(), s("起点水位m"));
        QCOMPARE(m->headerData(27, Qt::Horizontal).toString(), s("终点水位m"));
        QVERIFY(m->headerData(26, Qt::Horizontal, Qt::ToolTipRole).toString().contains(s("纵断面图")));
        // Loaded, not computed: no inverts, no levels.
        QCOMPARE(shownColumn(panel, 26), QStringList(8, QString()));
        QTest::mouseClick(toolbarButton(*w, 4), Qt::LeftButton);
        QVERIFY(panel->gradeLine());

        // The core's free-outfall line of the computed table, the catalogue's n.
        pluvora::calc::PipeCatalogue catalogue = w->session()->catalogue();
        GradeLineRequest free;
        free.pipeRoughness = pluvora::calc::manningRoughness(catalogue);
        auto levelsOf = [&](const GradeLineOutcome& g, bool upstream) {
            QStringList out;
            for (int row = 1; row <= panel->table().dataRowCount(); ++row) {
                const SegmentNodes ends = panel->table().segmentNodes(row);
                out << q(levelText(g.node(upstream ? ends.upstream : ends.downstream)->level_m));
            }
            return out;
        };
        const GradeLineOutcome freeLine = computeGradeLine(panel->table(), free);
        QCOMPARE(shownColumn(panel, 26), levelsOf(freeLine, true));
        QCOMPARE(shownColumn(panel, 27), levelsOf(freeLine, false));
        QVERIFY(!shown(panel, 27, 7).isEmpty());

        // The profile window opens with the grid's line. A tailwater of 18 m at the outlet 5
        // typed there (a bad text first: its balloon, and the grid's inputs handed back).
        whenModal<TFormProfile>([&](TFormProfile* f) {
            auto* level = f->findChild<QLineEdit*>("edit_OutfallLevel");
            QCOMPARE(level->text(), QString());
            QVERIFY(f->gradeLine());
            QCOMPARE(q(levelText(f->gradeLine()->node("5")->level_m)), shown(panel, 27, 7));
            typeInto(level, "abc");
            QTest::mouseClick(f->findChild<QPushButton*>("btn_GradeLine"), Qt::LeftButton);
            QCOMPARE(f->findChild<BalloonHint*>()->anchor(), level);
            QVERIFY(f->usedGradeLineInputs());
            QCOMPARE(f->usedGradeLineInputs()->outfallLevelText, std::string());
            QMetaObject::invokeMethod(f->findChild<QPushButton*>("btn_Close"), "click", Qt::QueuedConnection);
        });
        QTest::mouseClick(w->findChild<QPushButton*>("btn_Profile"), Qt::LeftButton);
        QCOMPARE(shownColumn(panel, 27), levelsOf(freeLine, false));
        whenModal<TFormProfile>([&](TFormProfile* f) {
            typeInto(f->findChild<QLineEdit*>("edit_OutfallLevel"), "18");
            QTest::mouseClick(f->findChild<QPushButton*>("btn_GradeLine"), Qt::LeftButton);
            QVERIFY(f->gradeLine());
            QMetaObject::invokeMethod(f->findChild<QPushButton*>("btn_Close"), "click", Qt::QueuedConnection);
        });
        QTest::mouseClick(w->findChild<QPushButton*>("btn_Profile"), Qt::LeftButton);
        // Row 7 is 4-5, the outlet pipe; its end at 5 stands at the tailwater.
        QCOMPARE(shown(panel, 0, 7), s("4-5"));
        QCOMPARE(shown(panel, 27, 7), s("18.000"));
        // By hand: the pipe runs full from 5 up to 4, so the level at 4 is 18 + L·S_f plus the
        // junction's loss 0.40·v²/2g (3-4 and 9-4 join at 4), with S_f = (n·Q)²/(A²·R^(4/3)) of
        // the full section and v = Q/A.
        const SegmentTable& t = panel->table();
        const double flow = pluvora::text::textToFloat(t.cell(kColDesignFlow, 7)) / 1000;
        const double d = pluvora::text::textToFloat(t.cell(kColInner, 7)) / 1000;
        const double length = pluvora::text::textToFloat(t.cell(kColLength, 7));
        const double n = catalogue.ReadMaterialRecord(t.cell(kColMaterial, 7)).roughness;
        const double area = std::numbers::pi * d * d / 4, radius = d / 4;
        const double slope = (n * flow) * (n * flow) / (area * area * std::pow(radius, 4.0 / 3));
        const double v = flow / area;
        const double at4 = 18.0 + length * slope + 0.40 * v * v / (2 * 9.81);
        QVERIFY(at4 > pluvora::text::textToFloat(t.cell(kColUpInvert, 7)) + d);  // full at 4 too
        QVERIFY(std::abs(shown(panel, 26, 7).toDouble() - at4) <= 0.0011);
        // Node 4 ends 3-4 (row 6) and 9-4 (row 8): the same level there.
        QCOMPARE(shown(panel, 27, 6), shown(panel, 26, 7));
        QCOMPARE(shown(panel, 27, 8), shown(panel, 26, 7));

        // The window's workbook carries the grid's levels after the inverts (AA, AB), read
        // back with openpyxl; row 20 is 4-5.
        uitest::UrlCatcher opened;
        QDesktopServices::setUrlHandler("file", &opened, "open");
        const QString book = work.filePath("levels.xlsx");
        modal.files = {book};
        QTest::mouseClick(toolbarButton(*w, 5), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler("file");
        QStringList expectations{"rows=8", "lastcol=AB", s("AA13=起点水位\n（m）"), s("AB13=终点水位\n（m）")};
        for (int row = 1; row <= 8; ++row) {
            const QString at = QString::number(13 + row);
            expectations << "AA" + at + "#" + shown(panel, 26, row) << "AB" + at + "#" + shown(panel, 27, row);
        }
        QVERIFY(expectations.contains(s("AB20#18.000")));
        QProcess check;
        check.start(QFile::exists("/usr/bin/python3") ? s("/usr/bin/python3") : s("python3"),
                    QStringList{QString(PLUVORA_SOURCE_DIR) + "/tests/core/network/check_workbook.py", book} + expectations);
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError()).trimmed(), s("ok"));

        // 规范校核: the pressure at 5 marks the level cell of 4-5 at 5, with its flag.
        auto marked = [m](int row, int col) {
            const QVariant v = m->data(m->index(row - 1, col), Qt::BackgroundRole);
            return v.isValid() && v.value<QBrush>().color() == SegmentGridModel::failedCheckColor();
        };
        auto tip = [m](int row, int col) { return m->data(m->index(row - 1, col), Qt::ToolTipRole).toString(); };
        QVERIFY(!marked(7, 27));
        auto* checks = w->findChild<QCheckBox*>("chk_DesignChecks");
        QTest::mouseClick(checks, Qt::LeftButton);
        QVERIFY(checks->isChecked());
        QVERIFY(marked(7, 27));
        QCOMPARE(tip(7, 27), s("节点 5: 水位18.000m，压力流"));
        // Every marked level cell is a flagged node's; every flagged node's cells are marked.
        const GradeLineOutcome& shownLine = *panel->gradeLine();
        for (int row = 1; row <= t.dataRowCount(); ++row) {
            const SegmentNodes ends = t.segmentNodes(row);
            for (const auto& [col, node] : {std::pair{26, ends.upstream}, std::pair{27, ends.downstream}}) {
                const GradeLineNode* g = shownLine.node(node);
                QCOMPARE(marked(row, col), g->pressure || g->overflowRisk);
                QCOMPARE(tip(row, col), g->pressure || g->overflowRisk ? q(flaggedNodeText(*g)) : QString());
            }
        }
        QTest::mouseClick(checks, Qt::LeftButton);
        QVERIFY(!marked(7, 27));

        // The window opens again with the inputs and the line of the grid.
        whenModal<TFormProfile>([&](TFormProfile* f) {
            QCOMPARE(f->findChild<QLineEdit*>("edit_OutfallLevel")->text(), s("18"));
            QCOMPARE(f->findChild<QTableWidget*>("SG_ProfileNodes")->item(0, TFormProfile::kNodeLevel)->text(), shown(panel, 26, 1));
            QMetaObject::invokeMethod(f->findChild<QPushButton*>("btn_Close"), "click", Qt::QueuedConnection);
        });
        QTest::mouseClick(w->findChild<QPushButton*>("btn_Profile"), Qt::LeftButton);
    }

    // 模型校核 on the computed branched example: a bad storm field gets its balloon and writes
    // nothing; an engine that does not exist is an error naming it; the real engine's check
    // shows, per segment, what the core's check of the same table and storm gives, and the
    // engine's path is kept in the settings file for the next time.
    void modelCheckOfTheBranchedExample() {
#ifndef PLUVORA_RUNSWMM
        QSKIP("the SWMM engine was not built");
#else
        if (QByteArray(PLUVORA_RUNSWMM).isEmpty()) QSKIP("the SWMM engine's source was not found");
        QTemporaryDir work;
        auto r = db_.rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        ModalDriver modal;

        // On the empty table the check only tells so.
        QTest::mouseClick(w->findChild<QPushButton*>("btn_SwmmCheck"), Qt::LeftButton);
        QCOMPARE(modal.boxes.size(), std::size_t(1));
        QCOMPARE(modal.boxes[0].text, s(kNoProfileData));

        modal.files = {concreteExample(work.path())};
        QTest::mouseClick(toolbarButton(*w, 3), Qt::LeftButton);
        QCOMPARE(panel->table().dataRowCount(), 8);
        QTest::mouseClick(toolbarButton(*w, 4), Qt::LeftButton);

        const SegmentTable expected = panel->table();  // the window's computed table, inverts included
        QStringList segments = shownColumn(panel, 0);
        segments.sort();

        const QString model = work.filePath("check.inp");
        const QString engine = QString::fromUtf8(PLUVORA_RUNSWMM);
        const QString settings = w->settingsFile();
        bool ran = false;
        whenModal<TFormSwmmCheck>([&](TFormSwmmCheck* f) {
            ran = true;
            QCOMPARE(f->windowTitle(), s("模型校核"));
            auto* P = f->findChild<QLineEdit*>("edit_P");
            QCOMPARE(P->text(), w->session()->inputs()[pluvora::calc::InputField::RepeatYear].c_str());
            auto* balloon = f->findChild<BalloonHint*>();
            auto* run = f->findChild<QPushButton*>("btn_Run");

            // No model file named: the balloon at the field.
            QTest::mouseClick(run, Qt::LeftButton);
            QCOMPARE(balloon->anchor(), f->findChild<QLineEdit*>("edit_ModelFile"));
            typeInto(f->findChild<QLineEdit*>("edit_ModelFile"), model);

            // Storm fields that cannot be used: each at its field, nothing written.
            const std::pair<const char*, const char*> bad[] = {
                {"edit_P", "abc"}, {"edit_P", "-3"}, {"edit_Duration", "0"}, {"edit_Step", "7"}, {"edit_Peak", "1.5"},
                {"edit_OutfallLevel", "x"}};
            for (const auto& [field, text] : bad) {
                auto* edit = f->findChild<QLineEdit*>(field);
                const QString before = edit->text();
                typeInto(edit, text);
                QTest::mouseClick(run, Qt::LeftButton);
                QCOMPARE(balloon->anchor(), edit);
                QVERIFY(balloon->text().startsWith(s("出错")));
                QVERIFY(!QFile::exists(model));
                typeInto(edit, before);
            }
            typeInto(P, "3");
            typeInto(f->findChild<QLineEdit*>("edit_Duration"), "120");
            typeInto(f->findChild<QLineEdit*>("edit_Step"), "5");
            typeInto(f->findChild<QLineEdit*>("edit_Peak"), "0.4");

            // An engine that does not exist: an error, no rows.
            typeInto(f->findChild<QLineEdit*>("edit_Engine"), work.filePath("no-such-engine"));
            const std::size_t boxes = modal.boxes.size();
            QTest::mouseClick(run, Qt::LeftButton);
            QTRY_COMPARE(modal.boxes.size(), boxes + 1);
            QCOMPARE(modal.boxes.back().title, s("错误"));
            QVERIFY(modal.boxes.back().text.contains(s("no-such-engine")));
            QCOMPARE(f->findChild<QTableWidget*>("SG_Check")->rowCount(), 0);

            // The real engine.
            typeInto(f->findChild<QLineEdit*>("edit_Engine"), engine);
            QTest::mouseClick(run, Qt::LeftButton);
            QVERIFY(f->outcome() && f->outcome()->ok());
            auto* grid = f->findChild<QTableWidget*>("SG_Check");
            QCOMPARE(grid->rowCount(), 8);

            // The core's check of the same computed table under the same storm.
            auto oracle = uitest::oracleSession(r->databaseFile, w->programFolder());
            pluvora::calc::CalcRequest request = oracle->defaultRequest(pluvora::calc::CalcMode::OutdoorDetailed);
            request.province = w->session()->province();
            request.city = w->session()->city();
            oracle->useRequest(request);
            SwmmStormCheckRequest core;
            core.province = request.province;
            core.city = request.city;
            core.returnPeriodText = "3";
            core.durationText = "120";
            core.stepText = "5";
            core.peakText = "0.4";
            core.modelFile = work.filePath("core.inp").toStdString();
            core.engine = engine.toStdString();
            const SwmmStormCheckOutcome checked = checkWithDesignStorm(*oracle, expected, core);
            QVERIFY(checked.ok());
            const QStringList lines = q(swmmCheckText(checked.check)).split('\n');
            QStringList checkedSegments;
            for (int row = 0; row < 8; ++row) {
                QStringList cells;
                for (int c = 0; c < grid->columnCount(); ++c) cells << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
                QCOMPARE(cells.join('\t'), lines[2 + row]);
                // Every segment of the file is there, each with a peak above zero.
                QVERIFY(cells[4].toDouble() > 0);
                checkedSegments << cells[0];
            }
            // Every segment of the table is there, once.
            checkedSegments.sort();
            QCOMPARE(checkedSegments, segments);
            QVERIFY(f->findChild<QPlainTextEdit*>("mmo_Report")->toPlainText().contains(s("连续性误差")));
            QVERIFY(QFile::exists(model));
            if (const QByteArray dir = qgetenv("PLUVORA_SCREENSHOT_DIR"); !dir.isEmpty()) {
                f->resize(1100, 640);
                QTest::qWait(50);
                f->grab().save(QString::fromUtf8(dir) + "/swmm-check-window.png");
            }
            QMetaObject::invokeMethod(f->findChild<QPushButton*>("btn_Close"), "click", Qt::QueuedConnection);
        });
        QTest::mouseClick(w->findChild<QPushButton*>("btn_SwmmCheck"), Qt::LeftButton);
        QVERIFY(ran);
        // The engine is kept and offered the next time (opened from the grid's menu, which
        // a narrow window needs: the button may lie beyond its edge).
        QCOMPARE(q(pluvora::platform::IniFile(settings.toStdString()).readString(kSwmmSettingsSection, kSwmmEngineKey)),
                 engine);
        bool offered = false;
        whenModal<TFormSwmmCheck>([&](TFormSwmmCheck* f) {
            offered = f->findChild<QLineEdit*>("edit_Engine")->text() == engine;
            QMetaObject::invokeMethod(f->findChild<QPushButton*>("btn_Close"), "click", Qt::QueuedConnection);
        });
        auto* fromMenu = w->findChild<QAction*>("mnu_SwmmCheck");
        QVERIFY(fromMenu);
        QMetaObject::invokeMethod(fromMenu, "trigger", Qt::QueuedConnection);
        QTRY_VERIFY(offered);
#endif
    }
};

QTEST_MAIN(ProfileTest)
#include "test_profile.moc"
