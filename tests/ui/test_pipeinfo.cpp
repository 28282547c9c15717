// The pipe parameter editor, opened from the main window's File menu, driven through its
// real controls offscreen; what it saves is read back as the calculation reads it.
#include <QAbstractItemView>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QDir>
#include <QRadioButton>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QLabel>
#include <QTest>

#include "ToolTestKit.h"
#include "UiFixture.h"
#include "calc/CalcSession.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "tools/PipeInfoEdit.h"
#include "tools/PipeTool.h"
#include "ui/UnitPipeInfo.h"

using namespace pluvora::tools;
using tooltest::BoxAnswerer;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }
std::string u(const QString& t) { return t.toStdString(); }

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// The grid's rows as the user sees them.
std::vector<PipeInfoRow> gridRows(QTableWidget* grid) {
    std::vector<PipeInfoRow> rows;
    auto cell = [grid](int r, int c) { return grid->item(r, c) ? u(grid->item(r, c)->text()) : std::string(); };
    for (int r = 0; r < grid->rowCount(); ++r) rows.push_back({cell(r, 0), cell(r, 1)});
    return rows;
}

// Clicks a cell and types into its editor.
void typeIntoCell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->setFocus();
    const QRect rect = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && grid->viewport()->isAncestorOf(editor));
    auto* line = qobject_cast<QLineEdit*>(editor);
    QVERIFY(line);
    line->selectAll();
    QTest::keyClicks(line, text);
}

// Picks a material from a drop-down's open list, as a user does with the mouse or keys.
void pickMaterial(QComboBox* box, const QString& name) {
    const int index = box->findText(name);
    QVERIFY(index >= 0);
    box->showPopup();
    QAbstractItemView* view = box->view();
    QVERIFY(view->isVisible());
    view->setCurrentIndex(view->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(box->currentText(), name);
}

// Text committed by an input method (Chinese names are typed that way).
void commitText(QWidget* target, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

QPushButton* button(QWidget* tool, const char* name) { return child<QPushButton>(tool, name); }

}  // namespace

class PipeInfoTest : public QObject {
    Q_OBJECT
    uitest::FixtureDatabase db_;

    std::unique_ptr<uitest::WindowRig> rig() { return db_.rig(); }

private slots:
    void initTestCase() {
        db_.build();
    }

    // The first opening loads the main window's material; the window then stays as it was left.
    void opensOnTheMainMaterialAndLivesOn() {
        auto r = rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());
        auto* mainPipe = w->findChild<QComboBox*>("cbb_Pipe");
        auto* tool = tooltest::openTool<TFormPipeInfo>(*w, "menu_PipeInfo");
        QVERIFY(tool);
        QCOMPARE(tool->windowTitle(), s("编辑管道参数"));
        QVERIFY(tool->isModal());
        auto* pipe = child<QComboBox>(tool, "cbb_Pipe");
        QVERIFY(pipe->isEditable());
        QCOMPARE(itemsOf(pipe), itemsOf(mainPipe));
        QCOMPARE(pipe->currentText(), mainPipe->currentText());

        const auto texts = w->session()->catalogue().readMaterialTexts(u(mainPipe->currentText()));
        const PipeInfoForm expected = pipeInfoFromTexts(texts);
        auto* grid = child<QTableWidget>(tool, "StringGrid1");
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), s("管径"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), s("计算内径(mm)"));
        QCOMPARE(grid->columnWidth(0), 104);
        QCOMPARE(grid->rowHeight(0), 19);
        QVERIFY(gridRows(grid) == expected.rows);
        QCOMPARE(child<QLineEdit>(tool, "edt_Pre")->text(), QString::fromStdString(texts.prefix));
        QCOMPARE(child<QLineEdit>(tool, "edt_HW")->text(), QString::fromStdString(texts.crudeRadio));
        QCOMPARE(child<QComboBox>(tool, "cbb_PipeType")->currentText(), QString::fromStdString(texts.pipeType));
        // The field holds Manning's n, the roughness of the full-pipe formula, and says so.
        QCOMPARE(child<QLabel>(tool, "lbl_Roughness")->text(), s("粗糙系数n："));
        for (const QLabel* label : tool->findChildren<QLabel*>()) QVERIFY(!label->text().contains(s("海澄威廉")));

        // Left with another material and a changed prefix, closed, and opened again.
        pickMaterial(pipe, s("钢管"));
        tooltest::retype(child<QLineEdit>(tool, "edt_Pre"), "X");
        tooltest::click(button(tool, "Button1"));  // 退出
        QTest::qWait(10);
        QVERIFY(!tool->isVisible());
        auto* again = tooltest::openTool<TFormPipeInfo>(*w, "menu_PipeInfo");
        QCOMPARE(again, tool);
        QCOMPARE(child<QComboBox>(again, "cbb_Pipe")->currentText(), s("钢管"));
        QCOMPARE(child<QLineEdit>(again, "edt_Pre")->text(), s("X"));
        QVERIFY(boxes.boxes.empty());
    }

    // A channel selected in an outdoor mode: the pipes only, the first one loaded.
    void channelMaterialGivesTheFirstPipe() {
        auto r = rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());
        tooltest::click(w->findChild<QRadioButton*>("RadioButton3"));
        auto* mainPipe = w->findChild<QComboBox*>("cbb_Pipe");
        pickMaterial(mainPipe, s("梯形明沟"));
        auto* tool = tooltest::openTool<TFormPipeInfo>(*w, "menu_PipeInfo");
        QVERIFY(tool);
        auto* pipe = child<QComboBox>(tool, "cbb_Pipe");
        QCOMPARE(pipe->count(), mainPipe->count() - 2);
        QCOMPARE(pipe->currentIndex(), 0);
        const auto texts = w->session()->catalogue().readMaterialTexts(u(pipe->itemText(0)));
        QVERIFY(gridRows(child<QTableWidget>(tool, "StringGrid1")) == pipeInfoFromTexts(texts).rows);
    }

    // Add, delete (asked first), up and down on the grid.
    void rowButtons() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        auto* tool = tooltest::openTool<TFormPipeInfo>(*w, "menu_PipeInfo");
        QVERIFY(tool);
        auto* grid = child<QTableWidget>(tool, "StringGrid1");
        std::vector<PipeInfoRow> rows = gridRows(grid);
        QVERIFY(rows.size() >= 3);

        // Up on the first row and down on the last do nothing.
        grid->setCurrentCell(0, 0);
        tooltest::click(button(tool, "Button5"));
        QVERIFY(gridRows(grid) == rows);
        QCOMPARE(grid->currentRow(), 0);
        grid->setCurrentCell(int(rows.size()) - 1, 0);
        tooltest::click(button(tool, "Button4"));
        QVERIFY(gridRows(grid) == rows);

        // Down from the first row: it moves and stays current.
        grid->setCurrentCell(0, 0);
        tooltest::click(button(tool, "Button4"));
        std::swap(rows[0], rows[1]);
        QVERIFY(gridRows(grid) == rows);
        QCOMPARE(grid->currentRow(), 1);
        tooltest::click(button(tool, "Button5"));
        std::swap(rows[0], rows[1]);
        QVERIFY(gridRows(grid) == rows);
        QCOMPARE(grid->currentRow(), 0);

        // Delete asks with both cells; Cancel keeps the row, OK deletes it.
        grid->setCurrentCell(1, 0);
        {
            BoxAnswerer cancel(QMessageBox::Cancel);
            tooltest::click(button(tool, "Button3"));
            QCOMPARE(cancel.boxes.size(), std::size_t(1));
            QCOMPARE(cancel.boxes[0].title, s("确认"));
            QCOMPARE(cancel.boxes[0].text, QString::fromStdString(deleteQuestion(rows[1])));
            QCOMPARE(cancel.boxes[0].icon, QMessageBox::Question);
            QCOMPARE(cancel.boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        }
        QVERIFY(gridRows(grid) == rows);
        {
            BoxAnswerer ok;
            grid->setCurrentCell(1, 0);
            tooltest::click(button(tool, "Button3"));
            QCOMPARE(ok.boxes.size(), std::size_t(1));
        }
        rows.erase(rows.begin() + 1);
        QVERIFY(gridRows(grid) == rows);

        // Add: an empty row at the end, made current.
        tooltest::click(button(tool, "Button2"));
        rows.push_back({});
        QVERIFY(gridRows(grid) == rows);
        QCOMPARE(grid->currentRow(), int(rows.size()) - 1);
    }

    // Saving a database material writes its section into the custom pipe file (GBK), the
    // success message follows, and the next calculation uses the saved values at once.
    void saveWritesTheCustomFileAndTheNextSearchUsesIt() {
        auto r = rig();
        BoxAnswerer boxes;
        auto w = uitest::startWindow(r->paths());
        auto* tool = tooltest::openTool<TFormPipeInfo>(*w, "menu_PipeInfo");
        QVERIFY(tool);
        pickMaterial(child<QComboBox>(tool, "cbb_Pipe"), s("塑料管"));
        auto* grid = child<QTableWidget>(tool, "StringGrid1");
        // The first diameter's inner diameter typed over: the search must use it.
        typeIntoCell(grid, 0, 1, "40");
        tooltest::retype(child<QLineEdit>(tool, "edt_HW"), "0.0a1x");  // the key filter drops letters
        QCOMPARE(child<QLineEdit>(tool, "edt_HW")->text(), s("0.01"));
        const std::vector<PipeInfoRow> rows = gridRows(grid);
        QCOMPARE(QString::fromStdString(rows[0].inner), s("40"));
        tooltest::click(button(tool, "Button6"));

        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].title, s("确认"));
        QCOMPARE(boxes.boxes[0].text, s("保存成功"));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);

        const QString file = r->programDir.path() + s("/自定义管道.ini");
        const std::string bytes = pluvora::platform::readFileBytes(file.toStdString());
        QVERIFY(bytes.find(pluvora::platform::utf8ToGbk("[塑料管]")) != std::string::npos);
        pluvora::platform::IniFile ini(file.toStdString());
        std::string diamter, inner;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            diamter += (i ? "|" : "") + rows[i].diameter;
            inner += (i ? "|" : "") + rows[i].inner;
        }
        QCOMPARE(ini.readString("塑料管", "Diamter"), diamter);
        QCOMPARE(ini.readString("塑料管", "InnerDiamter"), inner);
        QCOMPARE(ini.readString("塑料管", "CrudeRadio"), std::string("0.01"));
        QCOMPARE(ini.readString("塑料管", "PipeType"), u(child<QComboBox>(tool, "cbb_PipeType")->currentText()));

        const MaterialRecord record = w->session()->catalogue().ReadMaterialRecord("塑料管");
        QCOMPARE(record.innerDiameters.front(), 40.0);
        QCOMPARE(record.roughness, 0.01);
        tool->close();
    }

    // Entries the searches cannot use: a warning naming the row, and saving only when confirmed.
    void unusableEntriesAreConfirmedFirst() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        auto* tool = tooltest::openTool<TFormPipeInfo>(*w, "menu_PipeInfo");
        QVERIFY(tool);
        auto* pipe = child<QComboBox>(tool, "cbb_Pipe");
        pipe->lineEdit()->setFocus();
        pipe->lineEdit()->selectAll();
        QTest::keyClick(pipe->lineEdit(), Qt::Key_Backspace);
        commitText(pipe->lineEdit(), s("新管"));  // a typed name loads nothing
        QCOMPARE(pipe->currentText(), s("新管"));
        auto* grid = child<QTableWidget>(tool, "StringGrid1");
        QVERIFY(grid->rowCount() > 0);
        tooltest::click(button(tool, "Button2"));  // an empty last row
        const PipeInfoForm form{u(child<QLineEdit>(tool, "edt_Pre")->text()), u(child<QLineEdit>(tool, "edt_HW")->text()),
                                u(child<QComboBox>(tool, "cbb_PipeType")->currentText()), gridRows(grid)};
        const auto findings = unusableEntries(form);
        QCOMPARE(findings.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(findings[0]).startsWith(s("第%1行").arg(grid->rowCount())));
        const QString file = r->programDir.path() + s("/自定义管道.ini");
        {
            BoxAnswerer cancel(QMessageBox::Cancel);
            tooltest::click(button(tool, "Button6"));
            QCOMPARE(cancel.boxes.size(), std::size_t(1));
            QCOMPARE(cancel.boxes[0].title, s("注意"));
            QCOMPARE(cancel.boxes[0].text, QString::fromStdString(unusableEntriesQuestion(findings)));
            QCOMPARE(cancel.boxes[0].icon, QMessageBox::Warning);
        }
        QVERIFY(!QFile::exists(file));
        {
            BoxAnswerer ok;
            tooltest::click(button(tool, "Button6"));
            QCOMPARE(ok.boxes.size(), std::size_t(2));
            QCOMPARE(ok.boxes[1].text, s("保存成功"));
        }
        pluvora::platform::IniFile ini(file.toStdString());
        QVERIFY(QString::fromStdString(ini.readString("新管", "Diamter")).endsWith("|"));
        QCOMPARE(w->session()->catalogue().ReadMaterialRecord("新管").nominalDiameters.size(),
                 std::size_t(grid->rowCount() - 1));
    }

    // A write that fails: the product's error box, and no success message.
    void failingWriteShowsTheError() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        auto* tool = tooltest::openTool<TFormPipeInfo>(*w, "menu_PipeInfo");
        QVERIFY(tool);
        // The program folder is gone by the time of saving.
        QVERIFY(QDir(r->programDir.path()).removeRecursively());
        BoxAnswerer boxes;
        tooltest::click(button(tool, "Button6"));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].title, s("错误"));
        QVERIFY(boxes.boxes[0].text.startsWith(s("出错：")));
        QVERIFY(boxes.boxes[0].text.contains(s("自定义管道.ini")));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    }
};

QTEST_MAIN(PipeInfoTest)
#include "test_pipeinfo.moc"
