// The detailed mode of the main window driven offscreen with real keys and clicks: the
// toolbar and grid, the row commands with their questions, the full-window table (F11),
// and a whole run - segments typed in, 初算, save, clear, load, 复算, export - whose saved
// files equal those of `pluvora-cli detail` on the same data and whose workbook reads back.
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "DetailDriver.h"
#include "UiFixture.h"
#include "calc/CalcSession.h"
#include "calc/DesignChecks.h"
#include "ui/SegmentGridModel.h"
#include "text/Number.h"
#include "ui/UnitDetailCalc.h"

using namespace detaildriver;
using pluvora::network::SegmentCommand;
using pluvora::text::FormatFixed;

namespace {

// Runs pluvora-cli; its printed table is not needed.
int runCli(const QStringList& arguments) {
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.start(QString(PLUVORA_BINARY_DIR) + "/pluvora-cli", arguments);
    if (!cli.waitForFinished(60000)) return -1;
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

double num(const QString& t) { return pluvora::text::textToFloat(t.toStdString()); }

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString fixed(int decimals, double value) { return s(FormatFixed(decimals, value).c_str()); }

// Clicks an item of the grid's pop-up menu.
void clickMenuItem(DetailPanel* panel, SegmentCommand command) {
    QTableView* grid = panel->grid();
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    auto* menu = panel->findChild<QMenu*>("PopupMenu_StringGrid");
    QTRY_VERIFY(menu->isVisible());
    QAction* item = panel->menuItem(command);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// A shortcut key pressed in the grid of the active main window.
void shortcut(TFormStormCalc& w, DetailPanel* panel, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    panel->grid()->setFocus();
    QTest::keyClick(panel->grid(), key, modifiers);
}

}  // namespace

class DetailCalcTest : public QObject {
    Q_OBJECT
private:
    uitest::FixtureDatabase db_;

    std::unique_ptr<uitest::WindowRig> rig() { return db_.rig(); }

    // The window in the detailed mode with three pipe segments of 10, 20 and 30 m.
    std::unique_ptr<TFormStormCalc> threeSegments(uitest::WindowRig& r, DetailPanel*& panel) {
        auto w = uitest::startWindow(r.paths());
        panel = detailMode(*w);
        addSegments(*w, {{"10", "100", s("塑料管"), "", "", ""},
                         {"20", "200", s("塑料管"), "", "", ""},
                         {"30", "300", s("塑料管"), "", "", ""}});
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
        return w;
    }

private slots:
    void initTestCase() {
        db_.build();
    }

    // The toolbar spans the panel, the columns are as wide as their headers, the totals
    // start at 0.00, and the pop-up menu lists its commands with their shortcuts.
    void panelToolbarGridAndMenu() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        QVERIFY(panel->isVisible());
        const QStringList captions{"输入数据", "保存数据", "载入数据", "初  算", "复  算", "输出结果"};
        const QStringList hints{"输入原始数据", "保存数据", "载入保存的数据", "锁定坡度自动计算", "锁定管径、坡度自动计算",
                                "输入计算书到excel表格"};
        const int tags[] = {1, 2, 3, 4, 6, 5};
        const int width = (panel->width() - 20) / 6;
        for (int i = 0; i < 6; ++i) {
            QPushButton* b = toolbarButton(*w, tags[i]);
            QCOMPARE(b->text(), captions[i]);
            QCOMPARE(b->toolTip(), hints[i]);
            QCOMPARE(b->width(), width);
            if (i > 0) QCOMPARE(b->x(), toolbarButton(*w, tags[i - 1])->geometry().right() + 1 + 4);
        }

        QTableView* grid = panel->grid();
        QCOMPARE(grid->objectName(), s("SG_DetailCalc"));
        const QFontMetrics metrics(grid->horizontalHeader()->font());
        QCOMPARE(grid->verticalHeader()->width(), metrics.horizontalAdvance(s("管段编号")) + 10);
        for (int c = 1; c < 20; ++c) {
            const QString header = grid->model()->headerData(c, Qt::Horizontal).toString();
            QCOMPARE(grid->columnWidth(c), c == 13 ? 120 : metrics.horizontalAdvance(header) + 10);
        }
        QCOMPARE(grid->model()->headerData(14, Qt::Horizontal).toString(), s("管径|沟底宽(m)"));
        QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 22);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(w->findChild<QLineEdit*>("edt_TotalPipeLength")->text(), s("0.00"));
        QCOMPARE(w->findChild<QLineEdit*>("edt_TotalAreaNum")->text(), s("0.00"));
        QVERIFY(w->findChild<QLineEdit*>("edt_TotalAreaNum")->isReadOnly());

        QStringList items;
        for (QAction* a : panel->findChild<QMenu*>("PopupMenu_StringGrid")->actions())
            items << (a->isSeparator() ? s("-") : a->text() + "|" + a->shortcut().toString(QKeySequence::PortableText));
        QCOMPARE(items, (QStringList{"添加 ...|", "修改 ...|", "插入一行|Ctrl+Ins", "删除一行|Ctrl+Del", "-", "向上移动|Ctrl+U",
                                     "向下移动|Ctrl+D", "-", "清空所有数据|", "-", "最大化计算区|F11", "-",
                                     "纵断面图|", "模型校核|"}));

        // The panel keeps its content through a change of mode and back.
        QTest::mouseClick(w->findChild<QRadioButton*>("RadioButton1"), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        detailMode(*w);
        QVERIFY(panel->isVisible());
    }

    // The invert settings come back at the next start as they were typed; a file without
    // them leaves the default cover (0.7) and no depth limit.
    void invertSettingsKeptBetweenStarts() {
        auto r = rig();
        {
            auto w = uitest::startWindow(r->paths());
            DetailPanel* panel = detailMode(*w);
            QCOMPARE(panel->findChild<QLineEdit*>("edt_MinCover")->text(), s("0.7"));
            QCOMPARE(panel->findChild<QLineEdit*>("edt_MaxDepth")->text(), QString());
            typeInto(panel->findChild<QLineEdit*>("edt_MinCover"), s("0.95"));
            typeInto(panel->findChild<QLineEdit*>("edt_MaxDepth"), s("4.5"));
            w->close();
        }
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        QCOMPARE(panel->findChild<QLineEdit*>("edt_MinCover")->text(), s("0.95"));
        QCOMPARE(panel->findChild<QLineEdit*>("edt_MaxDepth")->text(), s("4.5"));
    }

    // 规范校核 ticked: 初算 marks the velocity cell of the segment below the minimum and of
    // the one above the non-metal maximum (background and the failed check as tooltip), the
    // passing segment and every other cell unmarked, the texts those of the run without;
    // unticked, the next 初算 leaves no mark.
    void designChecksMarkFailingSegments() {
        using pluvora::calc::DesignCheckKind;
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        // 钢筋混凝土管 (non-metal): a small area at 0.3‰, a large one at 200‰, one at 5‰.
        addPipes(*w, {{"100", "500", "0.3", {}}, {"50", "20000", "200", {}}, {"80", "3000", "5", {}}});
        QCOMPARE(panel->table().dataRowCount(), 3);
        auto* checks = w->findChild<QCheckBox*>("chk_DesignChecks");
        QVERIFY(checks && !checks->isChecked());
        const QAbstractItemModel* m = panel->grid()->model();
        auto marked = [m](int row, int col) {
            const QVariant v = col == 0 ? m->headerData(row - 1, Qt::Vertical, Qt::BackgroundRole)
                                        : m->data(m->index(row - 1, col), Qt::BackgroundRole);
            return v.isValid() && v.value<QBrush>().color() == SegmentGridModel::failedCheckColor();
        };
        auto tip = [m](int row, int col) { return m->data(m->index(row - 1, col), Qt::ToolTipRole).toString(); };
        auto markedCells = [&] {
            QStringList out;
            for (int row = 1; row <= m->rowCount(); ++row)
                for (int c = 0; c < 20; ++c)
                    if (marked(row, c) || (c > 0 && !tip(row, c).isEmpty()) ||
                        (c == 0 && m->headerData(row - 1, Qt::Vertical, Qt::ToolTipRole).isValid()))
                        out << QString("%1:%2").arg(row).arg(c);
            return out;
        };
        auto gridTexts = [m] {
            QStringList out;
            for (int row = 1; row <= m->rowCount(); ++row) {
                out << m->headerData(row - 1, Qt::Vertical).toString();
                for (int c = 1; c < 20; ++c) out << m->data(m->index(row - 1, c)).toString();
            }
            return out;
        };

        ModalDriver modal;
        w->activateWindow();
        QTest::mouseClick(toolbarButton(*w, 4), Qt::LeftButton);
        QVERIFY(markedCells().isEmpty());
        const QStringList without = gridTexts();

        QTest::mouseClick(checks, Qt::LeftButton);
        QVERIFY(checks->isChecked());
        QTest::mouseClick(toolbarButton(*w, 4), Qt::LeftButton);
        QVERIFY2(modal.boxes.empty(), modal.boxes.empty() ? "" : qPrintable(modal.boxes[0].text));
        QCOMPARE(gridTexts(), without);

        // The velocities as shown, against the limits of the table of limits.
        const double minimum = pluvora::calc::designLimit(DesignCheckKind::PipeMinVelocity).limit;
        const double maximum = pluvora::calc::designLimit(DesignCheckKind::NonMetalPipeMaxVelocity).limit;
        const double v1 = num(shown(panel, 17, 1)), v2 = num(shown(panel, 17, 2)), v3 = num(shown(panel, 17, 3));
        QVERIFY2(v1 < minimum && v2 > maximum && v3 >= minimum && v3 <= maximum,
                 qPrintable(QString("%1 %2 %3").arg(v1).arg(v2).arg(v3)));
        QCOMPARE(markedCells(), (QStringList{"1:17", "2:17"}));
        QCOMPARE(tip(1, 17), s("雨水管道满流流速") + shown(panel, 17, 1) + s("m/s，应≥0.75m/s（GB 50014-2021 第5.2.7条第2款）"));
        QCOMPARE(tip(2, 17), s("非金属管道流速") + shown(panel, 17, 2) + s("m/s，应≤5m/s（GB 50014-2021 第5.2.5条第2款）"));

        // On the selected row a marked cell stays marked (red selection); its neighbour shows
        // the plain selection colour.
        clickRow(panel, 1);
        QTableView* grid = panel->grid();
        grid->scrollTo(grid->model()->index(0, 17));
        const QImage picture = grid->viewport()->grab().toImage();
        auto colourAt = [&](int col) {
            const QRect cell = grid->visualRect(grid->model()->index(0, col));
            if (!picture.rect().contains(cell.topLeft() + QPoint(2, 2))) return QColor();
            return picture.pixelColor(cell.left() + 2, cell.top() + 2);
        };
        QCOMPARE(colourAt(17), MarkedCellDelegate::selectedMarkColor());
        QCOMPARE(colourAt(16), grid->palette().color(QPalette::Active, QPalette::Highlight));

        // Off again: the marks go at once, values unchanged; on again, they come back
        // without a new pass; off and 初算 marks nothing.
        QTest::mouseClick(checks, Qt::LeftButton);
        QVERIFY(!checks->isChecked());
        QVERIFY(markedCells().isEmpty());
        QCOMPARE(gridTexts(), without);
        QTest::mouseClick(checks, Qt::LeftButton);
        QCOMPARE(markedCells(), (QStringList{"1:17", "2:17"}));
        QTest::mouseClick(checks, Qt::LeftButton);
        QTest::mouseClick(toolbarButton(*w, 4), Qt::LeftButton);
        QVERIFY(markedCells().isEmpty());
        QCOMPARE(gridTexts(), without);
    }

    // The grid marks the failed checks of every row, the last one too, each in its column:
    // velocities in 17, a capacity below the design flow in 18 (排水能力). Design flow 100.00
    // L/s in every row; 塑料管 (non-metal).
    //   row 1: 1.00 m/s, 120.000 L/s  passes
    //   row 2: 1.00 m/s,  84.433 L/s  capacity below the flow: 2:18
    //   row 3: 0.50 m/s,  99.994 L/s  below 0.75 m/s and below the flow: 3:17, 3:18
    void gridMarksTheFailedChecksOfEveryRow() {
        using namespace pluvora::network;
        SegmentTable t;
        t.setRowCount(4);
        const char* rows[][2] = {{"1.00", "120.000"}, {"1.00", "84.433"}, {"0.50", "99.994"}};
        for (int r = 1; r <= 3; ++r) {
            t.setCell(kColNumber, r, std::to_string(r) + "-" + std::to_string(r + 1));
            t.setCell(kColMaterial, r, "塑料管");
            t.setCell(kColDesignFlow, r, "100.00");
            t.setCell(kColVelocity, r, rows[r - 1][0]);
            t.setCell(kColCapacity, r, rows[r - 1][1]);
        }
        SegmentGridModel model(t, nullptr);
        model.setDesignChecks(true);
        QStringList marked;
        for (int row = 0; row < model.rowCount(); ++row)
            for (int c = 1; c < kSegmentColumns; ++c)
                if (model.data(model.index(row, c), Qt::BackgroundRole).isValid()) marked << QString("%1:%2").arg(row + 1).arg(c);
        QCOMPARE(marked, (QStringList{"2:18", "3:17", "3:18"}));
        QCOMPARE(model.data(model.index(1, 18), Qt::ToolTipRole).toString(),
                 s("雨水管道满流排水能力84.433L/s，应≥设计流量100L/s（GB 50014-2021 第5.2.4条第2款）"));
    }

    // Delete asks first (Cancel is the default); moving stops at the ends; column 0 stays.
    void deleteAndMove() {
        auto r = rig();
        DetailPanel* panel = nullptr;
        auto w = threeSegments(*r, panel);
        QTableView* grid = panel->grid();
        ModalDriver modal;

        clickRow(panel, 2);
        modal.answers = {QMessageBox::Cancel};
        shortcut(*w, panel, Qt::Key_Delete);
        QCOMPARE(modal.boxes.size(), std::size_t(1));
        QCOMPARE(modal.boxes[0].title, s("删除"));
        QCOMPARE(modal.boxes[0].text, s("确定要删除管段“2-3”吗？"));
        QCOMPARE(modal.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(modal.boxes[0].defaultButton, QMessageBox::Cancel);
        QCOMPARE(shownColumn(panel, 1), (QStringList{"10.00", "20.00", "30.00"}));

        // Deleting row 2 of three moves the whole former row 3 up.
        const QStringList row3 = [&] {
            QStringList cells;
            for (int c = 1; c < 20; ++c) cells << shown(panel, c, 3);
            return cells;
        }();
        shortcut(*w, panel, Qt::Key_Delete);
        QCOMPARE(shownColumn(panel, 0), (QStringList{"1-2", "2-3"}));
        QStringList row2;
        for (int c = 1; c < 20; ++c) row2 << shown(panel, c, 2);
        QCOMPARE(row2, row3);

        // Moving the first row up and the last row down changes nothing.
        clickRow(panel, 1);
        shortcut(*w, panel, Qt::Key_U);
        QCOMPARE(shownColumn(panel, 1), (QStringList{"10.00", "30.00"}));
        QCOMPARE(panel->currentRow(), 1);
        clickRow(panel, 2);
        shortcut(*w, panel, Qt::Key_D);
        QCOMPARE(shownColumn(panel, 1), (QStringList{"10.00", "30.00"}));
        QCOMPARE(panel->currentRow(), 2);
        // Up from row 2 swaps and the selection follows; the numbers stay.
        shortcut(*w, panel, Qt::Key_U);
        QCOMPARE(shownColumn(panel, 1), (QStringList{"30.00", "10.00"}));
        QCOMPARE(shownColumn(panel, 0), (QStringList{"1-2", "2-3"}));
        QCOMPARE(panel->currentRow(), 1);
        shortcut(*w, panel, Qt::Key_D);
        QCOMPARE(shownColumn(panel, 1), (QStringList{"10.00", "30.00"}));
        QCOMPARE(panel->currentRow(), 2);

        // Deleting down to the last segment leaves the empty table.
        shortcut(*w, panel, Qt::Key_Delete);
        clickRow(panel, 1);
        shortcut(*w, panel, Qt::Key_Delete);
        QCOMPARE(modal.boxes.back().text, s("确定要删除管段“1-2”吗？"));
        QVERIFY(panel->table().isEmpty());
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(shown(panel, 0, 1), s(""));
        // On the empty table "删除一行" asks nothing.
        const std::size_t asked = modal.boxes.size();
        shortcut(*w, panel, Qt::Key_Delete);
        QCOMPARE(modal.boxes.size(), asked);
    }

    // 初算 writes the totals; clearing asks, then empties the table and resets the totals.
    void clearWithTotals() {
        auto r = rig();
        DetailPanel* panel = nullptr;
        auto w = threeSegments(*r, panel);
        ModalDriver modal;
        QTest::mouseClick(toolbarButton(*w, 4), Qt::LeftButton);
        QVERIFY2(modal.boxes.empty(), modal.boxes.empty() ? "" : qPrintable(modal.boxes[0].text));
        auto* length = w->findChild<QLineEdit*>("edt_TotalPipeLength");
        auto* area = w->findChild<QLineEdit*>("edt_TotalAreaNum");
        QCOMPARE(length->text(), fixed(2, 10 + 20 + 30));
        QCOMPARE(area->text(), fixed(4, (100 + 200 + 300) / 10000.0));
        // Column 5 of a row is column 5 plus column 6 of the row above, as written.
        QCOMPARE(shown(panel, 5, 2), fixed(3, num(shown(panel, 5, 1)) + num(shown(panel, 6, 1))));

        modal.answers = {QMessageBox::Cancel};
        clickMenuItem(panel, SegmentCommand::ClearAll);
        QTRY_COMPARE(modal.boxes.size(), std::size_t(1));
        QCOMPARE(modal.boxes[0].title, s("确认"));
        QCOMPARE(modal.boxes[0].text, s("确定要清空所有的数据吗？"));
        QCOMPARE(modal.boxes[0].defaultButton, QMessageBox::Cancel);
        QCOMPARE(panel->table().dataRowCount(), 3);

        clickMenuItem(panel, SegmentCommand::ClearAll);
        QTRY_COMPARE(modal.boxes.size(), std::size_t(2));
        QVERIFY(panel->table().isEmpty());
        QCOMPARE(panel->grid()->model()->rowCount(), 1);
        QCOMPARE(length->text(), s("0.00"));
        QCOMPARE(area->text(), s("0.0000"));
        QCOMPARE(panel->grid()->model()->headerData(1, Qt::Horizontal).toString(), s("管段长度m"));

        // "插入一行" on the empty table opens the editor in add mode.
        bool added = false;
        whenModal<TFormAddDetailData>([&](TFormAddDetailData* e) {
            added = e->windowTitle() == s("添加数据");
            e->close();
        });
        clickMenuItem(panel, SegmentCommand::Insert);
        QTRY_VERIFY(added);
    }

    // Closing the main window with a segment table changed since its last save or load
    // asks 保存/不保存/取消: 取消 and a cancelled save dialog keep the window open with the
    // table; 保存 writes the file and closes. A table just saved, just loaded or never
    // filled closes without a question; 不保存 closes and writes nothing. A change of mode
    // keeps the table.
    void closingAsksBeforeDroppingChangedSegments() {
        QTemporaryDir work;
        const QString file = work.filePath("kept.txt");
        {
            auto r = rig();
            DetailPanel* panel = nullptr;
            auto w = threeSegments(*r, panel);
            QTest::mouseClick(w->findChild<QRadioButton*>("RadioButton1"), Qt::LeftButton);
            detailMode(*w);
            QCOMPARE(panel->table().dataRowCount(), 3);

            ModalDriver modal;
            modal.answers = {QMessageBox::Cancel};
            QVERIFY(!w->close());
            QCOMPARE(modal.boxes.size(), std::size_t(1));
            QCOMPARE(modal.boxes[0].title, s("退出"));
            QCOMPARE(modal.boxes[0].text, s("室外详算的管段数据自上次保存或载入后已修改，退出前保存吗？"));
            QCOMPARE(modal.boxes[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            QVERIFY(w->isVisible());
            QCOMPARE(panel->table().dataRowCount(), 3);

            modal.answers = {QMessageBox::Save};  // the file dialog is cancelled (no name queued)
            QVERIFY(!w->close());
            QCOMPARE(modal.dialogs.size(), std::size_t(1));
            QCOMPARE(modal.dialogs[0].name, s("SaveDialog"));
            QVERIFY(w->isVisible());

            modal.answers = {QMessageBox::Save};
            modal.files = {file};
            QVERIFY(w->close());
            QCOMPARE(modal.boxes.size(), std::size_t(3));
            QVERIFY(QFileInfo::exists(file));
        }
        {
            // Loaded, changed by 初算, 不保存: closed, the file unchanged.
            auto r = rig();
            auto w = uitest::startWindow(r->paths());
            DetailPanel* panel = detailMode(*w);
            ModalDriver modal;
            modal.files = {file};
            QTest::mouseClick(toolbarButton(*w, 3), Qt::LeftButton);
            QCOMPARE(panel->table().dataRowCount(), 3);
            const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
            QTest::mouseClick(toolbarButton(*w, 4), Qt::LeftButton);  // 初算 changes the computed columns
            modal.answers = {QMessageBox::Discard};
            QVERIFY(w->close());
            QCOMPARE(modal.boxes.size(), std::size_t(1));
            QCOMPARE(modal.boxes[0].title, s("退出"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        for (const bool load : {true, false}) {
            // Just loaded, or never filled: no question.
            auto r = rig();
            auto w = uitest::startWindow(r->paths());
            DetailPanel* panel = detailMode(*w);
            ModalDriver modal;
            if (load) {
                modal.files = {file};
                QTest::mouseClick(toolbarButton(*w, 3), Qt::LeftButton);
                QCOMPARE(panel->table().dataRowCount(), 3);
            }
            QVERIFY(w->close());
            QVERIFY(modal.boxes.empty());
        }
    }

    // F11 moves the whole panel into the full-window table; F11 again brings it back to
    // its place in the main window.
    void f11TwiceReturnsThePanel() {
        auto r = rig();
        DetailPanel* panel = nullptr;
        auto w = threeSegments(*r, panel);
        auto* frame = w->findChild<QFrame*>("Panel_CalcDetail");
        QWidget* parent = frame->parentWidget();
        const QRect place = frame->geometry();
        QAction* mark = panel->menuItem(SegmentCommand::Maximise);
        const int expectedWidth = [&] {
            int sum = panel->grid()->verticalHeader()->width() + 4 + 10;
            for (int c = 1; c < 20; ++c) sum += panel->grid()->columnWidth(c) + 4;
            return std::min(sum, w->screen()->availableGeometry().width());
        }();

        bool inside = false;
        whenModal<TFormDetailCalc>([&](TFormDetailCalc* full) {
            inside = frame->parentWidget() == full && full->windowTitle() == s("室外详算") && mark->isChecked() &&
                     full->height() == 518 && full->width() == expectedWidth && frame->isVisible();
            // The shortcuts keep working inside: F11 again closes the window.
            QTest::keyClick(panel->grid(), Qt::Key_F11);
        });
        clickRow(panel, 2);
        QTest::keyClick(panel->grid(), Qt::Key_F11);
        QVERIFY(inside);
        QVERIFY(!w->findChild<TFormDetailCalc*>());
        QCOMPARE(frame->parentWidget(), parent);
        QCOMPARE(frame->geometry(), place);
        QVERIFY(frame->isVisible());
        QVERIFY(!mark->isChecked());
        QCOMPARE(shownColumn(panel, 1), (QStringList{"10.00", "20.00", "30.00"}));
    }

    // A whole run. The saved files equal those of pluvora-cli detail on the same data file,
    // byte for byte; the workbook opens and holds the table.
    void endToEnd() {
        QTemporaryDir work;
        // The recycle bin of this run: home and data folder inside its folder.
        const QByteArray home = qgetenv("HOME"), data = qgetenv("XDG_DATA_HOME");
        const auto restoreEnv = qScopeGuard([home, data] {
            qputenv("HOME", home);
            data.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", data);
        });
        qputenv("HOME", work.path().toUtf8());
        qputenv("XDG_DATA_HOME", work.filePath("data").toUtf8());
        QVERIFY(QDir().mkpath(work.filePath("data")));
        uitest::UrlCatcher opened;
        QDesktopServices::setUrlHandler("file", &opened, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        DetailPanel* panel = detailMode(*w);
        ModalDriver modal;

        // Saving or exporting the empty table only tells so.
        QTest::mouseClick(toolbarButton(*w, 2), Qt::LeftButton);
        QTest::mouseClick(toolbarButton(*w, 5), Qt::LeftButton);
        QCOMPARE(modal.boxes.size(), std::size_t(2));
        QCOMPARE(modal.boxes[0].title, s("提示"));
        QCOMPARE(modal.boxes[0].text, s("没有数据可以保存！"));
        QCOMPARE(modal.boxes[1].text, s("没有计算结果可以输出！"));
        QVERIFY(modal.dialogs.empty());

        addSegments(*w, {{"40", "2500", s("塑料管"), "", "", "5"},
                         {"60", "4000", s("钢筋混凝土管"), "", "", "3"},
                         {"80", "6000", s("梯形明沟"), "0.8", "1.5", "2"},
                         {"50", "3000", s("钢筋混凝土管"), "", "", "2.5"}});
        QCOMPARE(shownColumn(panel, 0), (QStringList{"1-2", "2-3", "3-4", "4-5"}));

        // A re-calculation before any sizing stops at the first pipe without a diameter.
        QTest::mouseClick(toolbarButton(*w, 6), Qt::LeftButton);
        QCOMPARE(modal.boxes.back().title, s("错误"));
        QCOMPARE(modal.boxes.back().icon, QMessageBox::Critical);
        QCOMPARE(modal.boxes.back().text, s("在管段\"1-2\"发现错误管径数据，请检查或先初算"));

        const QString raw = work.filePath("raw.txt");
        modal.files = {raw};
        QTest::mouseClick(toolbarButton(*w, 2), Qt::LeftButton);
        QCOMPARE(modal.dialogs.back().name, s("SaveDialog"));
        QCOMPARE(modal.dialogs.back().mode, QFileDialog::AcceptSave);
        QCOMPARE(modal.dialogs.back().selected.value(0), s("室外详算数据.txt"));
        QCOMPARE(modal.dialogs.back().filters, (QStringList{"文本文件 (*.txt)", "文本文件 (*)"}));
        QVERIFY(QFile::exists(raw));

        // 初算, saved under a name whose extension becomes .txt.
        QTest::mouseClick(toolbarButton(*w, 4), Qt::LeftButton);
        const std::size_t boxesAfterPass = modal.boxes.size();
        QVERIFY(!shown(panel, 14, 1).isEmpty());
        QVERIFY(shown(panel, 15, 3).contains(s("0.8×")));
        modal.files = {work.filePath("first.dat")};
        QTest::mouseClick(toolbarButton(*w, 2), Qt::LeftButton);
        QCOMPARE(modal.boxes.size(), boxesAfterPass);
        const QString first = work.filePath("first.txt");
        QVERIFY(QFile::exists(first));
        QVERIFY(!QFile::exists(work.filePath("first.dat")));
        QStringList calculated;
        for (int c = 0; c < 20; ++c) calculated << shownColumn(panel, c).join('|');

        // Clear, load: the same table; loading onto a table asks first (Cancel as default).
        modal.answers = {QMessageBox::Ok};
        clickMenuItem(panel, SegmentCommand::ClearAll);
        QTRY_VERIFY(panel->table().isEmpty());
        modal.files = {first};
        QTest::mouseClick(toolbarButton(*w, 3), Qt::LeftButton);
        QCOMPARE(modal.dialogs.back().name, s("OpenDialog"));
        // The dialog drops the two leading blanks of the second name.
        QCOMPARE(modal.dialogs.back().filters, (QStringList{"文本文件 (*.txt)", "所有文件 (*)"}));
        QStringList loaded;
        for (int c = 0; c < 20; ++c) loaded << shownColumn(panel, c).join('|');
        QCOMPARE(loaded, calculated);
        modal.answers = {QMessageBox::Cancel};
        const std::size_t dialogsBefore = modal.dialogs.size();
        QTest::mouseClick(toolbarButton(*w, 3), Qt::LeftButton);
        QCOMPARE(modal.boxes.back().title, s("询问"));
        QCOMPARE(modal.boxes.back().text, s("载入数据会使现有的数据丢失，继续吗？"));
        QCOMPARE(modal.boxes.back().icon, QMessageBox::Question);
        QCOMPARE(modal.boxes.back().defaultButton, QMessageBox::Cancel);
        QCOMPARE(modal.dialogs.size(), dialogsBefore);

        // A file that is no data file is refused; the table stays.
        QFile other(work.filePath("other.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("hello\r\n");
        other.close();
        modal.answers = {QMessageBox::Ok};
        modal.files = {other.fileName()};
        QTest::mouseClick(toolbarButton(*w, 3), Qt::LeftButton);
        QCOMPARE(modal.boxes.back().title, s("错误"));
        QCOMPARE(modal.boxes.back().text, s("该文件不是室外详细计算数据文件！！"));
        QCOMPARE(shownColumn(panel, 1).size(), 4);

        // 复算 and save.
        QTest::mouseClick(toolbarButton(*w, 6), Qt::LeftButton);
        const QString second = work.filePath("second.txt");
        modal.files = {second};
        QTest::mouseClick(toolbarButton(*w, 2), Qt::LeftButton);
        // The re-calculation after the preliminary one keeps velocities and capacities.
        QCOMPARE(shownColumn(panel, 17).join('|'), calculated[17]);
        QCOMPARE(shownColumn(panel, 18).join('|'), calculated[18]);

        // The command line on the same files gives the same bytes.
        const QStringList region{"--province", s(w->session()->province().c_str()), "--city",
                                 s(w->session()->city().c_str()), "--program-folder", w->programFolder()};
        QCOMPARE(runCli(QStringList{"detail", raw, "--out", work.filePath("cli-first.txt")} + region), 0);
        QCOMPARE(fileBytes(work.filePath("cli-first.txt")), fileBytes(first));
        QCOMPARE(runCli(QStringList{"detail", work.filePath("cli-first.txt"), "--recalc", "--out",
                                                    work.filePath("cli-second.txt")} + region),
                 0);
        QCOMPARE(fileBytes(work.filePath("cli-second.txt")), fileBytes(second));

        // Export: the default name from province and city, the workbook opened afterwards.
        const QString book = work.filePath("book.xlsx");
        modal.files = {book};
        QTest::mouseClick(toolbarButton(*w, 5), Qt::LeftButton);
        QCOMPARE(modal.dialogs.back().name, s("ExportDialog"));
        QCOMPARE(modal.dialogs.back().selected.value(0),
                 s(w->session()->province().c_str()) + "-" + s(w->session()->city().c_str()) + s(" 室外详算结果.xlsx"));
        QCOMPARE(modal.dialogs.back().filters, (QStringList{"EXCEL表格文件 (*.xlsx)", "所有文件 (*)"}));
        QCOMPARE(opened.urls.size(), 1);
        QCOMPARE(opened.urls.first().toLocalFile(), book);

        QStringList expectations{"rows=4"};
        for (int row = 1; row <= 4; ++row) {
            const QString r14 = QString::number(13 + row);
            expectations << "A" + r14 + "=" + shown(panel, 0, row) << "N" + r14 + "=" + shown(panel, 13, row)
                         << "O" + r14 + "=" + shown(panel, 14, row) << "B" + r14 + "#" + shown(panel, 1, row)
                         << "M" + r14 + "#" + shown(panel, 12, row);
        }
        QProcess check;
        // The system's Python, which has openpyxl.
        check.start(QFile::exists("/usr/bin/python3") ? s("/usr/bin/python3") : s("python3"), QStringList{QString(PLUVORA_SOURCE_DIR) + "/tests/core/network/check_workbook.py", book} +
                                   expectations);
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError()).trimmed(), s("ok"));

        // Exporting again over the workbook moves the old one into the recycle bin.
        modal.files = {book};
        QTest::mouseClick(toolbarButton(*w, 5), Qt::LeftButton);
        QCOMPARE(opened.urls.size(), 2);
        QVERIFY(QFile::exists(book));
        QVERIFY(QFile::exists(work.filePath("data/Trash/files/book.xlsx")));
    }
};

QTEST_MAIN(DetailCalcTest)
#include "test_detailcalc.moc"
