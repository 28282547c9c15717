// The segment table as the grid SG_DetailCalc shows it: one row per data row of the
// table, its 20 columns with the header texts above them. The segment number (column 0)
// is also the row's header, so that it stays in view when the grid scrolls sideways.
// Nothing is edited in place.
#pragma once

#include <QAbstractTableModel>

#include "network/SegmentTable.h"

class SegmentGridModel : public QAbstractTableModel {
public:
    SegmentGridModel(pluvora::network::SegmentTable& table, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table changed: the grid reads it again.
    void reload();

private:
    pluvora::network::SegmentTable& table_;
};
