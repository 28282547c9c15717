#include "ui/SegmentGridModel.h"

#include <QBrush>

#include "network/SegmentChecks.h"

using namespace pluvora::network;

namespace {
constexpr const char* kLevelColumnTip =
    "水力坡度线：按设计流量从出水口向上游推算的节点水位。出水口水位、局部损失系数和安全超高在纵断面图窗口中设置，"
    "未设置时按自由出流、局部损失按节点类型计算";
QString q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
}  // namespace

SegmentGridModel::SegmentGridModel(SegmentTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), showsNodes_(showsNodes()) {}

bool SegmentGridModel::showsNodes() const { return !table_.isPureChain(); }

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
    case kGridUpLevel:
    case kGridDownLevel: {
        const GradeLineNode* n = levelNode(col, row);
        return n ? q(levelText(n->level_m)) : QString();
    }
    default: return {};
    }
}

const GradeLineNode* SegmentGridModel::levelNode(int col, int row) const {
    if (!gradeLine_ || (col != kGridUpLevel && col != kGridDownLevel) || table_.isEmpty()) return nullptr;
    if (row < 1 || row > table_.dataRowCount()) return nullptr;
    const SegmentNodes nodes = table_.segmentNodes(row);
    auto it = levelIndex_.find(col == kGridUpLevel ? nodes.upstream : nodes.downstream);
    return it == levelIndex_.end() ? nullptr : &gradeLine_->nodes[it->second];
}

QVariant SegmentGridModel::levelMarkRole(int col, int row, int role) const {
    if (!designChecks_ || (role != Qt::BackgroundRole && role != Qt::ToolTipRole)) return {};
    const GradeLineNode* n = levelNode(col, row);
    if (!n || !(n->pressure || n->overflowRisk)) return {};
    if (role == Qt::BackgroundRole) return QBrush(failedCheckColor());
    return q(flaggedNodeText(*n));
}

void SegmentGridModel::setGradeLine(std::optional<GradeLineOutcome> gradeLine) {
    gradeLine_ = std::move(gradeLine);
    levelIndex_.clear();
    if (!gradeLine_) return;
    levelIndex_.reserve(gradeLine_->nodes.size());
    for (std::size_t i = 0; i < gradeLine_->nodes.size(); ++i) levelIndex_.emplace(gradeLine_->nodes[i].node, i);
}

int SegmentGridModel::markedColumn(pluvora::calc::DesignCheckKind kind) {
    using pluvora::calc::DesignCheckKind;
    switch (kind) {
    case DesignCheckKind::PipeMinVelocity:
    case DesignCheckKind::ChannelMinVelocity:
    case DesignCheckKind::MetalPipeMaxVelocity:
    case DesignCheckKind::NonMetalPipeMaxVelocity: return kColVelocity;
    case DesignCheckKind::PipeCapacity: return kColCapacity;
    case DesignCheckKind::PipeFullFlow: break;
    }
    return kColNumber;
}

std::vector<pluvora::calc::DesignFinding> SegmentGridModel::marks(int col, int row) const {
    std::vector<pluvora::calc::DesignFinding> out;
    if (!designChecks_ || row < 1 || row > static_cast<int>(failed_.size())) return out;
    for (const auto& f : failed_[static_cast<std::size_t>(row - 1)])
        if (markedColumn(f.kind) == col) out.push_back(f);
    return out;
}

QVariant SegmentGridModel::markRole(int col, int row, int role) const {
    if (role != Qt::BackgroundRole && role != Qt::ToolTipRole) return {};
    const auto found = marks(col, row);
    if (found.empty()) return {};
    if (role == Qt::BackgroundRole) return QBrush(failedCheckColor());
    return q(findingsText(found));
}

void SegmentGridModel::setDesignChecks(bool on) {
    if (on == designChecks_) return;
    beginResetModel();
    designChecks_ = on;
    failed_ = on ? checkSegments(table_) : decltype(failed_){};
    endResetModel();
}

QVariant SegmentGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= columnCount()) return {};
    if (role != Qt::DisplayRole)
        return index.column() < kSegmentColumns ? markRole(index.column(), index.row() + 1, role)
                                                : levelMarkRole(index.column(), index.row() + 1, role);
    return text(index.column(), index.row() + 1);
}

QVariant SegmentGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && role != Qt::DisplayRole) return markRole(kColNumber, section + 1, role);
    if (role == Qt::ToolTipRole && (section == kGridUpLevel || section == kGridDownLevel) && section < columnCount())
        return QString::fromUtf8(kLevelColumnTip);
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
    case kGridUpLevel: return QString::fromUtf8(kUpLevelHeader);
    case kGridDownLevel: return QString::fromUtf8(kDownLevelHeader);
    default: return {};
    }
}

void SegmentGridModel::reload() {
    beginResetModel();
    showsNodes_ = showsNodes();
    if (designChecks_) failed_ = checkSegments(table_);
    endResetModel();
}

void MarkedCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(Qt::BackgroundRole).isValid()) {
        option->palette.setColor(QPalette::Active, QPalette::Highlight, selectedMarkColor());
        option->palette.setColor(QPalette::Inactive, QPalette::Highlight, selectedMarkColor());
    }
}
