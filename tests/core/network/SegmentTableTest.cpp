#include <gtest/gtest.h>

#include "network/SegmentTable.h"

using namespace pluvora::network;

namespace {

SegmentInput pipe(double length, double areaM2 = 1000, const std::string& material = "塑料管") {
    SegmentInput in;
    in.length = length;
    in.area = areaM2;
    in.areaInSquareMetres = true;
    in.returnPeriod = 3;
    in.runoffCoefficient = 0.65;
    in.material = material;
    in.slope = 10;
    return in;
}

std::vector<std::string> column(const SegmentTable& t, int col) {
    std::vector<std::string> out;
    for (int r = 1; r < t.rowCount(); ++r) out.push_back(t.cell(col, r));
    return out;
}

SegmentTable threeRows() {
    SegmentTable t;
    for (double len : {10.0, 20.0, 30.0}) t.writeSegmentRow(SegmentEditMode::Add, pipe(len));
    return t;
}

}  // namespace

TEST(SegmentTable, FreshTableIsEmptyWithHeaders) {
    SegmentTable t;
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.cell(0, 0), "管段编号");
    EXPECT_EQ(t.cell(15, 0), "内径mm|沟W×H(m)");
    EXPECT_EQ(t.cell(19, 0), "管道坡降m");
    EXPECT_EQ(t.totalPipeLength, "0.00");
    // A blank number with blanks only still counts as empty.
    t.setCell(kColNumber, 1, "  ");
    EXPECT_TRUE(t.isEmpty());
}

TEST(SegmentTable, AddFillsTheBlankRowThenAppends) {
    SegmentTable t;
    EXPECT_EQ(t.writeSegmentRow(SegmentEditMode::Add, pipe(30)), 1);
    EXPECT_FALSE(t.isEmpty());
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.writeSegmentRow(SegmentEditMode::Add, pipe(40)), 2);
    EXPECT_EQ(column(t, kColNumber), (std::vector<std::string>{"1-2", "2-3"}));
    EXPECT_EQ(column(t, kColLength), (std::vector<std::string>{"30.00", "40.00"}));
}

TEST(SegmentTable, CellTextsOfOneWrite) {
    struct Case {
        const char* what;
        SegmentInput input;
        SegmentEditMode mode;
        std::vector<std::pair<int, std::string>> cells;
    };
    SegmentInput km = pipe(0.125);
    km.lengthInKm = true;
    km.area = 0.5;
    km.areaInSquareMetres = false;
    km.additionalFlow = 2.346;
    km.slope = 2.25;

    SegmentInput rect = pipe(30, 1000, "矩形明沟");
    rect.bottomWidth = 0.40;
    rect.roughnessText = "0.013";
    rect.effectiveDepth = 0.25;
    SegmentInput trap = rect;
    trap.material = "梯形明沟";
    trap.sideSlopeText = "2";

    SegmentInput chosen = pipe(30);
    chosen.diameterEntry = "dn300";
    chosen.innerDiameter = 285.2;
    SegmentInput chosenInner = chosen;
    chosenInner.calcByInner = true;
    // A custom pipe may have a fractional designation: its nominal number is 75.5, not 755.
    SegmentInput fractional = chosen;
    fractional.diameterEntry = "DN75.5";

    const Case cases[] = {
        {"km and ha, rounding half up", km, SegmentEditMode::Add,
         {{1, "125.00"}, {2, "0.5000"}, {4, "3.0"}, {8, "0.650"}, {11, "2.35"}, {16, "2.3"}, {13, "塑料管"}, {14, ""}, {15, ""}}},
        {"area in m²", pipe(30, 1234), SegmentEditMode::Add, {{2, "0.1234"}}},
        {"rectangular channel added", rect, SegmentEditMode::Add, {{13, "矩形明沟 n=0.013"}, {14, "0.4"}, {15, ""}}},
        {"trapezoidal channel added", trap, SegmentEditMode::Add, {{13, "梯形明沟 n=0.013 m=2"}, {14, "0.4"}, {15, ""}}},
        {"trapezoidal channel modified", trap, SegmentEditMode::Modify, {{14, "0.4"}, {15, "0.4×0.25"}}},
        {"pipe diameter chosen, nominal", chosen, SegmentEditMode::Modify, {{14, "dn300"}, {15, "300"}}},
        {"pipe diameter chosen, fractional designation", fractional, SegmentEditMode::Modify,
         {{14, "DN75.5"}, {15, "75.5"}}},
        {"pipe diameter chosen, inner", chosenInner, SegmentEditMode::Modify, {{14, "dn300"}, {15, "285.2"}}},
        {"pipe diameter ignored when adding", chosen, SegmentEditMode::Add, {{14, ""}, {15, ""}}},
    };
    for (const Case& c : cases) {
        SegmentTable t;
        t.writeSegmentRow(SegmentEditMode::Add, pipe(1));
        int row = t.writeSegmentRow(c.mode, c.input, 1);
        for (const auto& [col, text] : c.cells) EXPECT_EQ(t.cell(col, row), text) << c.what << ", column " << col;
    }
}

TEST(SegmentTable, ModifyClearsResultsOfTheRow) {
    SegmentTable t = threeRows();
    t.setCell(kColVelocity, 2, "1.23");
    t.setCell(kColDiameter, 2, "dn400");
    t.writeSegmentRow(SegmentEditMode::Modify, pipe(99), 2);
    EXPECT_EQ(t.cell(kColVelocity, 2), "");
    EXPECT_EQ(t.cell(kColDiameter, 2), "");
    EXPECT_EQ(t.cell(kColLength, 2), "99.00");
    EXPECT_EQ(t.rowCount(), 4);
}

TEST(SegmentTable, InsertBeforeRowTwoKeepsTheRest) {
    SegmentTable t = threeRows();
    t.setCell(kColVelocity, 3, "0.88");
    EXPECT_EQ(t.writeSegmentRow(SegmentEditMode::Insert, pipe(15), 2), 2);
    EXPECT_EQ(column(t, kColNumber), (std::vector<std::string>{"1-2", "2-3", "3-4", "4-5"}));
    EXPECT_EQ(column(t, kColLength), (std::vector<std::string>{"10.00", "15.00", "20.00", "30.00"}));
    EXPECT_EQ(t.cell(kColVelocity, 4), "0.88");
}

TEST(SegmentTable, DeleteMovesRowsUpAndKeepsNumbers) {
    SegmentTable t = threeRows();
    t.setCell(kColFall, 3, "0.300");
    t.deleteSegment(2);
    EXPECT_EQ(column(t, kColNumber), (std::vector<std::string>{"1-2", "2-3"}));
    EXPECT_EQ(column(t, kColLength), (std::vector<std::string>{"10.00", "30.00"}));
    EXPECT_EQ(t.cell(kColFall, 2), "0.300");

    t.deleteSegment(7);  // no such row: nothing happens
    EXPECT_EQ(t.rowCount(), 3);
    t.deleteSegment(1);
    t.deleteSegment(1);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.cell(0, 0), "管段编号");
    for (int c = 0; c < kSegmentColumns; ++c) EXPECT_EQ(t.cell(c, 1), "");
}

TEST(SegmentTable, MovesSwapAllButTheNumber) {
    SegmentTable t = threeRows();
    EXPECT_EQ(t.moveSegmentUp(1), 1);
    EXPECT_EQ(t.moveSegmentDown(3), 3);
    EXPECT_EQ(column(t, kColLength), (std::vector<std::string>{"10.00", "20.00", "30.00"}));
    EXPECT_EQ(t.moveSegmentDown(1), 2);
    EXPECT_EQ(column(t, kColLength), (std::vector<std::string>{"20.00", "10.00", "30.00"}));
    EXPECT_EQ(t.moveSegmentUp(3), 2);
    EXPECT_EQ(column(t, kColLength), (std::vector<std::string>{"20.00", "30.00", "10.00"}));
    EXPECT_EQ(column(t, kColNumber), (std::vector<std::string>{"1-2", "2-3", "3-4"}));
    SegmentTable empty;
    EXPECT_EQ(empty.moveSegmentDown(1), 1);
}

TEST(SegmentTable, ClearLeavesOneBlankRowAndZeroTotals) {
    SegmentTable t = threeRows();
    t.totalPipeLength = "60.00";
    t.totalAreaNum = "0.3000";
    t.clearAllSegments();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.totalPipeLength, "0.00");
    EXPECT_EQ(t.totalAreaNum, "0.0000");
    EXPECT_EQ(t.cell(kColLength, 0), "管段长度m");
}
