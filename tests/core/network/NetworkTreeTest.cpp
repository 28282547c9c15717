// Branched networks: the pass over a tree, refused networks, inverts and the profile.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "PassFixture.h"
#include "network/DetailFile.h"
#include "network/NetworkPass.h"
#include "network/NetworkTree.h"
#include "network/SegmentEditor.h"
#include "text/Number.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

using namespace pluvora::network;
namespace fs = std::filesystem;

namespace {

const fs::path kBranchedFixture = fs::path(PLUVORA_SOURCE_DIR) / "tests/core/network/fixtures/branched-network.txt";

SegmentTable loadFixture() {
    SegmentTable t;
    loadDetailFile(kBranchedFixture, t);
    return t;
}

using passfixture::runPass;

// A segment of a hand-made table.
struct Seg {
    std::string up, down;
    double length = 100, areaHa = 0.1, psi = 0.6, slope = 3, extraFlow = 0;
};

SegmentTable tableOf(const std::vector<Seg>& segs) {
    SegmentTable t;
    for (const Seg& s : segs) {
        SegmentInput in;
        in.length = s.length;
        in.area = s.areaHa;
        in.returnPeriod = 3;
        in.runoffCoefficient = s.psi;
        in.material = "塑料管";
        in.slope = s.slope;
        in.additionalFlow = s.extraFlow;
        in.nodes = SegmentNodesInput{s.up, s.down, "", ""};
        t.writeSegmentRow(SegmentEditMode::Add, in);
    }
    return t;
}

// The branched example of the fixture file, computed by hand.
//
// Fixture formula q = 2011·(1 + 0.811·lg P) / (t + 8)^0.711 L/(s·ha), P = 3 a; t1 = 10 min;
// 塑料管 dn200/300/400/500 with inner diameters 190/285/380/475 mm, n = 0.009, full-pipe
// Manning v = R^(2/3)·S^(1/2)/n with R = D/4, the smallest diameter that carries Q.
//
// Trunk 1→2→3→4→5 (outlet 5); lateral A 6→2; lateral B 7→8→3; lateral C 9→4 with an
// additional flow of 5 L/s. Rows as in the file (not in flow order):
//   row  seg  L m   A ha  ψ     S ‰  Qa
//   1    1-2  120   0.20  0.60  4    0
//   2    2-3  150   0.18  0.60  3    0
//   3    6-2  100   0.15  0.50  5    0
//   4    8-3  220   0.12  0.55  3    0
//   5    7-8  200   0.22  0.55  3    0
//   6    3-4  130   0.15  0.60  3    0
//   7    4-5  160   0.12  0.60  3    5
//   8    9-4   90   0.10  0.70  5    5
// Additional flow Qa is what the segment itself carries from outside, as the user worked it
// out: the 5 L/s entering 9-4 is repeated on 4-5, below it, and each segment adds its own.
// Order (upstream first, lowest row first among those ready): 1, 3, 2, 5, 4, 6, 8, 7.
//
// Head segments 1-2, 6-2, 7-8, 9-4: passed area 0, t = 10.000, ψavg = ψ,
//   q(10) = 2011·1.38695/18^0.711 = 357.2504 → 357.25.
//   1-2: Q = 0.600·357.2504·0.20 = 42.87; dn200 carries 23.6 L/s at 4‰, dn300 (D 0.285):
//        v = (0.07125)^(2/3)·0.004^0.5/0.009 = 1.2077 → 1.21, Qc = 77.047; tf = 120/1.2077/60 = 1.656.
//   6-2: Q = 0.500·357.2504·0.15 = 26.79; dn200 (0.190) at 5‰: v = 1.0304 → 1.03,
//        Qc = 29.217; tf = 100/1.0304/60 = 1.617.
//   7-8: Q = 0.550·357.2504·0.22 = 43.23; dn300 at 3‰: v = 1.0459 → 1.05, Qc = 66.725;
//        tf = 200/1.0459/60 = 3.187.
//   9-4: Q = 0.700·357.2504·0.10 + 5 = 25.01 + 5 = 30.01; dn200 carries 29.2 < 30.01, dn300
//        at 5‰: v = 1.3503 → 1.35, Qc = 86.141; tf = 90/1.3503/60 = 1.111.
// 8-3: one segment above (7-8): T = 0.22, t = 10 + 3.187 = 13.187, ψavg = (0.55·0.12 +
//   0.22·0.55)/0.34 = 0.550, q = 318.1530 → 318.15, Q = 0.550·318.153·0.34 = 59.49; dn300 at
//   3‰ (66.725); tf = 220/1.0459/60 = 3.506.
// 2-3: joins 1-2 and 6-2 at node 2: T = 0.20 + 0.15 = 0.35; t = max(10 + 1.656, 10 + 1.617)
//   = 11.656 (the trunk); ψavg = (0.60·0.18 + 0.20·0.600 + 0.15·0.500)/0.53 = 0.303/0.53 =
//   0.572; q = 335.5802 → 335.58; Q = 0.572·335.5802·0.53 = 101.73; dn300 carries 66.7, dn400
//   (0.380) at 3‰: v = 1.2671 → 1.27, Qc = 143.700; tf = 150/1.2671/60 = 1.973.
// 3-4: joins 2-3 and 8-3 at node 3: T = 0.53 + 0.34 = 0.87; t = max(11.656 + 1.973 =
//   13.629, 13.187 + 3.506 = 16.693) = 16.693: the longer time comes from lateral B;
//   ψavg = (0.60·0.15 + 0.53·0.572 + 0.34·0.550)/1.02 = 0.58016/1.02 = 0.569;
//   q = 285.3326 → 285.33; Q = 0.569·285.3326·1.02 = 165.60; dn500 (0.475) at 3‰:
//   v = 1.4703 → 1.47, Qc = 260.546; tf = 130/1.4703/60 = 1.474.
// 4-5: joins 3-4 and 9-4 at node 4: T = 1.02 + 0.10 = 1.12; t = max(16.693 + 1.474 =
//   18.167, 10 + 1.111) = 18.167; ψavg = (0.60·0.12 + 1.02·0.569 + 0.10·0.700)/1.24 =
//   0.72238/1.24 = 0.583; q = 273.8094 → 273.81; Q = 0.583·273.8094·1.24 + 5 (its own Qa) =
//   197.94 + 5 = 202.94; dn500 (260.546); tf = 160/1.4703/60 = 1.814.
// Totals: length 1170.00 m; area (outlet 4-5: 1.12 + 0.12) 1.2400 ha.
//
// Inverts, cover 0.7 m, ground 1: 20.00, 2: 19.80, 3: 19.50, 4: 19.30, 5: 19.00, 6: 20.30,
// 7: 20.50, 9: 19.70 (node 8 none). Heads: ground − 0.7 − max(nominal, inner):
//   1-2: 20.00 − 0.7 − 0.300 = 19.000 → 19.000 − 120·0.004 = 18.520
//   6-2: 20.30 − 0.7 − 0.200 = 19.400 → 18.900
//   7-8: 20.50 − 0.7 − 0.300 = 19.500 → 18.900
//   9-4: 19.70 − 0.7 − 0.300 = 18.700 → 18.250
// Below, the lowest of: ground − cover − height; each incoming crown − inner diameter;
// each incoming invert:
//   8-3: crown 18.900 + 0.285 − 0.285 = 18.900, invert 18.900 (no ground at 8) → 18.900 → 18.240
//   2-3: min(19.80 − 0.7 − 0.4 = 18.700, 18.520 + 0.285 − 0.380 = 18.425, 18.520,
//        18.900 + 0.190 − 0.380 = 18.710, 18.900) = 18.425 → 18.425 − 0.450 = 17.975
//   3-4: min(19.50 − 0.7 − 0.5 = 18.300, 17.975 + 0.380 − 0.475 = 17.880, 17.975,
//        18.240 + 0.285 − 0.475 = 18.050, 18.240) = 17.880 → 17.490 (lateral B drops in 0.360 m above)
//   4-5: min(19.30 − 0.7 − 0.5 = 18.100, 17.490 + 0.475 − 0.475 = 17.490, 17.490,
//        18.250 + 0.285 − 0.475 = 18.060, 18.250) = 17.490 → 17.490 − 0.480 = 17.010
// Deepest end: node 5, 19.00 − 17.010 = 1.990 m. Smallest cover: 6-2 at node 2,
// 19.80 − 18.900 − 0.200 = 0.700 m, exactly the minimum.
struct HandRow {
    const char* number;
    const char* passed;
    const char* concTime;
    const char* flowTime;
    const char* intensity;
    const char* avgRunoff;
    const char* unitFlow;
    const char* designFlow;
    const char* diameter;
    const char* inner;
    const char* velocity;
    const char* capacity;
    const char* fall;
    const char* upInvert;
    const char* downInvert;
};
const HandRow kHand[] = {
    {"1-2", "0.0000", "10.000", "1.656", "357.25", "0.600", "214.35", "42.87", "dn300", "285", "1.21", "77.047", "0.480", "19.000", "18.520"},
    {"2-3", "0.3500", "11.656", "1.973", "335.58", "0.572", "191.95", "101.73", "dn400", "380", "1.27", "143.700", "0.450", "18.425", "17.975"},
    {"6-2", "0.0000", "10.000", "1.617", "357.25", "0.500", "178.63", "26.79", "dn200", "190", "1.03", "29.217", "0.500", "19.400", "18.900"},
    {"8-3", "0.2200", "13.187", "3.506", "318.15", "0.550", "174.98", "59.49", "dn300", "285", "1.05", "66.725", "0.660", "18.900", "18.240"},
    {"7-8", "0.0000", "10.000", "3.187", "357.25", "0.550", "196.49", "43.23", "dn300", "285", "1.05", "66.725", "0.600", "19.500", "18.900"},
    {"3-4", "0.8700", "16.693", "1.474", "285.33", "0.569", "162.35", "165.60", "dn500", "475", "1.47", "260.546", "0.390", "17.880", "17.490"},
    {"4-5", "1.1200", "18.167", "1.814", "273.81", "0.583", "159.63", "202.94", "dn500", "475", "1.47", "260.546", "0.480", "17.490", "17.010"},
    {"9-4", "0.0000", "10.000", "1.111", "357.25", "0.700", "250.08", "30.01", "dn300", "285", "1.35", "86.141", "0.450", "18.700", "18.250"},
};
// The inputs of the fixture's rows: length, area, return period, ψ, additional flow,
// material, slope.
const char* const kInputs[][7] = {
    {"120.00", "0.2000", "3.0", "0.600", "0.00", "塑料管", "4.0"}, {"150.00", "0.1800", "3.0", "0.600", "0.00", "塑料管", "3.0"},
    {"100.00", "0.1500", "3.0", "0.500", "0.00", "塑料管", "5.0"}, {"220.00", "0.1200", "3.0", "0.550", "0.00", "塑料管", "3.0"},
    {"200.00", "0.2200", "3.0", "0.550", "0.00", "塑料管", "3.0"}, {"130.00", "0.1500", "3.0", "0.600", "0.00", "塑料管", "3.0"},
    {"160.00", "0.1200", "3.0", "0.600", "5.00", "塑料管", "3.0"}, {"90.00", "0.1000", "3.0", "0.700", "5.00", "塑料管", "5.0"},
};

void expectHandTable(const SegmentTable& t) {
    ASSERT_EQ(t.dataRowCount(), 8);
    for (int r = 1; r <= 8; ++r) {
        const HandRow& h = kHand[r - 1];
        SCOPED_TRACE(std::string("row ") + std::to_string(r) + " " + h.number);
        const int inputCols[] = {kColLength, kColArea, kColReturnPeriod, kColRunoff, kColExtraFlow, kColMaterial, kColSlope};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(t.cell(inputCols[i], r), kInputs[r - 1][i]);
        EXPECT_EQ(t.cell(kColNumber, r), h.number);
        EXPECT_EQ(t.cell(kColPassedArea, r), h.passed);
        EXPECT_EQ(t.cell(kColConcTime, r), h.concTime);
        EXPECT_EQ(t.cell(kColFlowTime, r), h.flowTime);
        EXPECT_EQ(t.cell(kColIntensity, r), h.intensity);
        EXPECT_EQ(t.cell(kColAvgRunoff, r), h.avgRunoff);
        EXPECT_EQ(t.cell(kColUnitFlow, r), h.unitFlow);
        EXPECT_EQ(t.cell(kColDesignFlow, r), h.designFlow);
        EXPECT_EQ(t.cell(kColDiameter, r), h.diameter);
        EXPECT_EQ(t.cell(kColInner, r), h.inner);
        EXPECT_EQ(t.cell(kColVelocity, r), h.velocity);
        EXPECT_EQ(t.cell(kColCapacity, r), h.capacity);
        EXPECT_EQ(t.cell(kColFall, r), h.fall);
        EXPECT_EQ(t.cell(kColUpInvert, r), h.upInvert);
        EXPECT_EQ(t.cell(kColDownInvert, r), h.downInvert);
    }
    EXPECT_EQ(t.totalPipeLength, "1170.00");
    EXPECT_EQ(t.totalAreaNum, "1.2400");
}

TEST(BranchedNetwork, EveryCellMatchesTheHandComputation) {
    passfixture::Session f;
    SegmentTable t = loadFixture();
    ASSERT_TRUE(t.hasEditedNodes());
    ASSERT_EQ(runPass(t, f), "");
    const std::vector<InvertNote> notes = CalcInverts(t, InvertSettings{});
    expectHandTable(t);
    // Cover exactly 0.700 at node 2 (6-2) is no note; no maximum depth set.
    EXPECT_TRUE(notes.empty()) << notes.front().message;

    // Re-calculation with the diameters found gives the same table.
    SegmentTable again = t;
    ASSERT_EQ(runPass(again, f, true), "");
    CalcInverts(again, InvertSettings{});
    expectHandTable(again);
}

TEST(BranchedNetwork, MaximumDepthWarnsAboveItsBoundaryOnly) {
    passfixture::Session f;
    SegmentTable t = loadFixture();
    ASSERT_EQ(runPass(t, f), "");
    InvertSettings at{0.7, 1.99};  // node 5 lies exactly 1.990 deep
    EXPECT_TRUE(CalcInverts(t, at).empty());
    InvertSettings below{0.7, 1.989};
    const std::vector<InvertNote> notes = CalcInverts(t, below);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, InvertNoteKind::TooDeep);
    EXPECT_EQ(notes[0].row, 7);
    EXPECT_EQ(notes[0].node, "5");
    EXPECT_EQ(notes[0].message, "管段\"4-5\"在节点\"5\"处埋深1.990m，大于最大埋深1.989m");
    // A larger cover lowers every head and so every invert below.
    CalcInverts(t, InvertSettings{0.8, std::nullopt});
    EXPECT_EQ(t.cell(kColUpInvert, 1), "18.900");
    EXPECT_EQ(t.cell(kColDownInvert, 7), "16.910");
}

TEST(BranchedNetwork, MissingGroundStopsTheInvertsBelowAndSaysWhere) {
    passfixture::Session f;
    SegmentTable t = loadFixture();
    t.setGroundElevation("9", "");
    ASSERT_EQ(runPass(t, f), "");
    const std::vector<InvertNote> notes = CalcInverts(t, InvertSettings{});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, InvertNoteKind::MissingGround);
    EXPECT_EQ(notes[0].row, 8);
    EXPECT_EQ(notes[0].message, "节点\"9\"没有地面标高，管段\"9-4\"及其下游无法推算管内底标高");
    EXPECT_EQ(t.cell(kColUpInvert, 8), "");
    EXPECT_EQ(t.cell(kColUpInvert, 7), "");  // 4-5 depends on 9-4
    EXPECT_EQ(t.cell(kColDownInvert, 7), "");
    EXPECT_EQ(t.cell(kColUpInvert, 6), "17.880");  // 3-4 does not
}

TEST(BranchedNetwork, ShallowCoverWhereTheGroundFallsFasterThanThePipe) {
    passfixture::Session f;
    SegmentTable t = tableOf({{"A", "B", 100, 0.1, 0.6, 3}});
    t.setGroundElevation("A", "10.00");
    t.setGroundElevation("B", "9.40");
    ASSERT_EQ(runPass(t, f), "");
    ASSERT_EQ(t.cell(kColDiameter, 1), "dn200");
    const std::vector<InvertNote> notes = CalcInverts(t, InvertSettings{});
    // 10.00 − 0.7 − 0.200 = 9.100 → 9.100 − 0.300 = 8.800; cover at B 9.40 − 8.800 − 0.2 = 0.400.
    EXPECT_EQ(t.cell(kColUpInvert, 1), "9.100");
    EXPECT_EQ(t.cell(kColDownInvert, 1), "8.800");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, InvertNoteKind::ShallowCover);
    EXPECT_EQ(notes[0].message, "管段\"A-B\"在节点\"B\"处覆土0.400m，小于最小覆土0.700m");
}

TEST(BranchedNetwork, ProfileElevationsAtEveryNode) {
    passfixture::Session f;
    SegmentTable t = loadFixture();
    ASSERT_EQ(runPass(t, f), "");
    CalcInverts(t, InvertSettings{});
    const Profile p = profileFrom(t, " 7 ");
    struct N {
        const char* name;
        double chainage;
        std::optional<double> ground;
    };
    const N nodes[] = {{"7", 0, 20.50}, {"8", 200, std::nullopt}, {"3", 420, 19.50}, {"4", 550, 19.30}, {"5", 710, 19.00}};
    ASSERT_EQ(p.nodes.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(nodes[i].name);
        EXPECT_EQ(p.nodes[i].name, nodes[i].name);
        EXPECT_DOUBLE_EQ(p.nodes[i].chainage_m, nodes[i].chainage);
        EXPECT_EQ(p.nodes[i].ground_m, nodes[i].ground);
    }
    struct S {
        int row;
        const char* number;
        const char* diameter;
        double slope, up, down, height;
    };
    const S segs[] = {{5, "7-8", "dn300", 3, 19.5, 18.9, 0.285},
                      {4, "8-3", "dn300", 3, 18.9, 18.24, 0.285},
                      {6, "3-4", "dn500", 3, 17.88, 17.49, 0.475},
                      {7, "4-5", "dn500", 3, 17.49, 17.01, 0.475}};
    ASSERT_EQ(p.segments.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(segs[i].number);
        EXPECT_EQ(p.segments[i].row, segs[i].row);
        EXPECT_EQ(p.segments[i].number, segs[i].number);
        EXPECT_EQ(p.segments[i].diameterText, segs[i].diameter);
        EXPECT_DOUBLE_EQ(p.segments[i].slope_permille, segs[i].slope);
        EXPECT_DOUBLE_EQ(*p.segments[i].upInvert_m, segs[i].up);
        EXPECT_DOUBLE_EQ(*p.segments[i].downInvert_m, segs[i].down);
        EXPECT_DOUBLE_EQ(p.segments[i].height_m, segs[i].height);
    }
    // At node 3 lateral B arrives 0.360 m above the trunk's outgoing invert, its crown
    // (18.240 + 0.285 = 18.525) 0.170 m above the outgoing crown (17.880 + 0.475 = 18.355).
    EXPECT_NEAR(*p.segments[1].downInvert_m - *p.segments[2].upInvert_m, 0.360, 1e-9);
    EXPECT_NEAR(*p.segments[1].downCrown() - *p.segments[2].upCrown(), 0.170, 1e-9);
    // A path from a node inside the network; a node no segment leaves.
    EXPECT_EQ(profileFrom(t, "4").nodes.size(), 2u);
    EXPECT_THROW(profileFrom(t, "5"), std::invalid_argument);
    EXPECT_THROW(profileFrom(t, "nowhere"), std::invalid_argument);
}

// Networks that are no forest: refused with a message naming the segment, the table as it was.
TEST(BranchedNetwork, BadNetworksAreRefusedAndTheTableIsLeftUnchanged) {
    struct Case {
        const char* name;
        std::vector<Seg> segs;
        NetworkFault fault;
        int row;
        const char* message;
    };
    const Case cases[] = {
        {"equal nodes", {{"1", "2"}, {"2", "2"}}, NetworkFault::EqualNodes, 2, "管段\"2-2\"的起点和终点相同（2），请检查！"},
        {"bifurcation", {{"1", "2"}, {"2", "3"}, {"2", "4"}}, NetworkFault::Bifurcation, 3,
         "节点\"2\"有两个下游管段：管段\"2-3\"和管段\"2-4\"，管网不能分叉，请检查！"},
        {"cycle", {{"9", "1"}, {"1", "2"}, {"2", "3"}, {"3", "1"}}, NetworkFault::Cycle, 2,
         "管段\"1-2\"处于环路中（1→2→3→1），管网不能成环，请检查！"},
        {"cycle below a head only", {{"2", "3"}, {"3", "2"}}, NetworkFault::Cycle, 1,
         "管段\"2-3\"处于环路中（2→3→2），管网不能成环，请检查！"},
        {"empty node", {{"1", "2"}, {"", "5"}}, NetworkFault::EmptyNode, 2, "管段\"-5\"的起点或终点为空，请检查！"},
        // Nine nodes are quoted whole; from ten on the first nine and the cycle's length.
        {"cycle of nine", {{"1", "2"}, {"2", "3"}, {"3", "4"}, {"4", "5"}, {"5", "6"}, {"6", "7"}, {"7", "8"}, {"8", "9"}, {"9", "1"}},
         NetworkFault::Cycle, 1, "管段\"1-2\"处于环路中（1→2→3→4→5→6→7→8→9→1），管网不能成环，请检查！"},
        {"cycle of ten",
         {{"1", "2"}, {"2", "3"}, {"3", "4"}, {"4", "5"}, {"5", "6"}, {"6", "7"}, {"7", "8"}, {"8", "9"}, {"9", "10"}, {"10", "1"}},
         NetworkFault::Cycle, 1, "管段\"1-2\"处于环路中（1→2→3→4→5→6→7→8→9→…等10个节点），管网不能成环，请检查！"},
    };
    passfixture::Session f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentTable t = tableOf(c.segs);
        t.totalPipeLength = "old";
        const SegmentTable before = t;
        try {
            buildSegmentGraph(t);
            ADD_FAILURE() << "accepted";
        } catch (const NetworkError& e) {
            EXPECT_EQ(e.fault(), c.fault);
            EXPECT_EQ(e.row(), c.row);
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(runPass(t, f), c.message);
        EXPECT_THROW(CalcInverts(t, InvertSettings{}), NetworkError);
        for (int r = 0; r < before.rowCount(); ++r)
            for (int col = 0; col < kTableColumns; ++col) EXPECT_EQ(t.cell(col, r), before.cell(col, r));
        EXPECT_EQ(t.totalPipeLength, "old");
    }
}

TEST(BranchedNetwork, ALongCycleIsQuotedByItsFirstNodesAndItsLength) {
    // 10,000 segments n → n+1, the last back to the first node: the message names nine.
    constexpr int kSegments = 10000;
    std::vector<Seg> segs;
    for (int i = 0; i < kSegments; ++i) segs.push_back({std::to_string(i), std::to_string((i + 1) % kSegments)});
    const SegmentTable t = tableOf(segs);
    try {
        buildSegmentGraph(t);
        ADD_FAILURE() << "accepted";
    } catch (const NetworkError& e) {
        EXPECT_EQ(e.fault(), NetworkFault::Cycle);
        EXPECT_STREQ(e.what(), "管段\"0-1\"处于环路中（0→1→2→3→4→5→6→7→8→…等10000个节点），管网不能成环，请检查！");
    }
}

TEST(BranchedNetwork, SeveralOutletsAreAllowedAndTheirAreasAdd) {
    passfixture::Session f;
    SegmentTable t = tableOf({{"1", "2", 100, 0.1}, {"3", "4", 100, 0.2}, {"5", "2", 100, 0.3}, {"2", "6", 100, 0.05}});
    ASSERT_EQ(runPass(t, f), "");
    EXPECT_EQ(t.cell(kColPassedArea, 4), "0.4000");
    EXPECT_EQ(t.totalAreaNum, "0.6500");  // outlets 2-6 (0.45) and 3-4 (0.20)
    const SegmentGraph g = buildSegmentGraph(t);
    EXPECT_EQ(g.order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(g.incoming[4], (std::vector<int>{1, 3}));
    EXPECT_EQ(g.next[2], 0);
}

// One rule for additional flows in every table: a segment's 附加流量 is the outside flow
// that segment carries, as the user worked it out (rows below repeat it where it goes on).
// Naming a chain's manholes turns it into a network and must change no number: 50 L/s on
// 1-2 stays on 1-2 in both, 2-3 carries only its rain (and its own 0).
TEST(BranchedNetwork, NamingAChainsManholesChangesNoResult) {
    passfixture::Session f;
    SegmentTable chain = tableOf({{"1", "2", 100, 0.2, 0.6, 3, 50}, {"2", "3", 100, 0.2, 0.6, 3, 0},
                                  {"3", "4", 100, 0.2, 0.6, 3, 0}});
    ASSERT_FALSE(chain.hasEditedNodes());  // nodes equal to the numbering keep the chain
    SegmentTable named = chain;
    named.setSegmentNodes(1, "A", "B");
    named.setSegmentNodes(2, "B", "C");
    named.setSegmentNodes(3, "C", "D");
    ASSERT_TRUE(named.hasEditedNodes());
    ASSERT_EQ(runPass(chain, f), "");
    ASSERT_EQ(runPass(named, f), "");
    for (int r = 1; r <= 3; ++r)
        for (int col = 1; col < kSegmentColumns; ++col)
            EXPECT_EQ(named.cell(col, r), chain.cell(col, r)) << "row " << r << " column " << col;
    EXPECT_EQ(named.totalAreaNum, chain.totalAreaNum);
    EXPECT_EQ(named.totalPipeLength, chain.totalPipeLength);
    // 2-3's design flow is its rain flow alone: ψavg·q·(A + T) with its own Qa of 0.
    const double rain = std::stod(chain.cell(kColUnitFlow, 2)) * 0.4;
    EXPECT_NEAR(std::stod(named.cell(kColDesignFlow, 2)), rain, 0.011);
}

TEST(SegmentNodes, ChainNumberingEditsAndElevationsFollowTheirManholes) {
    SegmentTable t = tableOf({{"1", "2"}, {"2", "3"}, {"3", "4"}});
    EXPECT_FALSE(t.hasEditedNodes());
    EXPECT_TRUE(t.isPureChain());
    EXPECT_EQ(t.segmentNodes(2), (SegmentNodes{"2", "3"}));
    t.setGroundElevation("3", " 12.5 ");
    t.setGroundElevation("4", "12");
    EXPECT_FALSE(t.isPureChain());
    EXPECT_EQ(t.groundText("3"), "12.5");

    // Inserting before row 2 adds a manhole: old nodes 3 and 4 become 4 and 5.
    SegmentInput in;
    in.length = 10;
    in.material = "塑料管";
    t.writeSegmentRow(SegmentEditMode::Insert, in, 2);
    EXPECT_EQ(t.groundText("3"), "");
    EXPECT_EQ(t.groundText("4"), "12.5");
    EXPECT_EQ(t.groundText("5"), "12");
    // Deleting row 2 again merges its two nodes into the upper one.
    t.deleteSegment(2);
    EXPECT_EQ(t.groundText("3"), "12.5");
    EXPECT_EQ(t.groundText("4"), "12");

    // Editing one segment's nodes makes every row's nodes explicit.
    t.setSegmentNodes(3, "3", "X");
    EXPECT_TRUE(t.hasEditedNodes());
    EXPECT_EQ(t.cell(kColNumber, 3), "3-X");
    EXPECT_EQ(t.cell(kColUpNode, 1), "1");
    EXPECT_EQ(t.cell(kColDownNode, 2), "3");
    // Rows move with their nodes and numbers.
    EXPECT_EQ(t.moveSegmentUp(3), 2);
    EXPECT_EQ(t.cell(kColNumber, 2), "3-X");
    EXPECT_EQ(t.cell(kColNumber, 3), "2-3");
    // A network whose last segment was deleted is empty: nothing to compute or draw.
    SegmentTable one = tableOf({{"A", "B"}});
    one.deleteSegment(1);
    ASSERT_TRUE(one.isEmpty());
    EXPECT_TRUE(CalcInverts(one, InvertSettings{}).empty());
    EXPECT_THROW(profileFrom(one, "A"), std::invalid_argument);
    t.clearAllSegments();
    EXPECT_TRUE(t.isPureChain());
}

TEST(SegmentNodes, EditorNodeFieldsOpenWithTheNumberingAndCheckTheirInput) {
    SegmentTable t = tableOf({{"1", "2"}, {"2", "3"}});
    t.setGroundElevation("2", "9.5");
    SegmentNodeForm add = nodeFormFor(t, SegmentEditMode::Add, 1);
    EXPECT_EQ(add[NodeField::Upstream], "3");
    EXPECT_EQ(add[NodeField::Downstream], "4");
    SegmentNodeForm ins = nodeFormFor(t, SegmentEditMode::Insert, 2);
    EXPECT_EQ(ins[NodeField::Upstream], "2");
    EXPECT_EQ(ins[NodeField::UpstreamGround], "9.5");
    EXPECT_EQ(ins[NodeField::DownstreamGround], "");
    SegmentNodeForm mod = nodeFormFor(t, SegmentEditMode::Modify, 1);
    EXPECT_EQ(mod[NodeField::Downstream], "2");
    EXPECT_EQ(mod[NodeField::DownstreamGround], "9.5");
    SegmentTable empty;
    EXPECT_EQ(nodeFormFor(empty, SegmentEditMode::Add, 0)[NodeField::Upstream], "1");

    t.setSegmentNodes(2, "2", "7");
    SegmentNodeForm netAdd = nodeFormFor(t, SegmentEditMode::Add, 1);
    EXPECT_EQ(netAdd[NodeField::Upstream], "7");
    EXPECT_EQ(netAdd[NodeField::Downstream], "8");
    SegmentNodeForm netIns = nodeFormFor(t, SegmentEditMode::Insert, 2);
    EXPECT_EQ(netIns[NodeField::Upstream], "8");
    EXPECT_EQ(netIns[NodeField::Downstream], "2");

    struct Case {
        std::array<std::string, 4> text;
        std::optional<NodeField> field;
        const char* message;
    };
    const Case cases[] = {
        {{" A ", "B", "", " 10.50 "}, std::nullopt, ""},
        {{" ", "B", "", ""}, NodeField::Upstream, "出错：[起点]不能为空！"},
        {{"A", "", "", ""}, NodeField::Downstream, "出错：[终点]不能为空！"},
        {{"A", " A", "", ""}, NodeField::Downstream, "出错：[终点]不能与起点相同！"},
        {{"A", "B", "x", ""}, NodeField::UpstreamGround, "出错：[起点地面标高]数值有误，请检查！"},
    };
    for (const Case& c : cases) {
        SegmentNodeForm form;
        form.text = c.text;
        const NodeOutcome o = confirmSegmentNodes(form);
        if (!c.field) {
            ASSERT_TRUE(o.input);
            EXPECT_EQ(o.input->upstream, "A");
            EXPECT_EQ(o.input->downstreamGround, "10.5");
        } else {
            ASSERT_TRUE(o.error);
            EXPECT_EQ(o.error->field, *c.field);
            EXPECT_EQ(o.error->message, c.message);
        }
    }
}

}  // namespace

namespace {

std::vector<std::string> fileLines(const fs::path& file) {
    std::string text = pluvora::platform::decodeText(pluvora::platform::readFileBytes(file)).utf8;
    std::vector<std::string> lines;
    std::size_t start = 0, at;
    while ((at = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    return lines;
}

struct TempDir {
    fs::path path = pluvora::platform::createUniqueTempFolder("network-file");
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void expectSameTable(const SegmentTable& a, const SegmentTable& b) {
    ASSERT_EQ(a.rowCount(), b.rowCount());
    for (int r = 0; r < a.rowCount(); ++r)
        for (int c = 0; c < kTableColumns; ++c) EXPECT_EQ(a.cell(c, r), b.cell(c, r)) << "row " << r << " col " << c;
    EXPECT_EQ(a.hasEditedNodes(), b.hasEditedNodes());
    EXPECT_EQ(a.groundElevations(), b.groundElevations());
}

}  // namespace

TEST(NetworkFile, ANetworkRoundTripsAsVersion120) {
    passfixture::Session f;
    TempDir dir;
    SegmentTable t = loadFixture();
    ASSERT_EQ(runPass(t, f), "");
    CalcInverts(t, InvertSettings{});
    const fs::path saved = saveDetailFile(t, dir.path / "net.txt", "https://maker.example");
    const std::vector<std::string> lines = fileLines(saved);
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0], "室外详细计算文件，版本号1.20，https://maker.example");
    EXPECT_EQ(lines[21], "起点,1,2,6,8,7,3,4,9");
    EXPECT_EQ(lines[22], "终点,2,3,2,3,8,4,5,4");
    EXPECT_EQ(lines[23], "起点管内底标高m,19.000,18.425,19.400,18.900,19.500,17.880,17.490,18.700");
    EXPECT_EQ(lines[25], "节点,1,2,3,4,5,6,7,9");
    EXPECT_EQ(lines[26], "地面标高m,20.00,19.80,19.50,19.30,19.00,20.30,20.50,19.70");
    SegmentTable back;
    loadDetailFile(saved, back);
    expectSameTable(t, back);
}

TEST(NetworkFile, AChainStaysVersion110AndElevationsAloneKeepItAChain) {
    TempDir dir;
    SegmentTable t = tableOf({{"1", "2"}, {"2", "3"}});
    const std::vector<std::string> chain = fileLines(saveDetailFile(t, dir.path / "chain.txt", "u"));
    EXPECT_EQ(chain.size(), 21u);
    EXPECT_EQ(chain[0], "室外详细计算文件，版本号1.10，u");
    EXPECT_EQ(chain[1], "管段编号,1-2,2-3");

    t.setGroundElevation("2", "10.5");
    const fs::path saved = saveDetailFile(t, dir.path / "ground.txt", "u");
    const std::vector<std::string> lines = fileLines(saved);
    ASSERT_EQ(lines.size(), 25u);  // no node columns: a chain numbers its own nodes
    EXPECT_EQ(lines[0], "室外详细计算文件，版本号1.20，u");
    EXPECT_EQ(lines[21].rfind("起点管内底标高m", 0), 0u);
    EXPECT_EQ(lines[23], "节点,2");
    SegmentTable back;
    back.setSegmentNodes(1, "x", "y");  // what the table held before is replaced
    loadDetailFile(saved, back);
    EXPECT_FALSE(back.hasEditedNodes());
    expectSameTable(t, back);

    // A 1.10 file read into a network table gives a chain without elevations.
    loadDetailFile(dir.path / "chain.txt", back);
    EXPECT_TRUE(back.isPureChain());
    EXPECT_EQ(back.segmentNodes(2), (SegmentNodes{"2", "3"}));
}

TEST(NetworkFile, NodeLinesThatDoNotFitAreRefusedAndTheTableKept) {
    const std::string head = "室外详细计算文件，版本号1.20，u\r\n管段编号,1-2,2-3\r\n管段长度m,10.00,20.00\r\n";
    struct Case {
        const char* name;
        std::string body;
        const char* message;
    };
    const Case cases[] = {
        {"one node column", "起点,1,2\r\n", "数据文件有误：文件只有\"起点\"一行，缺少另一行！"},
        {"node column short", "起点,1\r\n终点,2,3\r\n", nullptr},
        {"elevations without names", "地面标高m,1.0\r\n", nullptr},
        {"names and elevations differ", "节点,1,2\r\n地面标高m,1.0\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentTable t = tableOf({{"A", "B"}});
        const SegmentTable before = t;
        try {
            loadDetailBytes(pluvora::platform::utf8ToGbk(head + c.body), t);
            ADD_FAILURE() << "accepted";
        } catch (const DetailFileError& e) {
            if (c.message) EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(std::string(e.what()).rfind("数据文件有误：", 0), 0u) << e.what();
        }
        expectSameTable(before, t);
    }
}

// The editor's node fields through a confirmation: a chain's numbering confirmed unchanged
// keeps the chain (its elevations following their manholes); other nodes make a network.
TEST(SegmentNodes, ConfirmedNodeFieldsWriteTheRow) {
    SegmentTable t = tableOf({{"1", "2"}, {"2", "3"}, {"3", "4"}});
    t.setGroundElevation("3", "12");
    SegmentInput in;
    in.length = 10;
    in.material = "塑料管";
    const NodeOutcome numbering = confirmSegmentNodes(nodeFormFor(t, SegmentEditMode::Insert, 2));
    ASSERT_TRUE(numbering.input);
    in.nodes = numbering.input;
    EXPECT_EQ(writeConfirmedSegment(t, SegmentEditMode::Insert, in, 2), 2);
    EXPECT_FALSE(t.hasEditedNodes());
    EXPECT_EQ(t.dataRowCount(), 4);
    EXPECT_EQ(t.groundText("4"), "12");
    EXPECT_EQ(t.groundText("3"), "");

    SegmentNodeForm form = nodeFormFor(t, SegmentEditMode::Modify, 4);
    form[NodeField::Downstream] = "J";
    form[NodeField::DownstreamGround] = "11.5";
    in.nodes = confirmSegmentNodes(form).input;
    writeConfirmedSegment(t, SegmentEditMode::Modify, in, 4);
    EXPECT_TRUE(t.hasEditedNodes());
    EXPECT_EQ(t.cell(kColNumber, 4), "4-J");
    EXPECT_EQ(t.cell(kColNumber, 3), "3-4");
    EXPECT_EQ(t.groundText("J"), "11.5");
    // Modifying without node fields keeps the row's nodes.
    in.nodes.reset();
    writeConfirmedSegment(t, SegmentEditMode::Modify, in, 4);
    EXPECT_EQ(t.segmentNodes(4), (SegmentNodes{"4", "J"}));
}

namespace {

// The chain 1(20.0) → 2(19.5) → 3(19.0) → 4(18.5) with its manholes' ground elevations.
SegmentTable chainWithGround() {
    SegmentTable t = tableOf({{"1", "2"}, {"2", "3"}, {"3", "4"}});
    const char* ground[] = {"20.0", "19.5", "19.0", "18.5"};
    for (int k = 0; k < 4; ++k) t.setGroundElevation(std::to_string(k + 1), ground[k]);
    return t;
}

}  // namespace

// Deleting a segment of a chain takes away the manhole only that segment had: the head's
// upstream manhole for row 1, the downstream one otherwise (the two ends of a middle
// segment become one manhole, the upper one's).
TEST(SegmentNodes, DeletingAChainSegmentKeepsEveryOtherManholesElevation) {
    struct Case {
        int row;
        std::map<std::string, std::string> ground;  // by node after the delete
    };
    const Case cases[] = {
        {1, {{"1", "19.5"}, {"2", "19.0"}, {"3", "18.5"}}},  // manhole 1 goes; 2 is the new head
        {2, {{"1", "20.0"}, {"2", "19.5"}, {"3", "18.5"}}},  // 2 and 3 merge into 2
        {3, {{"1", "20.0"}, {"2", "19.5"}, {"3", "19.0"}}},  // the outlet manhole 4 goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SegmentTable t = chainWithGround();
        t.deleteSegment(c.row);
        EXPECT_FALSE(t.hasEditedNodes());
        EXPECT_EQ(t.groundElevations(), c.ground);
    }
    // Deleting the only segment leaves no manhole behind: the next segment starts a new chain.
    SegmentTable one = tableOf({{"1", "2"}});
    one.setGroundElevation("1", "20.0");
    one.setGroundElevation("2", "19.5");
    one.deleteSegment(1);
    EXPECT_TRUE(one.isEmpty());
    EXPECT_TRUE(one.groundElevations().empty());
    EXPECT_TRUE(one.isPureChain());
    SegmentTable named = tableOf({{"A", "B"}});
    named.setGroundElevation("A", "20.0");
    named.deleteSegment(1);
    EXPECT_FALSE(named.hasEditedNodes());
    EXPECT_TRUE(named.groundElevations().empty());
    EXPECT_EQ(nodeFormFor(named, SegmentEditMode::Add, 1)[NodeField::Upstream], "1");
}

namespace {

// Inverts of a table whose diameters are given (no pass): segment texts as a pass leaves them.
SegmentTable twoPipes(const char* firstDiameter, const char* firstInner, const char* firstSlope, const char* secondDiameter,
                      const char* secondInner, const char* secondSlope) {
    SegmentTable t = tableOf({{"1", "2"}, {"2", "3"}});
    const char* cells[2][3] = {{firstDiameter, firstInner, firstSlope}, {secondDiameter, secondInner, secondSlope}};
    for (int r = 1; r <= 2; ++r) {
        t.setCell(kColDiameter, r, cells[r - 1][0]);
        t.setCell(kColInner, r, cells[r - 1][1]);
        t.setCell(kColSlope, r, cells[r - 1][2]);
    }
    for (const char* node : {"1", "2", "3"}) t.setGroundElevation(node, "20.00");
    return t;
}

}  // namespace

// At a junction the outgoing invert is never above an incoming one, even where crown
// alignment alone would lift it: dn400 (inner 380) at 2‰ then dn300 (inner 285) at 10‰,
// 100 m each, ground 20.00 everywhere, cover 0.7.
//   1-2: 20.00 − 0.7 − 0.400 = 18.900 → 18.900 − 0.200 = 18.700
//   2-3: min(20.00 − 0.7 − 0.300 = 19.000, crown 18.700 + 0.380 − 0.285 = 18.795, 18.700) = 18.700
//        → 18.700 − 1.000 = 17.700
TEST(Inverts, AnOutgoingInvertIsNeverAboveAnIncomingOne) {
    SegmentTable t = twoPipes("dn400", "380", "2.0", "dn300", "285", "10.0");
    CalcInverts(t, InvertSettings{});
    EXPECT_EQ(t.cell(kColUpInvert, 1), "18.900");
    EXPECT_EQ(t.cell(kColDownInvert, 1), "18.700");
    EXPECT_EQ(t.cell(kColUpInvert, 2), "18.700");
    EXPECT_EQ(t.cell(kColDownInvert, 2), "17.700");
}

// Inverts belong to the elevations they came from: once the ground elevations are removed,
// the next pass leaves no invert of the former ones.
TEST(Inverts, RemovedGroundElevationsLeaveNoOldInverts) {
    passfixture::Session f;
    SegmentTable t = twoPipes("", "", "3.0", "", "", "3.0");
    ASSERT_EQ(runPass(t, f), "");
    CalcInverts(t, InvertSettings{});
    ASSERT_FALSE(t.cell(kColUpInvert, 1).empty());
    for (const char* node : {"1", "2", "3"}) t.setGroundElevation(node, "");
    ASSERT_EQ(runPass(t, f), "");
    EXPECT_TRUE(CalcInverts(t, InvertSettings{}).empty());
    for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(t.cell(kColUpInvert, r), "") << r;
        EXPECT_EQ(t.cell(kColDownInvert, r), "") << r;
    }
}

// Every elevation 10 m lower gives every invert exactly 10.000 m lower, below datum zero as
// above it, and the same notes. Network 1→2, 3→2, 2→4, 100 m each, 0.2 ha, ψ 0.6, P 3,
// slopes 3, 3, 2‰; ground 10.50, 10.80, 10.30, 10.10 at nodes 1, 3, 2, 4.
// Hand values of the heads: 1-2 carries 0.6·357.25·0.2 = 42.87 L/s at 3‰ in dn300 (dn200
// carries less), so 1-2 starts at 10.50 − 0.7 − 0.300 = 9.500 and ends 0.300 lower at
// 9.200; the low copy −0.500 and −0.800 (not −0.499 / −0.798). The cover at a head is the
// minimum by rule, 0.700 in both copies: no note.
TEST(Inverts, ShiftingEveryElevationByTenMetresShiftsEveryInvertByTenMetres) {
    passfixture::Session f;
    auto build = [&](double shift) {
        SegmentTable t = tableOf({{"1", "2", 100, 0.2, 0.6, 3}, {"3", "2", 100, 0.2, 0.6, 3}, {"2", "4", 100, 0.2, 0.6, 2}});
        const std::pair<const char*, double> ground[] = {{"1", 10.50}, {"3", 10.80}, {"2", 10.30}, {"4", 10.10}};
        for (const auto& [node, z] : ground) t.setGroundElevation(node, pluvora::text::FormatFixed(2, z + shift));
        EXPECT_EQ(runPass(t, f), "");
        return t;
    };
    SegmentTable high = build(0), low = build(-10);
    const std::vector<InvertNote> highNotes = CalcInverts(high, InvertSettings{});
    const std::vector<InvertNote> lowNotes = CalcInverts(low, InvertSettings{});
    EXPECT_EQ(low.cell(kColUpInvert, 1), "-0.500");
    EXPECT_EQ(low.cell(kColDownInvert, 1), "-0.800");
    EXPECT_EQ(high.cell(kColUpInvert, 1), "9.500");
    auto millimetres = [](const std::string& text) { return std::llround(pluvora::text::textToFloat(text) * 1000); };
    for (int r = 1; r <= 3; ++r)
        for (int col : {kColUpInvert, kColDownInvert}) {
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(col));
            ASSERT_FALSE(high.cell(col, r).empty());
            EXPECT_EQ(millimetres(high.cell(col, r)) - millimetres(low.cell(col, r)), 10000);
        }
    ASSERT_EQ(lowNotes.size(), highNotes.size());
    for (std::size_t i = 0; i < lowNotes.size(); ++i) EXPECT_EQ(lowNotes[i].message, highNotes[i].message);
    // At the heads 1 and 3 the cover is the minimum by rule: no note there (node 2, where the
    // ground is lower than the pipes arriving, may well have one, in both copies alike).
    for (const InvertNote& n : lowNotes) {
        if (n.kind == InvertNoteKind::ShallowCover) {
            EXPECT_TRUE(n.node != "1" && n.node != "3") << n.message;
        }
    }
}

// The node pair a new segment is offered keeps the network valid: after the lateral 6→3
// (3→4 leaves node 3 already) the editor offers no 3→7 (a bifurcation at 3) but 7→6, a new
// node draining into the lateral's head; after a row ending at an outlet it continues there.
TEST(SegmentNodes, TheOfferedNodePairNeverMakesABifurcation) {
    struct Case {
        const char* name;
        std::vector<Seg> segs;
        SegmentNodes offered;
    };
    const Case cases[] = {
        {"lateral last", {{"1", "2"}, {"2", "3"}, {"3", "4"}, {"6", "3"}}, {"7", "6"}},
        {"trunk last", {{"6", "3"}, {"1", "2"}, {"2", "3"}, {"3", "4"}}, {"4", "7"}},
        {"named, ending at an outlet", {{"A", "B"}, {"C", "B"}}, {"B", "1"}},  // no segment leaves B
        {"named lateral", {{"A", "B"}, {"B", "D"}, {"C", "B"}}, {"1", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentTable t = tableOf(c.segs);
        t.setSegmentNodes(1, c.segs[0].up, c.segs[0].down);
        ASSERT_NO_THROW(buildSegmentGraph(t));
        const SegmentNodeForm form = nodeFormFor(t, SegmentEditMode::Add, 1);
        const SegmentNodes offered{form[NodeField::Upstream], form[NodeField::Downstream]};
        SegmentInput in;
        in.length = 10;
        in.material = "塑料管";
        in.nodes = SegmentNodesInput{offered.upstream, offered.downstream, "", ""};
        writeConfirmedSegment(t, SegmentEditMode::Add, in, 1);
        EXPECT_NO_THROW(buildSegmentGraph(t)) << offered.upstream << "-" << offered.downstream;
        EXPECT_EQ(offered, c.offered);
    }
}

// An open channel takes no pipe cover: its bottom lies the freeboard and the water depth
// below the ground, so that the water surface stays the freeboard below it. 矩形明沟
// 0.6×0.4, 100 m at 1‰, ground 10.00 at its head:
//   freeboard 0.2 (default): 10.00 − 0.2 − 0.4 = 9.400 → 9.400 − 0.100 = 9.300
//   (the pipe cover would give 10.00 − 0.7 − 0.4 = 8.900; none at all 9.600, water at ground)
//   freeboard 0.3: 9.300 → 9.200.
// At the far end the ground 9.90 leaves 9.90 − 9.300 − 0.4 = 0.200, exactly the freeboard:
// no note; 9.89 leaves 0.190: a note.
TEST(Inverts, AnOpenChannelKeepsItsFreeboardNotThePipeCover) {
    auto channel = [](const char* farGround) {
        SegmentTable t = tableOf({{"1", "2"}});
        t.setCell(kColMaterial, 1, "矩形明沟 n=0.013");
        t.setCell(kColDiameter, 1, "0.6");
        t.setCell(kColInner, 1, "0.6×0.4");
        t.setCell(kColSlope, 1, "1.0");
        t.setGroundElevation("1", "10.00");
        if (*farGround) t.setGroundElevation("2", farGround);
        return t;
    };
    struct Case {
        double freeboard;
        const char* farGround;
        const char* up;
        const char* down;
        const char* note;
    };
    const Case cases[] = {
        {kDefaultFreeboard_m, "", "9.400", "9.300", ""},
        {0.3, "", "9.300", "9.200", ""},
        {0.2, "9.90", "9.400", "9.300", ""},
        {0.2, "9.89", "9.400", "9.300", "管段\"1-2\"在节点\"2\"处超高0.190m，小于最小超高0.200m"},
    };
    EXPECT_DOUBLE_EQ(kDefaultFreeboard_m, 0.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.farGround) + " " + std::to_string(c.freeboard));
        SegmentTable t = channel(c.farGround);
        InvertSettings settings;
        settings.freeboard_m = c.freeboard;
        const std::vector<InvertNote> notes = CalcInverts(t, settings);
        EXPECT_EQ(t.cell(kColUpInvert, 1), c.up);
        EXPECT_EQ(t.cell(kColDownInvert, 1), c.down);
        if (*c.note) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].kind, InvertNoteKind::LowFreeboard);
            EXPECT_EQ(notes[0].message, c.note);
        } else {
            EXPECT_TRUE(notes.empty()) << notes.front().message;
        }
    }
}
