#include "network/SegmentTable.h"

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

bool isChannelText(std::string_view materialCell) {
    return materialCell.find("矩形明沟") != std::string_view::npos ||
           materialCell.find("梯形明沟") != std::string_view::npos;
}

SegmentTable::SegmentTable() : rows_(2) {
    for (int c = 0; c < kSegmentColumns; ++c) rows_[0][c] = std::string(kSegmentHeaders[c]);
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
    for (int r = 1; r < rowCount(); ++r) rows_[r][kColNumber] = std::to_string(r) + "-" + std::to_string(r + 1);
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
                for (int c = 1; c < kSegmentColumns; ++c) rows_[r][c] = std::move(rows_[r - 1][c]);
            target = currentRow;
            break;
    }
    Row& row = rows_[target];
    row = Row{};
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
            row[kColInner] = FormatGeneral(in.bottomWidth) + "×" + FormatGeneral(in.effectiveDepth);
        } else if (in.diameterEntry) {
            row[kColDiameter] = *in.diameterEntry;
            if (in.calcByInner) {
                row[kColInner] = FormatGeneral(in.innerDiameter);
            } else {
                for (char ch : *in.diameterEntry)
                    if (ch >= '0' && ch <= '9') row[kColInner] += ch;
            }
        }
    }

    row[kColSlope] = FormatFixed(1, in.slope);
    return target;
}

void SegmentTable::deleteSegment(int currentRow) {
    if (isEmpty() || !isDataRow(currentRow)) return;
    if (dataRowCount() == 1) {
        rows_[1] = Row{};
        return;
    }
    for (int r = currentRow; r + 1 < rowCount(); ++r)
        for (int c = 1; c < kSegmentColumns; ++c) rows_[r][c] = std::move(rows_[r + 1][c]);
    // Column 0 stays in place, so the numbers stay consecutive.
    rows_.pop_back();
}

int SegmentTable::moveSegmentUp(int currentRow) {
    if (isEmpty() || !isDataRow(currentRow) || currentRow == 1) return currentRow;
    for (int c = 1; c < kSegmentColumns; ++c) std::swap(rows_[currentRow][c], rows_[currentRow - 1][c]);
    return currentRow - 1;
}

int SegmentTable::moveSegmentDown(int currentRow) {
    if (isEmpty() || !isDataRow(currentRow) || currentRow == rowCount() - 1) return currentRow;
    for (int c = 1; c < kSegmentColumns; ++c) std::swap(rows_[currentRow][c], rows_[currentRow + 1][c]);
    return currentRow + 1;
}

void SegmentTable::clearAllSegments() {
    rows_.resize(2);
    rows_[1] = Row{};
    totalAreaNum = "0.0000";
    totalPipeLength = "0.00";
}

}  // namespace pluvora::network
