#include "network/SegmentTable.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::network {

const std::array<std::string_view, kSegmentColumns> kSegmentHeaders = {
    "管段编号",     "管段长度m",     "本段面积ha",     "转输面积ha",      "重现期Y",
    "汇流时间min",  "管内时间min",   "暴雨强度L/s.ha", "径流系数",        "平均径流系数",
    "单位流量L/s.ha", "附加流量L/s", "设计流量L/s",    "管(沟)材质",      "管径|沟底宽(m)",
    "内径mm|沟W×H(m)", "坡度‰",      "流速m/s",        "排水能力L/s",     "管道坡降m",
};

const std::array<std::string_view, kNodeColumnCount> kNodeHeaders = {
    "起点", "终点", "起点管内底标高m", "终点管内底标高m",
};

std::string_view columnHeader(int col) {
    if (col >= 0 && col < kSegmentColumns) return kSegmentHeaders[static_cast<std::size_t>(col)];
    if (col >= kSegmentColumns && col < kTableColumns) return kNodeHeaders[static_cast<std::size_t>(col - kSegmentColumns)];
    throw std::out_of_range("no such column");
}

bool isChannelText(std::string_view materialCell) {
    return materialCell.find("矩形明沟") != std::string_view::npos ||
           materialCell.find("梯形明沟") != std::string_view::npos;
}

std::string_view designationNumber(std::string_view designation) {
    std::size_t i = 0;
    while (i < designation.size() && !(designation[i] >= '0' && designation[i] <= '9') && designation[i] != '.') ++i;
    return designation.substr(i);
}

SegmentTable::SegmentTable() : rows_(2) {
    for (int c = 0; c < kTableColumns; ++c) rows_[0][c] = std::string(columnHeader(c));
}

void SegmentTable::setRowCount(int rows) {
    if (rows < 2) throw std::invalid_argument("the segment table keeps at least one data row");
    rows_.resize(static_cast<std::size_t>(rows));
}

const std::string& SegmentTable::cell(int col, int row) const {
    return rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col));
}

void SegmentTable::setCell(int col, int row, std::string text) {
    rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col)) = std::move(text);
}

bool SegmentTable::isEmpty() const { return dataRowCount() == 1 && text::TrimView(rows_[1][kColNumber]).empty(); }

void SegmentTable::renumber() {
    for (int r = 1; r < rowCount(); ++r) {
        rows_[r][kColNumber] = nodesEdited_ ? rows_[r][kColUpNode] + "-" + rows_[r][kColDownNode]
                                            : std::to_string(r) + "-" + std::to_string(r + 1);
    }
}

SegmentNodes SegmentTable::segmentNodes(int row) const {
    if (!isDataRow(row)) throw std::out_of_range("no such segment row");
    if (nodesEdited_) return {rows_[row][kColUpNode], rows_[row][kColDownNode]};
    return {std::to_string(row), std::to_string(row + 1)};
}

void SegmentTable::markNodesEdited() {
    if (nodesEdited_) return;
    for (int r = 1; r < rowCount(); ++r) {
        // A row of a chain without its nodes takes its numbering.
        if (rows_[r][kColUpNode].empty() && rows_[r][kColDownNode].empty()) {
            rows_[r][kColUpNode] = std::to_string(r);
            rows_[r][kColDownNode] = std::to_string(r + 1);
        }
    }
    nodesEdited_ = true;
}

void SegmentTable::setSegmentNodes(int row, const std::string& upstream, const std::string& downstream) {
    if (!isDataRow(row)) throw std::out_of_range("no such segment row");
    markNodesEdited();
    rows_[row][kColUpNode] = text::Trim(upstream);
    rows_[row][kColDownNode] = text::Trim(downstream);
    rows_[row][kColNumber] = rows_[row][kColUpNode] + "-" + rows_[row][kColDownNode];
}

const std::string& SegmentTable::groundText(const std::string& node) const {
    static const std::string none;
    auto it = ground_.find(text::Trim(node));
    return it == ground_.end() ? none : it->second;
}

std::optional<double> SegmentTable::groundElevation(const std::string& node) const {
    const std::string& t = groundText(node);
    if (t.empty()) return std::nullopt;
    return text::tryTextToFloat(t);
}

void SegmentTable::setGroundElevation(const std::string& node, const std::string& value) {
    const std::string key = text::Trim(node);
    std::string t = text::Trim(value);
    if (t.empty()) ground_.erase(key);
    else ground_[key] = std::move(t);
}

void SegmentTable::shiftChainGround(int from, int by) {
    // Chain nodes are numbers: node k >= from moves to k + by. Deleting (by -1) drops node
    // `from` - 1's partner: the segment removed joined from - 1 and from, whose elevation goes.
    if (nodesEdited_ || ground_.empty()) return;
    std::map<std::string, std::string> moved;
    for (auto& [key, value] : ground_) {
        int k = 0;
        std::from_chars(key.data(), key.data() + key.size(), k);  // k stays 0 when no number
        if (k <= 0 || std::to_string(k) != key || k < from) {
            moved.emplace(key, value);
        } else if (by < 0 && k == from) {
            continue;
        } else {
            moved.emplace(std::to_string(k + by), value);
        }
    }
    ground_ = std::move(moved);
}

int SegmentTable::writeSegmentRow(SegmentEditMode mode, const SegmentInput& in, int currentRow) {
    using text::FormatFixed;
    using text::FormatGeneral;
    int target = 0;
    switch (mode) {
        case SegmentEditMode::Add:
            if (!text::TrimView(rows_.back()[kColNumber]).empty()) rows_.emplace_back();
            target = rowCount() - 1;
            break;
        case SegmentEditMode::Modify:
            if (!isDataRow(currentRow)) throw std::out_of_range("no current segment to modify");
            target = currentRow;
            break;
        case SegmentEditMode::Insert:
            if (!isDataRow(currentRow)) throw std::out_of_range("no current segment to insert before");
            rows_.emplace_back();
            for (int r = rowCount() - 1; r > currentRow; --r)
                for (int c = 1; c < kTableColumns; ++c) rows_[r][c] = std::move(rows_[r - 1][c]);
            // The new segment ends at a new manhole: the chain's nodes below move down one.
            shiftChainGround(currentRow + 1, 1);
            target = currentRow;
            break;
    }
    Row& row = rows_[target];
    // A network row keeps its nodes unless the editor gives others.
    const std::string keepUp = row[kColUpNode], keepDown = row[kColDownNode];
    row = Row{};
    if (nodesEdited_ && mode == SegmentEditMode::Modify) {
        row[kColUpNode] = keepUp;
        row[kColDownNode] = keepDown;
    }
    if (in.nodes) {
        const SegmentNodes numbering =
            nodesEdited_ ? SegmentNodes{} : SegmentNodes{std::to_string(target), std::to_string(target + 1)};
        const SegmentNodes given{text::Trim(in.nodes->upstream), text::Trim(in.nodes->downstream)};
        if (nodesEdited_ || given != numbering) {
            markNodesEdited();
            row[kColUpNode] = given.upstream;
            row[kColDownNode] = given.downstream;
        }
        setGroundElevation(given.upstream, in.nodes->upstreamGround);
        setGroundElevation(given.downstream, in.nodes->downstreamGround);
    } else if (nodesEdited_ && mode != SegmentEditMode::Modify) {
        // A network row written without node fields gets the next numbers.
        row[kColUpNode] = std::to_string(target);
        row[kColDownNode] = std::to_string(target + 1);
    }
    renumber();

    row[kColLength] = FormatFixed(2, in.lengthInKm ? in.length * 1000 : in.length);
    row[kColArea] = FormatFixed(4, in.areaInSquareMetres ? in.area / 10000 : in.area);
    row[kColReturnPeriod] = FormatFixed(1, in.returnPeriod);
    row[kColRunoff] = FormatFixed(3, in.runoffCoefficient);
    row[kColExtraFlow] = FormatFixed(2, in.additionalFlow);

    const bool rect = in.material == "矩形明沟";
    const bool trap = in.material == "梯形明沟";
    if (rect) {
        row[kColMaterial] = in.material + " n=" + in.roughnessText;
        row[kColDiameter] = FormatGeneral(in.bottomWidth);
    } else if (trap) {
        row[kColMaterial] = in.material + " n=" + in.roughnessText + " m=" + in.sideSlopeText;
        row[kColDiameter] = FormatGeneral(in.bottomWidth);
    } else {
        row[kColMaterial] = in.material;
    }

    if (mode == SegmentEditMode::Modify) {
        if (rect || trap) {
            if (in.depthGiven) row[kColInner] = FormatGeneral(in.bottomWidth) + "×" + FormatGeneral(in.effectiveDepth);
        } else if (in.diameterEntry) {
            row[kColDiameter] = *in.diameterEntry;
            if (in.calcByInner) {
                row[kColInner] = FormatGeneral(in.innerDiameter);
            } else {
                // The nominal number after the catalogue prefix ("dn300" → 300, "DN75.5" → 75.5).
                const std::string_view number = designationNumber(*in.diameterEntry);
                const auto nominal = text::tryTextToFloat(number);
                row[kColInner] = nominal ? FormatGeneral(*nominal) : std::string(number);
            }
        }
    }

    row[kColSlope] = FormatFixed(1, in.slope);
    return target;
}

void SegmentTable::deleteSegment(int currentRow) {
    if (isEmpty() || !isDataRow(currentRow)) return;
    if (dataRowCount() == 1) {
        // No segment left: no manhole either; the next segment starts a new chain.
        const std::string length = totalPipeLength, area = totalAreaNum;
        clearAllSegments();
        totalPipeLength = length;
        totalAreaNum = area;
        return;
    }
    for (int r = currentRow; r + 1 < rowCount(); ++r)
        for (int c = 1; c < kTableColumns; ++c) rows_[r][c] = std::move(rows_[r + 1][c]);
    // In a chain column 0 stays in place, so the numbers stay consecutive; the manhole only
    // the removed segment had goes with it: the head's upstream one for row 1 (the next
    // manhole becomes the head), else its downstream one. A network renumbers from its nodes.
    rows_.pop_back();
    shiftChainGround(currentRow == 1 ? 1 : currentRow + 1, -1);
    if (nodesEdited_) renumber();
}

int SegmentTable::moveSegmentUp(int currentRow) {
    if (isEmpty() || !isDataRow(currentRow) || currentRow == 1) return currentRow;
    for (int c = 1; c < kTableColumns; ++c) std::swap(rows_[currentRow][c], rows_[currentRow - 1][c]);
    if (nodesEdited_) std::swap(rows_[currentRow][kColNumber], rows_[currentRow - 1][kColNumber]);
    return currentRow - 1;
}

int SegmentTable::moveSegmentDown(int currentRow) {
    if (isEmpty() || !isDataRow(currentRow) || currentRow == rowCount() - 1) return currentRow;
    for (int c = 1; c < kTableColumns; ++c) std::swap(rows_[currentRow][c], rows_[currentRow + 1][c]);
    if (nodesEdited_) std::swap(rows_[currentRow][kColNumber], rows_[currentRow + 1][kColNumber]);
    return currentRow + 1;
}

void SegmentTable::updateTotals() {
    double length = 0, area = 0;
    for (int r = 1; r < rowCount(); ++r) {
        length += text::tryTextToFloat(cell(kColLength, r)).value_or(0);
        area += text::tryTextToFloat(cell(kColArea, r)).value_or(0);
    }
    totalPipeLength = text::FormatFixed(2, length);
    totalAreaNum = text::FormatFixed(4, area);
}

void SegmentTable::clearAllSegments() {
    rows_.resize(2);
    rows_[1] = Row{};
    nodesEdited_ = false;
    ground_.clear();
    totalAreaNum = "0.0000";
    totalPipeLength = "0.00";
}

}  // namespace pluvora::network
