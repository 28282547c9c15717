#include "ui/UnitDetailCalc.h"

#include <QFrame>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "network/DetailCommands.h"
#include "network/SegmentTable.h"

TFormDetailCalc::TFormDetailCalc(QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint) {
    setObjectName("FormDetailCalc");
    setWindowTitle(QString::fromUtf8(pluvora::network::kMaximisedCaption));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TFormDetailCalc::takePanel(QFrame* panel) {
    panel->setParent(this);
    layout()->addWidget(panel);
    panel->show();
}

std::vector<int> TFormDetailCalc::columnWidthsOf(const QTableView* grid) {
    std::vector<int> widths;
    widths.push_back(grid->verticalHeader()->width());
    const int columns = grid->model() ? grid->model()->columnCount() : pluvora::network::kSegmentColumns;
    for (int c = 1; c < columns; ++c) widths.push_back(grid->horizontalHeader()->sectionSize(c));
    return widths;
}

QFont TFormDetailCalc::tableFont() {
    QFont font;
    font.setFamilies({QString::fromUtf8("微软雅黑"), "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei"});
    font.setPointSize(9);
    return font;
}
