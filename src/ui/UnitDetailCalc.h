// The full-window segment table TFormDetailCalc ("室外详算"): a modal window that takes the
// whole detailed panel (toolbar, table and totals) while it is open. The panel's owner
// puts the panel back when the window closes.
#pragma once

#include <QDialog>
#include <vector>

class QFont;
class QFrame;
class QTableView;

class TFormDetailCalc : public QDialog {
    Q_OBJECT
public:
    explicit TFormDetailCalc(QWidget* owner);

    // Moves the panel into this window, filling it.
    void takePanel(QFrame* panel);
    // The widths of the grid's columns as shown (column 0 is the rows' header): the 20 of a
    // chain, with the node columns of a network after them.
    static std::vector<int> columnWidthsOf(const QTableView* grid);
    // The table's font in this window: 微软雅黑 9 pt.
    static QFont tableFont();
};
