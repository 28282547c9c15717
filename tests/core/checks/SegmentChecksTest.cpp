// The design checks of the segment table, read from the cells of a small table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/SegmentChecks.h"
#include "network/SegmentTable.h"

using namespace pluvora;
using calc::DesignCheckKind;
using K = DesignCheckKind;

namespace {

struct Row {
    const char* material;  // column 13
    const char* velocity;  // column 17
    std::vector<K> failed;
    std::size_t checked;   // checks made, passed or not
    const char* capacity = "";  // column 18; the design flow of every row is 100.00 L/s
};

// Pipes and channels at and around their limits, a row not calculated, a material of no
// class, and texts as the table keeps them.
const Row kRows[] = {
    {"塑料管", "0.74", {K::PipeMinVelocity}, 2},
    {"塑料管", "0.75", {}, 2},
    {"钢管", "10.00", {}, 2},
    {"钢管", "10.01", {K::MetalPipeMaxVelocity}, 2},
    {"钢筋混凝土管", "5.00", {}, 2},
    {"混凝土管", "5.01", {K::NonMetalPipeMaxVelocity}, 2},
    {"矩形明沟 n=0.013", "0.39", {K::ChannelMinVelocity}, 1},
    {"梯形明沟 n=0.013 m=2", "0.40", {}, 1},
    {"梯形明沟 n=0.025 m=1.5", "5.50", {}, 1},  // no channel maximum is checked
    {"塑料管", "", {}, 0},                      // not calculated
    {"陶土管", "0.50", {K::PipeMinVelocity}, 1}, // no class: only the minimum
    {" 钢管 ", " 12.00 ", {K::MetalPipeMaxVelocity}, 2},
    // Full-pipe capacity against the design flow of 100.00 L/s, at its two decimals:
    // 99.995 → 100.00 passes, 99.994 → 99.99 fails.
    {"塑料管", "0.80", {}, 3, "99.995"},
    {"塑料管", "0.80", {K::PipeCapacity}, 3, "99.994"},
    {"塑料管", "0.38", {K::PipeMinVelocity, K::PipeCapacity}, 3, "84.433"},
    {"矩形明沟 n=0.013", "0.50", {}, 1, "50.000"},  // channels: the velocity only
};

network::SegmentTable tableOf(const Row* rows, std::size_t count) {
    network::SegmentTable t;
    t.setRowCount(static_cast<int>(count) + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const int row = static_cast<int>(i) + 1;
        t.setCell(network::kColNumber, row, std::to_string(row) + "-" + std::to_string(row + 1));
        t.setCell(network::kColMaterial, row, rows[i].material);
        t.setCell(network::kColVelocity, row, rows[i].velocity);
        t.setCell(network::kColDesignFlow, row, "100.00");
        t.setCell(network::kColCapacity, row, rows[i].capacity);
    }
    return t;
}

}  // namespace

TEST(SegmentChecks, FailedChecksPerRow) {
    const auto table = tableOf(kRows, std::size(kRows));
    const auto failed = network::checkSegments(table);
    ASSERT_EQ(failed.size(), std::size(kRows));
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(std::string(kRows[i].material) + " " + kRows[i].velocity);
        std::vector<K> kinds;
        for (const auto& f : failed[i]) {
            EXPECT_FALSE(f.passed);
            kinds.push_back(f.kind);
        }
        EXPECT_EQ(kinds, kRows[i].failed);
        EXPECT_EQ(network::checkSegment(table, static_cast<int>(i) + 1).size(), kRows[i].checked);
    }
}

TEST(SegmentChecks, TextsNameValueLimitAndClause) {
    const auto failed = network::checkSegments(tableOf(kRows, std::size(kRows)));
    EXPECT_EQ(network::findingsText(failed[0]), "雨水管道满流流速0.74m/s，应≥0.75m/s（GB 50014-2021 第5.2.7条第2款）");
    EXPECT_EQ(network::findingsText(failed[6]), "明渠流速0.39m/s，应≥0.4m/s（GB 50014-2021 第5.2.7条第3款）");
    EXPECT_EQ(network::findingsText(failed[3]), "金属管道流速10.01m/s，应≤10m/s（GB 50014-2021 第5.2.5条第1款）");
    EXPECT_EQ(network::findingsText(failed[1]), "");
    EXPECT_EQ(network::findingsText(failed[13]),
              "雨水管道满流排水能力99.994L/s，应≥设计流量100L/s（GB 50014-2021 第5.2.4条第2款）");

    // Two failures of one segment are joined.
    std::vector<calc::DesignFinding> two = {calc::checkLimit(K::PipeMinVelocity, 0.5),
                                            calc::checkLimit(K::NonMetalPipeMaxVelocity, 6)};
    EXPECT_EQ(network::findingsText(two), two[0].shortText() + "；" + two[1].shortText());
}

TEST(SegmentChecks, NotesSayWhatIsNotChecked) {
    const std::string minimum = "最小管径和相应最小设计坡度（GB 50014-2021 第5.2.10条）未收录，不作校核";
    const std::string clay = "管材“陶土管”未归入金属或非金属管道，最大设计流速未校核";
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases = {
        // Checked pipes: the minimum diameter and slope are named as not checked, once.
        {"pipes", {{"塑料管", "0.80", {}, 2}, {"钢管", "1.00", {}, 2}}, {minimum}},
        // A material of no class is named once, before the minimum.
        {"clay twice", {{"陶土管", "0.80", {}, 1}, {"塑料管", "0.80", {}, 2}, {" 陶土管 ", "0.90", {}, 1}}, {clay, minimum}},
        // No pipe checked: nothing to say about pipes.
        {"channels", {{"矩形明沟 n=0.013", "0.50", {}, 1}}, {}},
        {"not calculated", {{"塑料管", "", {}, 0}, {"陶土管", " ", {}, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(network::checkNotes(tableOf(c.rows.data(), c.rows.size())), c.notes);
    }
    EXPECT_TRUE(network::checkNotes(network::SegmentTable()).empty());
}

TEST(SegmentChecks, EmptyTableAndTableLeftAlone) {
    const network::SegmentTable empty;
    const auto none = network::checkSegments(empty);
    ASSERT_EQ(none.size(), 1u);  // the blank data row
    EXPECT_TRUE(none[0].empty());

    // The checks only read: every cell is as it was.
    const auto table = tableOf(kRows, std::size(kRows));
    const auto before = table;
    network::checkSegments(table);
    for (int row = 0; row < table.rowCount(); ++row)
        for (int col = 0; col < network::kSegmentColumns; ++col) EXPECT_EQ(table.cell(col, row), before.cell(col, row));
}
