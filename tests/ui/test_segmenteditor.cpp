// The segment editor of the detailed mode in its three modes, driven with real keys and
// clicks offscreen: the fields each material kind shows and their order, the texts they
// open with, the typing filter, the checks with their balloons, and the rows written; its
// node fields turning the chain into a network, and networks that are no tree refused.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "DetailDriver.h"
#include "UiFixture.h"
#include "calc/CalcSession.h"
#include "text/Number.h"
#include "network/NetworkTree.h"
#include "ui/BalloonHint.h"
#include "ui/SegmentGridModel.h"

using namespace detaildriver;
using F = pluvora::network::SegmentField;
using pluvora::text::FormatFixed;

namespace {

std::string u(const QString& t) { return t.toStdString(); }
double num(const QString& t) { return pluvora::text::textToFloat(u(t)); }

// The visible fields below the material row, top to bottom, and their tops.
std::vector<std::pair<F, int>> rowsBelowMaterial(TFormAddDetailData* e) {
    const int materialTop = e->control(F::Material)->y();
    std::vector<std::pair<F, int>> rows;
    for (F f : {F::Diameter, F::Depth, F::Width, F::SideSlope, F::Roughness, F::Slope, F::ExtraFlow})
        if (e->control(f)->isVisible() && e->control(f)->y() > materialTop) rows.emplace_back(f, e->control(f)->y());
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return rows;
}

std::vector<F> orderOf(const std::vector<std::pair<F, int>>& rows) {
    std::vector<F> out;
    for (auto& r : rows) out.push_back(r.first);
    return out;
}

// The rows follow the material row at a pitch of 31 pixels.
bool atPitch(TFormAddDetailData* e, const std::vector<std::pair<F, int>>& rows) {
    const int materialTop = e->control(F::Material)->y();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].second != materialTop + 31 * static_cast<int>(i + 1)) return false;
    return true;
}

QString fieldText(TFormAddDetailData* e, F f) { return qobject_cast<QLineEdit*>(e->control(f))->text(); }

using N = pluvora::network::NodeField;
QString nodeText(TFormAddDetailData* e, N f) { return e->nodeEdit(f)->text(); }

// Every cell the grid shows, row by row.
QStringList gridTexts(const DetailPanel* panel) {
    QStringList out;
    const QAbstractItemModel* m = panel->grid()->model();
    for (int r = 1; r <= m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) out << shown(panel, c, r);
    return out;
}

// Three pipes of a chain, 30, 40 and 50 m.
const std::vector<PipeTyped> kThreePipes = {
    {"30", "2000", "5", {}}, {"40", "3000", "4", {}}, {"50", "4000", "3", {}}};

// The message of the core's network check on a table with these nodes, row by row.
QString networkMessage(const std::vector<std::pair<std::string, std::string>>& nodes) {
    pluvora::network::SegmentTable t;
    t.setRowCount(static_cast<int>(nodes.size()) + 1);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        t.setSegmentNodes(static_cast<int>(i) + 1, nodes[i].first, nodes[i].second);
    try {
        pluvora::network::buildSegmentGraph(t);
    } catch (const pluvora::network::NetworkError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

}  // namespace

class SegmentEditorTest : public QObject {
    Q_OBJECT
private:
    uitest::FixtureDatabase db_;

    std::unique_ptr<uitest::WindowRig> rig() { return db_.rig(); }

private slots:
    void initTestCase() {
        db_.build();
    }

    // Add mode: the main window's texts, the rows of each kind at the 31-pixel pitch, the
    // typing filter, the checks, and two confirmations giving two rows.
    void addMode() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        typeInto(w->findChild<QLineEdit*>("EditRepeatYear"), "5");
        typeInto(w->findChild<QLineEdit*>("EditHengGuanPoDu"), "4.5");
        const QString mainWidth = w->findChild<QLineEdit*>("EditGouKuan")->text();
        const QString mainRoughness = w->findChild<QLineEdit*>("EditGouCuCaoXiShu")->text();
        const QString mainMaterial = w->findChild<QComboBox*>("cbb_Pipe")->currentText();
        bool ran = false;

        whenModal<TFormAddDetailData>([&](TFormAddDetailData* e) {
            ran = true;
            QCOMPARE(e->windowTitle(), s("添加数据"));
            auto* confirm = e->findChild<QPushButton*>("btn_Add");
            QCOMPARE(confirm->text(), s("添加"));
            QCOMPARE(fieldText(e, F::Length), s("30"));
            QCOMPARE(fieldText(e, F::Area), s("1000"));
            QCOMPARE(e->findChild<QComboBox*>("cbb_WaterAreaUnit")->currentText(), s("m2"));
            QCOMPARE(e->findChild<QComboBox*>("cbb_PipeLengthUnit")->currentText(), s("m"));
            QCOMPARE(fieldText(e, F::ReturnPeriod), s("5"));
            QCOMPARE(fieldText(e, F::Runoff), s("0.65"));
            QCOMPARE(fieldText(e, F::Slope), s("4.5"));
            QCOMPARE(fieldText(e, F::ExtraFlow), s("0"));
            auto* material = e->findChild<QComboBox*>("cbb_Pipe");
            QCOMPARE(material->currentText(), mainMaterial);
            QCOMPARE(material->toolTip(), mainMaterial);

            // A pipe in add mode: no diameter, no depth; the slope follows the material.
            auto rows = rowsBelowMaterial(e);
            QCOMPARE(orderOf(rows), (std::vector<F>{F::Slope, F::ExtraFlow}));
            QVERIFY(atPitch(e, rows));
            QCOMPARE(e->label(F::Slope)->text(), s("管道坡度:"));

            pick(material, s("梯形明沟"));
            rows = rowsBelowMaterial(e);
            QCOMPARE(orderOf(rows), (std::vector<F>{F::Width, F::SideSlope, F::Roughness, F::Slope, F::ExtraFlow}));
            QVERIFY(atPitch(e, rows));
            QCOMPARE(e->label(F::Slope)->text(), s("明沟坡度"));
            QCOMPARE(fieldText(e, F::Width), mainWidth);
            QCOMPARE(fieldText(e, F::Roughness), mainRoughness);
            QCOMPARE(fieldText(e, F::SideSlope), s("2.00"));
            QCOMPARE(material->toolTip(), s("梯形明沟"));
            // The buttons sit below the group, the group below the last field.
            const QWidget* group = e->findChild<QWidget*>("GroupBox1");
            QCOMPARE(group->height(), rows.back().second + e->control(F::ExtraFlow)->height() + 8);
            QCOMPARE(confirm->y(), group->geometry().bottom() + 1 + 6);
            QCOMPARE(e->height(), group->geometry().bottom() + 1 + 41);

            pick(material, s("矩形明沟"));
            QCOMPARE(orderOf(rowsBelowMaterial(e)), (std::vector<F>{F::Width, F::Roughness, F::Slope, F::ExtraFlow}));
            pick(material, mainMaterial);

            // A letter typed into the length is dropped.
            typeInto(e->control(F::Length), "12a3");
            QCOMPARE(fieldText(e, F::Length), s("123"));

            // An empty length: balloon at the field, nothing written.
            typeInto(e->control(F::Length), "");
            QTest::mouseClick(confirm, Qt::LeftButton);
            QCOMPARE(e->balloonHint()->text(), s("出错：[管段长度]数值有误，请检查！"));
            QVERIFY(e->balloonHint()->isVisible());
            QCOMPARE(e->balloonHint()->anchor(), e->control(F::Length));
            QCOMPARE(e->balloonHint()->timeoutMs(), 5000);
            QCOMPARE(e->focusWidget(), e->control(F::Length));
            QVERIFY(panel->table().isEmpty());

            // A return period that is no number (the point passes the key filter) is refused too.
            typeInto(e->control(F::Length), "40");
            typeInto(e->control(F::ReturnPeriod), ".");
            QTest::mouseClick(confirm, Qt::LeftButton);
            QCOMPARE(e->balloonHint()->text(), s("出错：[重现期]数值有误，请检查！"));
            QCOMPARE(e->focusWidget(), e->control(F::ReturnPeriod));
            QVERIFY(panel->table().isEmpty());
            // The fields checked before it were rewritten in general number text.
            QCOMPARE(fieldText(e, F::Slope), s("4.5"));

            // Two confirmations, two rows.
            typeInto(e->control(F::ReturnPeriod), "2");
            typeInto(e->control(F::Area), "2500");
            QTest::mouseClick(confirm, Qt::LeftButton);
            QVERIFY(!e->balloonHint()->isVisible());
            typeInto(e->control(F::Length), "55.5");
            typeInto(e->control(F::ExtraFlow), "1.5");
            QTest::mouseClick(confirm, Qt::LeftButton);
            QVERIFY(e->isVisible());  // stays open for the next segment
            QTest::mouseClick(e->findChild<QPushButton*>("btn_Close"), Qt::LeftButton);
        });
        QTest::mouseClick(toolbarButton(*w, 1), Qt::LeftButton);
        QVERIFY(ran);
        QVERIFY(!panel->editor());  // an add-mode editor goes when it closes

        QCOMPARE(shownColumn(panel, 0), (QStringList{"1-2", "2-3"}));
        QCOMPARE(shownColumn(panel, 1), (QStringList{s(FormatFixed(2, 40).c_str()), s(FormatFixed(2, 55.5).c_str())}));
        const QString area = s(FormatFixed(4, 2500.0 / 10000).c_str());
        QCOMPARE(shownColumn(panel, 2), (QStringList{area, area}));
        QCOMPARE(shownColumn(panel, 4), (QStringList{"2.0", "2.0"}));
        QCOMPARE(shownColumn(panel, 11), (QStringList{"0.00", "1.50"}));
        QCOMPARE(shownColumn(panel, 13), (QStringList{mainMaterial, mainMaterial}));
        QCOMPARE(shownColumn(panel, 16), (QStringList{"4.5", "4.5"}));
        QCOMPARE(shownColumn(panel, 14), (QStringList{"", ""}));
    }

    // Modify mode on a trapezoidal channel row: its rows in order, filled from the row (the
    // area 0.1000 ha as 1000 m2), an effective depth that is no number refused, a valid one
    // written; the editor is modeless and closes when the main window becomes active.
    void modifyModeOnAChannelRow() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        addSegments(*w, {{"20", "500", s("塑料管"), "", "", "6"},
                         {"35", "1000", s("梯形明沟"), "0.6", "1.50", "2.5"}});
        QCOMPARE(shown(panel, 2, 2), s("0.1000"));
        // Each number of the material text in general number text (1.50 -> 1.5).
        const QString roughness = w->findChild<QLineEdit*>("EditGouCuCaoXiShu")->text();
        QCOMPARE(shown(panel, 13, 2),
                 s("梯形明沟 n=") + s(pluvora::text::FormatGeneral(num(roughness)).c_str()) + s(" m=1.5"));

        QCOMPARE(panel->table().dataRowCount(), 2);
        QTableView* grid = panel->grid();
        // A double click as the view receives it: press and release, then the second press
        // arriving as the double click.
        const QPoint cell = grid->visualRect(grid->model()->index(1, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        TFormAddDetailData* e = panel->editor();
        QVERIFY(e);
        QVERIFY(e->isVisible());
        QVERIFY(!e->isModal());
        QCOMPARE(e->windowTitle(), s("修改数据"));
        QCOMPARE(e->findChild<QPushButton*>("btn_Add")->text(), s("修改"));
        const auto rows = rowsBelowMaterial(e);
        QCOMPARE(orderOf(rows),
                 (std::vector<F>{F::Depth, F::Width, F::SideSlope, F::Roughness, F::Slope, F::ExtraFlow}));
        QVERIFY(atPitch(e, rows));
        QCOMPARE(e->label(F::Slope)->text(), s("明沟坡度"));
        QCOMPARE(fieldText(e, F::Length), s("35.00"));
        QCOMPARE(fieldText(e, F::Area), s("1000"));
        QCOMPARE(e->findChild<QComboBox*>("cbb_WaterAreaUnit")->currentText(), s("m2"));
        QCOMPARE(e->findChild<QComboBox*>("cbb_Pipe")->currentText(), s("梯形明沟"));
        QCOMPARE(fieldText(e, F::Width), s("0.6"));
        QCOMPARE(fieldText(e, F::SideSlope), s("1.5"));
        QCOMPARE(fieldText(e, F::Slope), s("2.5"));
        QCOMPARE(fieldText(e, F::Depth), s(""));  // never calculated: no depth yet

        // A negative slope is refused at its field; the table stays as it is.
        const QStringList unchanged = shownColumn(panel, 16);
        typeInto(e->control(F::Slope), "-2");
        QTest::mouseClick(e->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);
        QCOMPARE(e->balloonHint()->text(), s("出错：[管段坡度]应大于0，请检查！"));
        QCOMPARE(shownColumn(panel, 16), unchanged);
        typeInto(e->control(F::Slope), "2.5");

        // The row was never calculated: it is modified without typing a depth, and keeps none.
        typeInto(e->control(F::Length), "34");
        QTest::mouseClick(e->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);
        QCOMPARE(shown(panel, 1, 2), s("34.00"));
        QCOMPARE(shown(panel, 15, 2), s(""));

        // An effective depth that is no number leaves the table as it is.
        const QStringList before = shownColumn(panel, 1);
        typeInto(e->control(F::Length), "36");
        typeInto(e->control(F::Depth), "0,3");
        QTest::mouseClick(e->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);
        QCOMPARE(e->balloonHint()->text(), s("出错：[有效水深]数值有误，请检查！"));
        QCOMPARE(shownColumn(panel, 1), before);

        typeInto(e->control(F::Depth), "0.30");
        QTest::mouseClick(e->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);
        QCOMPARE(shown(panel, 1, 2), s("36.00"));
        QCOMPARE(shown(panel, 15, 2), s("0.6×0.3"));
        QCOMPARE(shown(panel, 1, 1), s("20.00"));  // the other row is untouched
        QCOMPARE(panel->table().dataRowCount(), 2);

        // Activating the main window closes the editor.
        w->activateWindow();
        QTRY_VERIFY(!e->isVisible());
    }

    // Insert mode before row 2 of three: modeless, the diameter row shown and its choice
    // written; the former rows 2 and 3 follow intact.
    void insertModeTakesTheChosenDiameter() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        const QString material = s("塑料管");
        addSegments(*w, {{"10", "1000", material, "", "", ""}, {"20", "1000", material, "", "", ""},
                         {"30", "1000", material, "", "", ""}});
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        clickRow(panel, 2);
        QTest::keyClick(panel->grid(), Qt::Key_Insert, Qt::ControlModifier);
        TFormAddDetailData* e = panel->editor();
        QVERIFY(e);
        QVERIFY(!e->isModal());
        QCOMPARE(e->windowTitle(), s("插入数据"));
        QCOMPARE(e->findChild<QPushButton*>("btn_Add")->text(), s("插入"));
        pick(e->findChild<QComboBox*>("cbb_Pipe"), material);
        QCOMPARE(orderOf(rowsBelowMaterial(e)), (std::vector<F>{F::Diameter, F::Slope, F::ExtraFlow}));
        // Its lower edge at the grid's upper edge.
        QCOMPARE(e->frameGeometry().bottom() + 1, panel->grid()->mapToGlobal(QPoint(0, 0)).y());

        const MaterialRecord record = w->session()->catalogue().ReadMaterialRecord(u(material));
        auto* diameter = e->findChild<QComboBox*>("cbb_Diameter");
        QCOMPARE(diameter->count(), static_cast<int>(record.nominalDiameters.size()));
        QCOMPARE(diameter->currentIndex(), 0);
        pick(diameter, diameter->itemText(2));
        typeInto(e->control(F::Length), "77");
        QTest::mouseClick(e->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);

        QCOMPARE(shownColumn(panel, 0), (QStringList{"1-2", "2-3", "3-4", "4-5"}));
        QCOMPARE(shownColumn(panel, 1), (QStringList{"10.00", "77.00", "20.00", "30.00"}));
        QCOMPARE(shown(panel, 14, 2), s((record.prefix + pluvora::text::FormatGeneral(record.nominalDiameters[2])).c_str()));
        // "按内径计算" is on: the inner diameter the catalogue lists for that size.
        QCOMPARE(num(shown(panel, 15, 2)), record.innerDiameters[2]);
        QCOMPARE(shownColumn(panel, 14).mid(2), (QStringList{"", ""}));
    }

    // The node fields follow the numbering while the table is a chain (add mode shows the
    // next segment's after each confirmation); a modified 终点 joins row 1 to node 3, the
    // table becomes a tree with its node columns, and 初算 passes the areas of both
    // branches into the junction as the core's pass does on the same typed table.
    void editedNodesMakeATree() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        QStringList opened;
        whenModal<TFormAddDetailData>([&](TFormAddDetailData* e) {
            for (const PipeTyped& seg : kThreePipes) {
                opened << nodeText(e, N::Upstream) + ">" + nodeText(e, N::Downstream);
                fillPipe(e, seg);
                QTest::mouseClick(e->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);
            }
            QTest::mouseClick(e->findChild<QPushButton*>("btn_Close"), Qt::LeftButton);
        });
        QTest::mouseClick(toolbarButton(*w, 1), Qt::LeftButton);
        QCOMPARE(opened, (QStringList{"1>2", "2>3", "3>4"}));
        // Confirming today's numbering keeps the chain: its 20 columns only.
        QCOMPARE(shownColumn(panel, 0), (QStringList{"1-2", "2-3", "3-4"}));
        QCOMPARE(panel->grid()->model()->columnCount(), 20);

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        TFormAddDetailData* e = modifyRow(panel, 1);
        QVERIFY(e);
        QCOMPARE(nodeText(e, N::Upstream), s("1"));
        QCOMPARE(nodeText(e, N::Downstream), s("2"));
        QCOMPARE(e->nodeEdit(N::UpstreamGround)->toolTip(), s("起点检查井处的地面标高"));
        typeInto(e->nodeEdit(N::Downstream), "3");
        QTest::mouseClick(e->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);

        QCOMPARE(shownColumn(panel, 0), (QStringList{"1-3", "2-3", "3-4"}));
        const QAbstractItemModel* m = panel->grid()->model();
        QCOMPARE(m->columnCount(), 28);
        QStringList headers;
        for (int c = 20; c < 26; ++c) headers << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"起点", "终点", "起点地面标高m", "终点地面标高m", "起点管内底标高m",
                                       "终点管内底标高m"}));
        QCOMPARE(shownColumn(panel, 20), (QStringList{"1", "2", "3"}));
        QCOMPARE(shownColumn(panel, 21), (QStringList{"3", "3", "4"}));
        // The node columns are as wide as their headers, as the others.
        const QFontMetrics metrics(panel->grid()->horizontalHeader()->font());
        QCOMPARE(panel->grid()->columnWidth(22), metrics.horizontalAdvance(s("起点地面标高m")) + 10);

        ModalDriver modal;
        w->activateWindow();
        QTest::mouseClick(toolbarButton(*w, 4), Qt::LeftButton);
        QVERIFY2(modal.boxes.empty(), modal.boxes.empty() ? "" : qPrintable(modal.boxes[0].text));

        // By hand: both heads pass nothing on; the junction's passed area is both branches'.
        QCOMPARE(shownColumn(panel, 3), (QStringList{"0.0000", "0.0000", s(FormatFixed(4, (2000 + 3000) / 10000.0).c_str())}));
        // Its concentration time is the later arrival of the two branches, as shown.
        const double arrival = std::max(num(shown(panel, 5, 1)) + num(shown(panel, 6, 1)),
                                        num(shown(panel, 5, 2)) + num(shown(panel, 6, 2)));
        QCOMPARE(shown(panel, 5, 3), s(FormatFixed(3, arrival).c_str()));

        // The core's pass on the same typed segments with the same node edit.
        pluvora::network::SegmentTable expected;
        for (const PipeTyped& seg : kThreePipes)
            expected.writeSegmentRow(pluvora::network::SegmentEditMode::Add, pipeInput(seg, w->session()->calcByInner));
        expected.setSegmentNodes(1, "1", "3");
        corePass(r->databaseFile, *w, expected, false);
        for (int row = 1; row <= 3; ++row)
            for (int c = 0; c < 20; ++c)
                QCOMPARE(shown(panel, c, row), QString::fromStdString(expected.cell(c, row)));
        QCOMPARE(w->findChild<QLineEdit*>("edt_TotalAreaNum")->text(), QString::fromStdString(expected.totalAreaNum));
    }

    // Node fields the editor refuses with a balloon, and networks the table refuses with the
    // core's message naming the segment ("错误"); either way the table stays as it was.
    void badNodesAndBadNetworksRefused() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        addPipes(*w, kThreePipes);
        QCOMPARE(panel->table().dataRowCount(), 3);

        struct BalloonCase {
            NodesTyped nodes;
            N field;
            const char* balloon;
        };
        const BalloonCase balloons[] = {
            {{"", "2", "", ""}, N::Upstream, "出错：[起点]不能为空！"},
            {{"1", " ", "", ""}, N::Downstream, "出错：[终点]不能为空！"},
            {{"2", "2", "", ""}, N::Downstream, "出错：[终点]不能与起点相同！"},
            {{"1", "2", "1,5", ""}, N::UpstreamGround, "出错：[起点地面标高]数值有误，请检查！"},
            {{"1", "2", "", "abc"}, N::DownstreamGround, "出错：[终点地面标高]数值有误，请检查！"},
        };
        const QStringList before = gridTexts(panel);
        for (const BalloonCase& c : balloons) {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            TFormAddDetailData* e = modifyRow(panel, 1);
            QVERIFY(e);
            fillNodes(e, c.nodes);
            QTest::mouseClick(e->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);
            QCOMPARE(e->balloonHint()->text(), s(c.balloon));
            QCOMPARE(e->balloonHint()->anchor(), e->nodeEdit(c.field));
            QCOMPARE(gridTexts(panel), before);
            e->close();
        }

        // A cycle and a bifurcation: the message of the core's check on the table as it
        // would be, as a balloon at 终点 (no message box); the editor stays open with what was
        // typed, the grid unchanged (still the chain's 20 columns).
        struct NetworkCase {
            int row;
            NodesTyped nodes;
            std::vector<std::pair<std::string, std::string>> would;
        };
        const NetworkCase networks[] = {
            {3, {"3", "1", "", ""}, {{"1", "2"}, {"2", "3"}, {"3", "1"}}},
            {1, {"2", "5", "", ""}, {{"2", "5"}, {"2", "3"}, {"3", "4"}}},
        };
        for (const NetworkCase& c : networks) {
            const QString message = networkMessage(c.would);
            QVERIFY(!message.isEmpty());
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            TFormAddDetailData* e = modifyRow(panel, c.row);
            QVERIFY(e);
            fillNodes(e, c.nodes);
            typeInto(e->control(F::Length), "77");  // typed, not yet in the table
            ModalDriver modal;
            QTest::mouseClick(e->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);
            QTest::qWait(50);
            QVERIFY2(modal.boxes.empty(), modal.boxes.empty() ? "" : qPrintable(modal.boxes[0].text));
            QCOMPARE(e->balloonHint()->text(), s("出错：") + message);
            QCOMPARE(e->balloonHint()->anchor(), e->nodeEdit(N::Downstream));
            QVERIFY(e->isVisible());
            QCOMPARE(panel->editor(), e);
            QCOMPARE(nodeText(e, N::Upstream), c.nodes.up);
            QCOMPARE(nodeText(e, N::Downstream), c.nodes.down);
            QCOMPARE(fieldText(e, F::Length), s("77"));
            QCOMPARE(gridTexts(panel), before);
            QCOMPARE(panel->grid()->model()->columnCount(), 20);
            e->close();
        }
        QVERIFY(networkMessage(networks[0].would).contains(s("环路")));
        QVERIFY(networkMessage(networks[1].would).contains(s("分叉")));
    }
};

QTEST_MAIN(SegmentEditorTest)
#include "test_segmenteditor.moc"
