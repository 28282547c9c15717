#include "ui/UnitPipeInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "calc/CalcSession.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tools/PipeTool.h"
#include "ui/NumberEditFilter.h"
#include "ui/ToolWindowKit.h"

using namespace pluvora::tools;
using toolkit::q;
using toolkit::u;

namespace {

constexpr int kColumnWidth = 104;
constexpr int kRowHeight = 19;

// The grid; an open cell editor is committed before the rows are read.
class PipeGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void commitEditor() {
        if (state() != QAbstractItemView::EditingState) return;
        QWidget* editor = QApplication::focusWidget();
        if (!editor || !viewport()->isAncestorOf(editor)) return;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
};

QLabel* caption(QWidget* parent, const char* text, int x, int y, int w) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(x, y, w, 24);
    return label;
}

}  // namespace

TFormPipeInfo::TFormPipeInfo(QWidget* parent, pluvora::calc::CalcSession& session) : QDialog(parent), session_(session) {
    buildControls();
}

void TFormPipeInfo::buildControls() {
    toolkit::setUpToolWindow(this, "FormPipeInfo", "编辑管道参数");

    caption(this, "管道材质：", 16, 12, 90);
    cbb_Pipe = new QComboBox(this);
    cbb_Pipe->setObjectName("cbb_Pipe");
    cbb_Pipe->setEditable(true);
    cbb_Pipe->setInsertPolicy(QComboBox::NoInsert);
    cbb_Pipe->setGeometry(108, 12, 212, 24);

    caption(this, "管径符号：", 16, 42, 90);
    edt_Pre = new QLineEdit(QStringLiteral("dn"), this);
    edt_Pre->setObjectName("edt_Pre");
    edt_Pre->setAlignment(Qt::AlignCenter);
    edt_Pre->setGeometry(108, 42, 80, 24);

    caption(this, "管道类别：", 16, 72, 90);
    cbb_PipeType = new QComboBox(this);
    cbb_PipeType->setObjectName("cbb_PipeType");
    for (const char* type : kPipeTypes) cbb_PipeType->addItem(QString::fromUtf8(type));
    cbb_PipeType->setGeometry(108, 72, 110, 24);

    // The value is Manning's roughness n of the full-pipe flow.
    QLabel* roughness = caption(this, "粗糙系数n：", 16, 102, 90);
    roughness->setObjectName("lbl_Roughness");
    roughness->setToolTip(QString::fromUtf8("曼宁公式的粗糙系数n（如0.013）"));
    edt_HW = new QLineEdit(QStringLiteral("130"), this);
    edt_HW->setObjectName("edt_HW");
    edt_HW->setAlignment(Qt::AlignCenter);
    edt_HW->setGeometry(108, 102, 80, 24);

    auto* grid = new PipeGrid(0, 2, this);
    StringGrid1 = grid;
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setHorizontalHeaderLabels({QString::fromUtf8("管径"), QString::fromUtf8("计算内径(mm)")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGrid1->horizontalHeader()->setMinimumSectionSize(kColumnWidth);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setFixedHeight(kRowHeight + 2);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);  // the editor is always at hand
    StringGrid1->setGeometry(16, 134, 2 * kColumnWidth + 20, 220);

    // The six buttons share one handler that dispatches by tag.
    struct ButtonEntry {
        const char* name;
        const char* text;
        int tag;
        int y;
    };
    const ButtonEntry buttons[] = {{"Button2", "增加", 1, 134}, {"Button3", "删除", 2, 166}, {"Button5", "上移", 3, 198},
                                  {"Button4", "下移", 4, 230}, {"Button6", "保存", 5, 290}, {"Button1", "退出", 6, 326}};
    for (const ButtonEntry& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(b.name);
        button->setProperty("tag", b.tag);
        button->setGeometry(252, b.y, 68, 28);
        connect(button, &QPushButton::clicked, this, [this, tag = b.tag] { Button1Click(tag); });
    }
    setFixedSize(336, 370);

    auto* filter = new toolkit::NumberEditFilter(this);  // edt_HWKeyPress
    filter->watch(edt_HW);
    connect(cbb_Pipe, &QComboBox::activated, this, [this](int) { cbb_PipeChange(); });
}

void TFormPipeInfo::setUp(const std::vector<std::string>& materials, int selected) {
    // The same list rule as the pipe optimisation tool: the channel entries go.
    const PipeToolSetup s = pipeToolSetup({materials, selected, {}, 0});
    cbb_Pipe->clear();
    for (const auto& name : s.materials) cbb_Pipe->addItem(q(name));
    cbb_Pipe->setCurrentIndex(s.selected);
    cbb_PipeChange();
}

void TFormPipeInfo::cbb_PipeChange() {
    pluvora::calc::MaterialTexts texts;
    try {
        texts = session_.catalogue().readMaterialTexts(u(cbb_Pipe->currentText()));
    } catch (const std::exception& e) {
        toolkit::showError(this, q(e.what()));
        return;
    }
    const PipeInfoForm f = pipeInfoFromTexts(texts);
    edt_Pre->setText(q(f.prefix));
    edt_HW->setText(q(f.crudeRadio));
    cbb_PipeType->setCurrentIndex(pipeTypeIndex(f.pipeType));
    setGridRows(f.rows, f.rows.empty() ? -1 : 0);
}

std::vector<PipeInfoRow> TFormPipeInfo::gridRows() const {
    static_cast<PipeGrid*>(StringGrid1)->commitEditor();
    std::vector<PipeInfoRow> rows;
    auto cell = [this](int r, int c) {
        const QTableWidgetItem* item = StringGrid1->item(r, c);
        return item ? u(item->text()) : std::string();
    };
    for (int r = 0; r < StringGrid1->rowCount(); ++r) rows.push_back({cell(r, 0), cell(r, 1)});
    return rows;
}

void TFormPipeInfo::setGridRows(const std::vector<PipeInfoRow>& rows, int current) {
    StringGrid1->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        StringGrid1->setItem(r, 0, new QTableWidgetItem(q(rows[r].diameter)));
        StringGrid1->setItem(r, 1, new QTableWidgetItem(q(rows[r].inner)));
    }
    if (current >= 0) StringGrid1->setCurrentCell(current, std::max(0, StringGrid1->currentColumn()));
}

int TFormPipeInfo::currentRow() const {
    const int r = StringGrid1->currentRow();
    return r >= 0 && r < StringGrid1->rowCount() ? r : -1;
}

PipeInfoForm TFormPipeInfo::form() const {
    PipeInfoForm f;
    f.prefix = u(edt_Pre->text());
    f.crudeRadio = u(edt_HW->text());
    f.pipeType = u(cbb_PipeType->currentText());
    f.rows = gridRows();
    return f;
}

void TFormPipeInfo::Button1Click(int tag) {
    std::vector<PipeInfoRow> rows = gridRows();
    int current = currentRow();
    switch (tag) {
    case 1:  // 增加
        addRow(rows, current);
        setGridRows(rows, current);
        break;
    case 2:  // 删除
        if (current < 0) return;
        if (toolkit::messageBox(this, QMessageBox::Question, QString::fromUtf8("确认"),
                                q(deleteQuestion(rows[static_cast<std::size_t>(current)])),
                                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        deleteRow(rows, current);
        setGridRows(rows, current);
        break;
    case 3:  // 上移
        if (moveRowUp(rows, current)) setGridRows(rows, current);
        break;
    case 4:  // 下移
        if (moveRowDown(rows, current)) setGridRows(rows, current);
        break;
    case 5: save(); break;
    case 6: close(); break;
    default: break;
    }
}

void TFormPipeInfo::save() {
    const PipeInfoForm f = form();
    const auto findings = unusableEntries(f);
    if (!findings.empty() &&
        toolkit::messageBox(this, QMessageBox::Warning, QString::fromUtf8("注意"), q(unusableEntriesQuestion(findings)),
                            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    try {
        // The custom pipe file of a read-only program folder is written in the per-user data folder.
        savePipeInfo(pluvora::platform::prepareUserFileForWriting(session_.programFolder(), pluvora::calc::kCustomPipeFileName),
                     u(cbb_Pipe->currentText()), f);
    } catch (const std::exception& e) {
        toolkit::showError(this, q(e.what()));
        return;
    }
    toolkit::messageBox(this, QMessageBox::Information, QString::fromUtf8("确认"), QString::fromUtf8("保存成功"));
}
