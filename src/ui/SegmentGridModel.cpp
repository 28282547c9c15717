#include "ui/SegmentGridModel.h"

using pluvora::network::kSegmentColumns;

namespace {
QString q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
}  // namespace

SegmentGridModel::SegmentGridModel(pluvora::network::SegmentTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int SegmentGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : table_.dataRowCount(); }

int SegmentGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kSegmentColumns; }

QVariant SegmentGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return q(table_.cell(index.column(), index.row() + 1));
}

QVariant SegmentGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < kSegmentColumns ? q(table_.cell(section, 0)) : QVariant();
    return section >= 0 && section < table_.dataRowCount() ? q(table_.cell(pluvora::network::kColNumber, section + 1))
                                                           : QVariant();
}

void SegmentGridModel::reload() {
    beginResetModel();
    endResetModel();
}
