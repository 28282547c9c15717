#include "ui/SegmentGridModel.h"

using namespace pluvora::network;

namespace {
QString q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
QString q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
}  // namespace

SegmentGridModel::SegmentGridModel(SegmentTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), showsNodes_(showsNodes()) {}

bool SegmentGridModel::showsNodes() const { return table_.hasEditedNodes() || !table_.groundElevations().empty(); }

int SegmentGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : table_.dataRowCount(); }

int SegmentGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return showsNodes_ ? kGridColumns : kSegmentColumns;
}

QString SegmentGridModel::text(int col, int row) const {
    if (col < kSegmentColumns) return q(table_.cell(col, row));
    // An empty table shows empty node cells.
    if (table_.isEmpty()) return {};
    const SegmentNodes nodes = table_.segmentNodes(row);
    switch (col) {
    case kGridUpNode: return q(nodes.upstream);
    case kGridDownNode: return q(nodes.downstream);
    case kGridUpGround: return q(table_.groundText(nodes.upstream));
    case kGridDownGround: return q(table_.groundText(nodes.downstream));
    case kGridUpInvert: return q(table_.cell(kColUpInvert, row));
    case kGridDownInvert: return q(table_.cell(kColDownInvert, row));
    default: return {};
    }
}

QVariant SegmentGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.column() >= columnCount()) return {};
    return text(index.column(), index.row() + 1);
}

QVariant SegmentGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical)
        return section >= 0 && section < table_.dataRowCount() ? q(table_.cell(kColNumber, section + 1)) : QVariant();
    if (section < 0 || section >= columnCount()) return {};
    if (section < kSegmentColumns) return q(table_.cell(section, 0));
    return nodeColumnHeader(section);
}

QString SegmentGridModel::nodeColumnHeader(int section) {
    switch (section) {
    case kGridUpNode: return q(columnHeader(kColUpNode));
    case kGridDownNode: return q(columnHeader(kColDownNode));
    case kGridUpGround: return QString::fromUtf8(kUpGroundHeader);
    case kGridDownGround: return QString::fromUtf8(kDownGroundHeader);
    case kGridUpInvert: return q(columnHeader(kColUpInvert));
    case kGridDownInvert: return q(columnHeader(kColDownInvert));
    default: return {};
    }
}

void SegmentGridModel::reload() {
    beginResetModel();
    showsNodes_ = showsNodes();
    endResetModel();
}
