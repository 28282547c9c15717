// The segment table as the grid SG_DetailCalc shows it: one row per data row of the
// table, its 20 columns with the header texts above them. The segment number (column 0)
// is also the row's header, so that it stays in view when the grid scrolls sideways.
// Nothing is edited in place.
//
// A network (edited nodes) or a table with ground elevations shows six more columns after
// the 20: the two nodes, their ground elevations and the two computed inverts. A chain
// without elevations shows the 20 columns only.
#pragma once

#include <QAbstractTableModel>

#include "network/SegmentTable.h"

class SegmentGridModel : public QAbstractTableModel {
public:
    // The columns after the 20 described ones, in the grid's order.
    enum NodeGridColumn : int {
        kGridUpNode = pluvora::network::kSegmentColumns,
        kGridDownNode,
        kGridUpGround,
        kGridDownGround,
        kGridUpInvert,
        kGridDownInvert,
        kGridColumns,
    };
    // The header texts of the two ground elevation columns.
    static constexpr const char* kUpGroundHeader = "起点地面标高m";
    static constexpr const char* kDownGroundHeader = "终点地面标高m";

    SegmentGridModel(pluvora::network::SegmentTable& table, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The header text of a column after the 20 described ones.
    static QString nodeColumnHeader(int section);
    // True when the table shows its node columns: edited nodes or any ground elevation.
    bool showsNodes() const;
    // The table changed: the grid reads it again.
    void reload();

private:
    QString text(int col, int row) const;
    pluvora::network::SegmentTable& table_;
    bool showsNodes_ = false;
};
