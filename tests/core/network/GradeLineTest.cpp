// The hydraulic grade line of a computed table: hand-computed cases, the flags at their
// limits, node losses, bad input and what must not change the line.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "network/GradeLine.h"
#include "network/NetworkTree.h"
#include "text/Number.h"

using namespace pluvora::network;
using pluvora::text::FormatFixed;

namespace {

// A computed segment as the table holds it after the pass and the inverts.
struct Seg {
    std::string up, down;
    double length_m = 100;
    double flow_ls = 100;
    double inner_mm = 500;          // pipes
    double invUp = 10.1, invDown = 10.0;
    std::string material = "混凝土管";  // or "矩形明沟 n=0.015" / "梯形明沟 n=… m=…"
    std::array<std::string, 2> channelCells{};  // channel: bottom width, "B×h"
};

SegmentTable tableOf(const std::vector<Seg>& segs, const std::map<std::string, double>& ground = {}) {
    SegmentTable t;
    t.setRowCount(static_cast<int>(segs.size()) + 1);
    for (int r = 1; r <= static_cast<int>(segs.size()); ++r) {
        const Seg& s = segs[static_cast<std::size_t>(r - 1)];
        t.setSegmentNodes(r, s.up, s.down);
        t.setCell(kColLength, r, FormatFixed(2, s.length_m));
        t.setCell(kColDesignFlow, r, FormatFixed(2, s.flow_ls));
        t.setCell(kColMaterial, r, s.material);
        if (isChannelText(s.material)) {
            t.setCell(kColDiameter, r, s.channelCells[0]);
            t.setCell(kColInner, r, s.channelCells[1]);
        } else {
            t.setCell(kColDiameter, r, "d" + FormatFixed(0, s.inner_mm));
            t.setCell(kColInner, r, FormatFixed(0, s.inner_mm));
        }
        t.setCell(kColUpInvert, r, FormatFixed(3, s.invUp));
        t.setCell(kColDownInvert, r, FormatFixed(3, s.invDown));
    }
    for (const auto& [node, z] : ground) t.setGroundElevation(node, FormatFixed(3, z));
    return t;
}

GradeLineRequest requestWith(const std::string& outfall) {
    GradeLineRequest q;
    q.outfallLevelText = outfall;
    q.pipeRoughness = [](const std::string& material) -> std::optional<double> {
        if (material == "混凝土管") return 0.013;
        return std::nullopt;
    };
    return q;
}

double levelOf(const GradeLineOutcome& o, const std::string& node) {
    const GradeLineNode* n = o.node(node);
    EXPECT_NE(n, nullptr) << node;
    EXPECT_TRUE(n && n->level_m) << node;
    return n && n->level_m ? *n->level_m : NAN;
}

// The hand values (D = 0.5 m, n = 0.013, g = 9.81):
//  full section A = π·0.5²/4 = 0.196350 m², R = D/4 = 0.125 m, R^(4/3) = 0.062500;
//  Q = 0.2 m³/s: S_f = (0.013·0.2)² / (0.196350²·0.0625^(1)…) = 6.76e-6 / (0.0385531·0.0625…)
//  worked out: R^(4/3) = 0.125^(4/3) = 0.0625, S_f = 6.76e-6 / 0.00240957 = 0.0028055.
//  Q = 0.1 m³/s at S = 0.003: normal depth from A·R^(2/3)·√S/n = Q on the circle,
//  θ = 2·acos(1 − 2y/D), A = D²/8·(θ − sinθ), P = D·θ/2: y_n = 0.24513 m; critical depth
//  A³/T = Q²/g with T = D·sin(θ/2): y_c = 0.21267 m (mild: y_n > y_c).
//  Q = 0.1 m³/s at S = 0.001: y_n = 0.35008 m; from a tailwater depth of 0.45 m the M1 curve
//  dy/dx = (S − S_f)/(1 − Fr²), integrated upstream over 100 m in 100 000 Runge–Kutta
//  steps, reaches 0.41282 m: level 10.1 + 0.41282 = 10.51282 m.
//  Rectangular channel b = 1.0 m, n = 0.015, Q = 0.5 m³/s, S = 0.001: y_n from
//  b·y·(b·y/(b + 2y))^(2/3)·√S/n = Q: 0.57222 m; y_c = (Q²/(g·b²))^(1/3) = 0.29428 m.
struct HandCase {
    const char* name;
    Seg seg;
    std::string outfall;
    double downLevel, upLevel, tolerance;
    bool full;
};

TEST(GradeLine, HandComputedSingleSegments) {
    const Seg mild{"1", "2", 100, 100, 500, 10.3, 10.0};
    const Seg flat{"1", "2", 100, 100, 500, 10.1, 10.0};
    const Seg pressure{"1", "2", 100, 200, 500, 10.3, 10.0};
    Seg channel{"1", "2", 100, 500, 0, 10.1, 10.0, "矩形明沟 n=0.015", {"1.00", "1.00×0.80"}};
    const HandCase cases[] = {
        // Free outfall: normal depth (> critical) at both ends of a uniform pipe.
        {"free outfall", mild, "", 10.0 + 0.24513, 10.3 + 0.24513, 0.0005, false},
        // An empty text and a level below the invert both give the free outfall.
        {"below invert", mild, "9.5", 10.0 + 0.24513, 10.3 + 0.24513, 0.0005, false},
        // Exactly at the invert: no depth, free outfall too.
        {"at invert", mild, "10.000", 10.0 + 0.24513, 10.3 + 0.24513, 0.0005, false},
        // Tailwater 11.0 above the crown 10.5 along the whole pipe: 11.0 + 100·0.0028055.
        {"pressure", pressure, "11.0", 11.0, 11.0 + 100 * 0.0028055, 0.0002, true},
        // Tailwater between invert and crown: the M1 backwater curve.
        {"backwater", flat, "10.45", 10.45, 10.51282, 0.002, false},
        // A tailwater below normal depth is held at normal depth (10.0 + 0.35008).
        {"low tailwater", flat, "10.2", 10.0 + 0.35008, 10.1 + 0.35008, 0.0005, false},
        // An open channel, free outfall: its normal depth.
        {"channel", channel, "", 10.0 + 0.57222, 10.1 + 0.57222, 0.0005, false},
    };
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GradeLineOutcome o = computeGradeLine(tableOf({c.seg}), requestWith(c.outfall));
        ASSERT_FALSE(o.inputError);
        EXPECT_NEAR(levelOf(o, "2"), c.downLevel, c.tolerance);
        EXPECT_NEAR(levelOf(o, "1"), c.upLevel, c.tolerance);  // a head node: K = 0
        ASSERT_EQ(o.segments.size(), 1u);
        EXPECT_NEAR(*o.segments[0].upLevel_m, c.upLevel, c.tolerance);
        EXPECT_EQ(o.segments[0].full, c.full);
    }
}

// The number of standard steps per segment: the default's levels on long pipes (160–180 m) lie within
// 0.1 mm of eight times as many steps, on a backwater curve that does move the level (more
// than 2 cm off both the tailwater and normal depth at the head).
TEST(GradeLine, DefaultStepCountIsConverged) {
    const std::vector<Seg> longPipes{{"1", "2", 180, 120, 600, 10.28, 10.10}, {"2", "3", 160, 140, 600, 10.10, 9.94}};
    GradeLineRequest q = requestWith("10.45");
    const GradeLineOutcome coarse = computeGradeLine(tableOf(longPipes), q);
    q.standardSteps = 8 * kStandardSteps;
    const GradeLineOutcome fine = computeGradeLine(tableOf(longPipes), q);
    for (const char* n : {"1", "2"}) EXPECT_NEAR(levelOf(coarse, n), levelOf(fine, n), 0.0001) << n;
    // Normal depth on segment 1-2 (Q = 0.12 m³/s, S = 0.001, D = 0.6 m, n = 0.013) is
    // 0.34124 m (Manning on the circle, bisection): the head lies more than 2 cm off normal
    // flow and off the tailwater's level.
    const double head = levelOf(fine, "1");
    EXPECT_GT(head - (10.28 + 0.34124), 0.02);
    EXPECT_GT(std::abs(head - 10.45), 0.02);
}

TEST(GradeLine, OutfallBelowInvertIsFreeWithNote) {
    const GradeLineOutcome o = computeGradeLine(tableOf({{"1", "2", 100, 100, 500, 10.3, 10.0}}), requestWith("9.5"));
    ASSERT_EQ(o.notes.size(), 1u);
    EXPECT_NE(o.notes[0].find("出水口\"2\""), std::string::npos) << o.notes[0];
    EXPECT_NE(o.notes[0].find("按自由出流计算"), std::string::npos) << o.notes[0];
    // Just above the invert is a tailwater (held at normal depth), and no note.
    const GradeLineOutcome above = computeGradeLine(tableOf({{"1", "2", 100, 100, 500, 10.3, 10.0}}), requestWith("10.001"));
    EXPECT_TRUE(above.notes.empty());
}

// Junction J with two branches A→J, B→J and J→O; tailwater 12.0 keeps every pipe full.
//   J→O: D 0.6, Q 0.3: A = 0.282743, R^(4/3) = 0.15^(4/3) = 0.079693,
//        S_f = (0.013·0.3)²/(0.282743²·0.079693) = 0.0023872, L 80 → 0.190976;
//        v = 0.3/0.282743 = 1.061033, v²/2g = 0.057380; junction K 0.40 → 0.022952.
//        H_J = 12.0 + 0.190976 + 0.022952 = 12.213928.
//   A→J, B→J: D 0.4, Q 0.15: S_f = 0.0051878, L 60 → 0.311268; head nodes K 0:
//        H_A = H_B = 12.213928 + 0.311268 = 12.525196.
TEST(GradeLine, JunctionLossAndCoefficients) {
    const std::vector<Seg> segs{{"A", "J", 60, 150, 400, 10.6, 10.4},
                                {"B", "J", 60, 150, 400, 10.6, 10.4},
                                {"J", "O", 80, 300, 600, 10.2, 10.0}};
    struct Case {
        const char* name;
        std::function<void(GradeLineRequest&)> set;
        double k;  // at J
    };
    const Case cases[] = {
        {"default junction", [](GradeLineRequest&) {}, 0.40},
        {"one K for all", [](GradeLineRequest& q) { q.nodeLossText = "1.0"; }, 1.0},
        {"per node over all", [](GradeLineRequest& q) { q.nodeLossText = "1.0", q.nodeLossTexts["J"] = "0.25"; }, 0.25},
        {"kind set to bend", [](GradeLineRequest& q) { q.nodeKinds["J"] = NodeKind::Bend; }, 0.70},
        {"kind straight", [](GradeLineRequest& q) { q.nodeKinds["J"] = NodeKind::Straight; }, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GradeLineRequest q = requestWith("12.0");
        c.set(q);
        const GradeLineOutcome o = computeGradeLine(tableOf(segs), q);
        ASSERT_FALSE(o.inputError);
        EXPECT_DOUBLE_EQ(o.node("J")->lossK, c.k);
        const double hj = 12.0 + 0.190976 + c.k * 0.057380;
        EXPECT_NEAR(levelOf(o, "J"), hj, 0.0002);
        const double headK = c.name == std::string("one K for all") || c.name == std::string("per node over all") ? 1.0 : 0.0;
        // v in the 0.4 m branch: 0.15/0.125664 = 1.193662, v²/2g = 0.072621.
        EXPECT_NEAR(levelOf(o, "A"), hj + 0.311268 + headK * 0.072621, 0.0002);
        EXPECT_NEAR(levelOf(o, "B"), hj + 0.311268 + headK * 0.072621, 0.0002);
        EXPECT_NEAR(levelOf(o, "O"), 12.0, 1e-9);
    }
    // The kinds the joins give: J junction, heads and the outlet straight through.
    const GradeLineOutcome o = computeGradeLine(tableOf(segs), requestWith("12.0"));
    EXPECT_EQ(o.node("J")->kind, NodeKind::Junction);
    EXPECT_EQ(o.node("A")->kind, NodeKind::Straight);
}

// Flags at their limits. One pipe 1→2, inverts 10.3/10.0, D 0.5: crown at node 2 is 10.500.
// The outlet node's level is the tailwater itself (above normal depth 0.245).
TEST(GradeLine, FlagsAtTheirLimits) {
    struct Case {
        const char* name;
        std::string tailwater, freeboard;
        double ground;
        bool pressure, overflow;
    };
    const Case cases[] = {
        {"level at the crown", "10.500", "", 20.0, false, false},
        {"level 1 mm above the crown", "10.501", "", 20.0, true, false},
        {"level at the ground, freeboard 0", "10.400", "", 10.400, false, false},
        {"level 1 mm above the ground", "10.401", "", 10.400, false, true},
        {"exactly the freeboard below ground", "10.400", "0.5", 10.900, false, false},
        {"1 mm less than the freeboard", "10.401", "0.5", 10.900, false, true},
        {"above crown and ground", "11.000", "", 10.900, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GradeLineRequest q = requestWith(c.tailwater);
        q.freeboardText = c.freeboard;
        const GradeLineOutcome o =
            computeGradeLine(tableOf({{"1", "2", 100, 100, 500, 10.3, 10.0}}, {{"2", c.ground}}), q);
        const GradeLineNode* n = o.node("2");
        ASSERT_TRUE(n && n->level_m);
        EXPECT_EQ(n->pressure, c.pressure);
        EXPECT_EQ(n->overflowRisk, c.overflow);
        ASSERT_TRUE(n->belowGround_m);
        EXPECT_NEAR(*n->belowGround_m, c.ground - pluvora::text::textToFloat(c.tailwater), 1e-9);
        std::vector<std::string> flags;
        if (c.pressure) flags.push_back("压力流");
        if (c.overflow) flags.push_back("溢流风险");
        EXPECT_EQ(n->flags(), flags);
    }
}

TEST(GradeLine, BadNumbersGetTheBalloon) {
    struct Case {
        std::function<void(GradeLineRequest&)> set;
        GradeLineField field;
        std::string node, message;
    };
    const Case cases[] = {
        {[](GradeLineRequest& q) { q.outfallLevelText = "十米"; }, GradeLineField::OutfallLevel, "",
         "出错：出水口水位数值有误，请检查！"},
        {[](GradeLineRequest& q) { q.outletLevelTexts["2"] = "1.2.3"; }, GradeLineField::OutfallLevel, "2",
         "出错：出水口\"2\"的水位数值有误，请检查！"},
        {[](GradeLineRequest& q) { q.nodeLossText = "abc"; }, GradeLineField::NodeLoss, "", "出错：局部损失系数数值有误，请检查！"},
        {[](GradeLineRequest& q) { q.nodeLossTexts["1"] = "-0.1"; }, GradeLineField::NodeLoss, "1",
         "出错：节点\"1\"的局部损失系数数值有误，请检查！"},
        {[](GradeLineRequest& q) { q.freeboardText = "x"; }, GradeLineField::Freeboard, "", "出错：安全超高数值有误，请检查！"},
        {[](GradeLineRequest& q) { q.freeboardText = "-0.001"; }, GradeLineField::Freeboard, "", "出错：安全超高数值有误，请检查！"},
        // Magnitudes no network has: beyond ±10,000 m, a K above 1000.
        {[](GradeLineRequest& q) { q.outfallLevelText = "1e20"; }, GradeLineField::OutfallLevel, "",
         "出错：出水口水位数值有误，请检查！"},
        {[](GradeLineRequest& q) { q.outfallLevelText = "-10000.001"; }, GradeLineField::OutfallLevel, "",
         "出错：出水口水位数值有误，请检查！"},
        {[](GradeLineRequest& q) { q.outletLevelTexts["2"] = "1e308"; }, GradeLineField::OutfallLevel, "2",
         "出错：出水口\"2\"的水位数值有误，请检查！"},
        {[](GradeLineRequest& q) { q.nodeLossText = "1000.001"; }, GradeLineField::NodeLoss, "", "出错：局部损失系数数值有误，请检查！"},
        {[](GradeLineRequest& q) { q.freeboardText = "10000.001"; }, GradeLineField::Freeboard, "", "出错：安全超高数值有误，请检查！"},
    };
    for (const Case& c : cases) {
        GradeLineRequest q = requestWith("");
        c.set(q);
        const GradeLineOutcome o = computeGradeLine(tableOf({{"1", "2"}}), q);
        ASSERT_TRUE(o.inputError) << c.message;
        EXPECT_EQ(o.inputError->field, c.field);
        EXPECT_EQ(o.inputError->node, c.node);
        EXPECT_EQ(o.inputError->message, c.message);
        EXPECT_TRUE(o.nodes.empty());
    }
    // Zero is a valid K and freeboard; an empty text takes the default.
    GradeLineRequest q = requestWith(" ");
    q.nodeLossText = "0";
    q.freeboardText = "0";
    EXPECT_FALSE(computeGradeLine(tableOf({{"1", "2"}}), q).inputError);
    // Exactly at the limits: taken. A tailwater of 10,000 m stands there, far above the crown.
    GradeLineRequest high = requestWith("10000");
    high.nodeLossText = "1000";
    high.freeboardText = "10000";
    const GradeLineOutcome o = computeGradeLine(tableOf({{"1", "2"}}, {{"2", 11.0}}), high);
    ASSERT_FALSE(o.inputError);
    EXPECT_EQ(levelOf(o, "2"), 10000.0);
    EXPECT_TRUE(o.node("2")->pressure);
    EXPECT_EQ(o.node("2")->belowGround_m, 11.0 - 10000.0);
    EXPECT_TRUE(o.node("2")->overflowRisk);
    EXPECT_FALSE(computeGradeLine(tableOf({{"1", "2"}}), requestWith("-10000")).inputError);
}

// Elevations far beyond any ground (a typing error in the table) give levels and flags, not
// a wrong comparison: a tailwater above a crown at 1e15 m is pressure flow.
TEST(GradeLine, HugeElevationsCompareSafely) {
    const Seg high{"1", "2", 100, 100, 500, 1e15 + 0.3, 1e15};
    const GradeLineOutcome o = computeGradeLine(tableOf({high}, {{"2", 1e15 + 3}}), requestWith(""));
    ASSERT_FALSE(o.inputError);
    const GradeLineNode* out = o.node("2");
    ASSERT_TRUE(out && out->level_m);
    EXPECT_GT(*out->level_m, 1e15);
    EXPECT_FALSE(out->pressure);
    ASSERT_TRUE(out->belowGround_m);
    EXPECT_GT(*out->belowGround_m, 2.0);
    EXPECT_FALSE(out->overflowRisk);
}

// Per-outlet levels over the one for all; a segment without inverts stops the line above it.
TEST(GradeLine, OutletsAndMissingInverts) {
    std::vector<Seg> segs{{"1", "2", 100, 200, 500, 10.3, 10.0}, {"3", "4", 100, 200, 500, 10.3, 10.0}};
    GradeLineRequest q = requestWith("11.0");
    q.outletLevelTexts["4"] = "12.0";
    const GradeLineOutcome o = computeGradeLine(tableOf(segs), q);
    EXPECT_NEAR(levelOf(o, "1"), 11.0 + 100 * 0.0028055, 0.0002);
    EXPECT_NEAR(levelOf(o, "3"), 12.0 + 100 * 0.0028055, 0.0002);

    SegmentTable t = tableOf({{"1", "2", 100, 100, 500, 10.5, 10.3}, {"2", "3", 100, 100, 500, 10.3, 10.0}});
    t.setCell(kColUpInvert, 2, "");
    const GradeLineOutcome stopped = computeGradeLine(t, requestWith(""));
    EXPECT_FALSE(stopped.node("1")->level_m);
    EXPECT_FALSE(stopped.node("2")->level_m);
    ASSERT_EQ(stopped.notes.size(), 1u);
    EXPECT_NE(stopped.notes[0].find("管段\"2-3\""), std::string::npos) << stopped.notes[0];
}

// What must not change the line: every elevation 10 m higher shifts every level by exactly
// 10 m; renamed nodes and reordered rows give the same levels; a segment split into two equal
// halves with a straight-through node between (K 0) gives the same head level.
TEST(GradeLine, Invariants) {
    const std::vector<Seg> base{{"1", "2", 120, 180, 500, 10.48, 10.12}, {"2", "3", 90, 260, 600, 10.02, 9.75}};
    const GradeLineOutcome o = computeGradeLine(tableOf(base, {{"1", 12.5}, {"2", 12.2}, {"3", 11.9}}), requestWith("10.35"));

    std::vector<Seg> shifted = base;
    for (Seg& s : shifted) s.invUp += 10, s.invDown += 10;
    const GradeLineOutcome up = computeGradeLine(tableOf(shifted, {{"1", 22.5}, {"2", 22.2}, {"3", 21.9}}), requestWith("20.35"));
    for (const char* n : {"1", "2", "3"}) {
        EXPECT_NEAR(levelOf(up, n) - levelOf(o, n), 10.0, 1e-6) << n;
        EXPECT_EQ(up.node(n)->belowGround_m, o.node(n)->belowGround_m) << n;
    }

    const std::vector<Seg> renamed{{"W2", "OUT", 90, 260, 600, 10.02, 9.75}, {"W1", "W2", 120, 180, 500, 10.48, 10.12}};
    const GradeLineOutcome r = computeGradeLine(tableOf(renamed), requestWith("10.35"));
    EXPECT_NEAR(levelOf(r, "W1"), levelOf(o, "1"), 1e-9);
    EXPECT_NEAR(levelOf(r, "W2"), levelOf(o, "2"), 1e-9);

    // Pressure flow split in two (the standard-step count does not matter for it).
    const GradeLineOutcome whole = computeGradeLine(tableOf({{"1", "2", 100, 200, 500, 10.3, 10.0}}), requestWith("11.0"));
    const GradeLineOutcome halves =
        computeGradeLine(tableOf({{"1", "m", 50, 200, 500, 10.3, 10.15}, {"m", "2", 50, 200, 500, 10.15, 10.0}}), requestWith("11.0"));
    EXPECT_NEAR(levelOf(halves, "1"), levelOf(whole, "1"), 1e-9);
}

}  // namespace
