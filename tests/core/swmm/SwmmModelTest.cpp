// The model written from a computed table: refusals, the sections and what they carry, and
// runs of the SWMM 5 engine (built from its public source by the test build) on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "network/SwmmCheck.h"
#include "network/SwmmStormCheck.h"
#include "network/SwmmModel.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "text/Number.h"
#include "SwmmFixture.h"

using namespace pluvora::network;
namespace fs = std::filesystem;
using swmmfixture::Seg;

namespace {

// Runs the pass and the inverts; the pass's message when it stops.
std::string compute(SegmentTable& t, swmmfixture::Session& f) {
    f.s.data().A_是复算 = false;
    try {
        CalcDetailSegments(t, f.s);
        CalcInverts(t, InvertSettings{});
    } catch (const DetailPassError& e) {
        return e.what();
    }
    return "";
}

SwmmModelRequest modelRequest(const SegmentTable& t, swmmfixture::Session& f, SwmmRain rain) {
    SwmmModelRequest r;
    r.table = &t;
    r.rain = std::move(rain);
    r.pipeRoughness = [&f](const std::string& m) { return std::optional<double>(f.roughness(m)); };
    r.title = "test";
    return r;
}

SwmmRain uniformRain(double mm_h, double minutes, double step = 5) {
    SwmmRain r;
    r.step_min = step;
    r.intensity_mm_h.assign(static_cast<std::size_t>(minutes / step), mm_h);
    return r;
}

// The lines of one section of the model text, without comment lines.
std::vector<std::vector<std::string>> sectionRows(const std::string& model, const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(model);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inside = line == name;
            continue;
        }
        if (!inside || line.empty() || line[0] == ';') continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        rows.push_back(w);
    }
    return rows;
}

double num(const std::string& s) { return pluvora::text::textToFloat(s); }

// Runs the engine on the model of t; fails the test when the engine cannot run.
SwmmCheckOutcome runEngine(const SwmmModelRequest& model) {
    SwmmCheckRequest request;
    request.model = model;
    const fs::path folder = pluvora::platform::createUniqueTempFolder("swmm-run");
    request.modelFile = folder / "model.inp";
    request.engine = PLUVORA_RUNSWMM;
    SwmmCheckOutcome out = runSwmmCheck(request);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return out;
}

bool haveEngine() { return std::string(PLUVORA_RUNSWMM).size() > 0 && fs::exists(PLUVORA_RUNSWMM); }

// A two-branch network: A→C and B→C join, C→D, D is the outlet.
const std::vector<Seg> kSmall = {
    {"A", "C", 100, 0.3, 0.6, 3.0}, {"B", "C", 80, 0.2, 0.5, 4.0, 5.0}, {"C", "D", 120, 0.25, 0.7, 3.0}};
const std::vector<std::pair<std::string, double>> kSmallGround = {{"A", 20.6}, {"B", 20.5}, {"C", 20.3}, {"D", 20.0}};

}  // namespace

TEST(SwmmModel, ATableThatCannotBeModelledIsRefusedNamingTheSegmentAndNothingIsWritten) {
    swmmfixture::Session f;
    struct Case {
        const char* what;
        std::function<void(SegmentTable&)> spoil;  // after the pass and the inverts
        std::string expected;                      // part of the message
        int row;
    };
    const std::vector<Case> cases = {
        {"no ground at a head node: no inverts", [](SegmentTable& t) { t.setCell(kColUpInvert, 2, ""); },
         "管段“B-C”没有管内底标高", 2},
        {"a segment never computed", [](SegmentTable& t) { t.setCell(kColDesignFlow, 3, ""); }, "管段“C-D”尚未计算", 3},
        {"a node name with a blank", [](SegmentTable& t) { t.setSegmentNodes(1, "A 1", "C"); },
         "管段“A 1-C”的编号含空格", 1},
        {"a node with a quote", [](SegmentTable& t) { t.setSegmentNodes(3, "C", "D\"x"); }, "含分号或引号", 3},
        {"a bifurcation", [](SegmentTable& t) { t.setSegmentNodes(2, "C", "A"); }, "无法建立模型", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentTable t = swmmfixture::table(kSmall, kSmallGround);
        ASSERT_EQ(compute(t, f), "");
        c.spoil(t);
        SwmmCheckRequest request;
        request.model = modelRequest(t, f, uniformRain(50, 60));
        const fs::path folder = pluvora::platform::createUniqueTempFolder("swmm-refused");
        request.modelFile = folder / "model.inp";
        request.engine = "/nonexistent/engine";
        const SwmmCheckOutcome out = runSwmmCheck(request);
        EXPECT_NE(out.failure.find(c.expected), std::string::npos) << out.failure;
        if (c.row) EXPECT_EQ(out.failedRow, c.row);
        EXPECT_TRUE(out.model.text.empty());
        EXPECT_FALSE(fs::exists(request.modelFile));
        fs::remove_all(folder);
    }
    SegmentTable empty;
    SwmmModelRequest r = modelRequest(empty, f, uniformRain(50, 60));
    EXPECT_EQ(buildSwmmModel(r).failure, "没有管段，无法建立模型");
}

TEST(SwmmModel, SectionsCarryTheTableColumns) {
    swmmfixture::Session f;
    SegmentTable t = swmmfixture::table(kSmall, kSmallGround);
    ASSERT_EQ(compute(t, f), "");
    SwmmModelRequest r = modelRequest(t, f, uniformRain(50, 60));
    const SwmmModelOutcome m = buildSwmmModel(r);
    ASSERT_TRUE(m.ok()) << m.failure;

    // One subcatchment per segment at its upstream node: %Imperv = 100ψ, width = area/30 m.
    const auto subs = sectionRows(m.text, "[SUBCATCHMENTS]");
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[0], (std::vector<std::string>{"A-C", "RG1", "A", "0.3", "60", "100", "0.5", "0"}));
    EXPECT_EQ(subs[1], (std::vector<std::string>{"B-C", "RG1", "B", "0.2", "50", "66.66667", "0.5", "0"}));
    // By default the pervious share takes every intensity: 50 mm/h.
    EXPECT_EQ(sectionRows(m.text, "[INFILTRATION]")[0], (std::vector<std::string>{"A-C", "50", "50", "0", "7", "0"}));

    // Junction inverts: the lowest segment end at the node; depth to the ground; the outlet.
    std::map<std::string, std::pair<double, double>> junction;
    for (const auto& w : sectionRows(m.text, "[JUNCTIONS]")) junction[w[0]] = {num(w[1]), num(w[2])};
    ASSERT_EQ(junction.size(), 3u);
    auto inv = [&](int col, int row) { return num(t.cell(col, row)); };
    const double nodeC = std::min({inv(kColDownInvert, 1), inv(kColDownInvert, 2), inv(kColUpInvert, 3)});
    EXPECT_NEAR(junction["C"].first, nodeC, 1e-9);
    EXPECT_NEAR(junction["C"].second, 20.3 - nodeC, 1e-9);
    EXPECT_NEAR(junction["A"].first, inv(kColUpInvert, 1), 1e-9);
    const auto outfalls = sectionRows(m.text, "[OUTFALLS]");
    ASSERT_EQ(outfalls.size(), 1u);
    EXPECT_EQ(outfalls[0][0], "D");
    EXPECT_NEAR(num(outfalls[0][1]), inv(kColDownInvert, 3), 1e-9);
    EXPECT_EQ(outfalls[0][2], "FREE");

    // Conduits: length, n of the catalogue (0.011), offsets where an end lies above its node.
    for (const auto& w : sectionRows(m.text, "[CONDUITS]")) {
        const int row = w[0] == "A-C" ? 1 : w[0] == "B-C" ? 2 : 3;
        SCOPED_TRACE(w[0]);
        EXPECT_NEAR(num(w[3]), num(t.cell(kColLength, row)), 1e-9);
        EXPECT_EQ(w[4], "0.011");
        EXPECT_NEAR(num(w[5]), inv(kColUpInvert, row) - junction[w[1]].first, 1e-9);
        const double downNode = w[2] == "D" ? num(outfalls[0][1]) : junction[w[2]].first;
        EXPECT_NEAR(num(w[6]), inv(kColDownInvert, row) - downNode, 1e-9);
    }
    for (const auto& w : sectionRows(m.text, "[XSECTIONS]")) {
        const int row = w[0] == "A-C" ? 1 : w[0] == "B-C" ? 2 : 3;
        EXPECT_EQ(w[1], "CIRCULAR");
        EXPECT_NEAR(num(w[2]), num(t.cell(kColInner, row)) / 1000, 1e-12);
    }
    // The additional flow of B-C enters at B.
    EXPECT_EQ(sectionRows(m.text, "[INFLOWS]"), (std::vector<std::vector<std::string>>{
                                                    {"B", "FLOW", "\"\"", "FLOW", "1.0", "1.0", "5"}}));
    // 12 steps of 5 min and the closing zero at 1:00; the run ends an hour later.
    const auto series = sectionRows(m.text, "[TIMESERIES]");
    ASSERT_EQ(series.size(), 13u);
    EXPECT_EQ(series[1], (std::vector<std::string>{"DESIGN_STORM", "00:05:00", "50"}));
    EXPECT_EQ(series[12], (std::vector<std::string>{"DESIGN_STORM", "01:00:00", "0"}));
    EXPECT_NE(m.text.find("END_TIME             02:00:00\r\n"), std::string::npos);
    EXPECT_EQ(sectionRows(m.text, "[COORDINATES]").size(), 4u);

    // A fixed outlet level.
    r.outfallLevel_m = 18.5;
    EXPECT_EQ(sectionRows(buildSwmmModel(r).text, "[OUTFALLS]")[0][3], "18.5");
}

TEST(SwmmModel, ShiftingEveryElevationShiftsTheModelAndNothingElse) {
    swmmfixture::Session f;
    auto model = [&](double shift) {
        auto ground = kSmallGround;
        for (auto& g : ground) g.second += shift;
        SegmentTable t = swmmfixture::table(kSmall, ground);
        EXPECT_EQ(compute(t, f), "");
        SwmmModelRequest r = modelRequest(t, f, uniformRain(50, 60));
        return buildSwmmModel(r).text;
    };
    const std::string low = model(0), high = model(10);
    for (const char* sec : {"[JUNCTIONS]", "[OUTFALLS]"}) {
        const auto a = sectionRows(low, sec), b = sectionRows(high, sec);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(num(b[i][1]), num(a[i][1]) + 10, 1e-9) << sec << " " << a[i][0];
            if (std::string(sec) == "[JUNCTIONS]") EXPECT_EQ(a[i][2], b[i][2]);
        }
    }
    for (const char* sec : {"[CONDUITS]", "[XSECTIONS]", "[SUBCATCHMENTS]"}) EXPECT_EQ(sectionRows(low, sec), sectionRows(high, sec));
}

TEST(SwmmEngine, ASingleSubcatchmentUnderALongUniformRainSettlesAtPsiIF) {
    if (!haveEngine()) GTEST_SKIP() << "no SWMM engine built";
    swmmfixture::Session f;
    // One segment, F = 1 ha, 4 h of uniform rain; outflow ψ·i·F: i mm/h on 1 ha is
    // i/1000/3600·10^4 m³/s = 2.7778·i L/s. The pipe is sized at P = 3 for the fixture
    // formula (q(3, 10) ≈ 357 L/(s·ha) ≈ 128 mm/h), above every rain here.
    struct Case {
        double psi, i_mm_h;
        std::optional<SwmmHorton> soil;
        double expected_ls;
    };
    const std::vector<Case> cases = {
        {0.3, 60, std::nullopt, 0.3 * 60 * 2.77778},
        {0.6, 60, std::nullopt, 0.6 * 60 * 2.77778},
        {0.9, 30, std::nullopt, 0.9 * 30 * 2.77778},
        // A soil that takes 10 mm/h at most: the pervious 40 % gives (60 − 10) mm/h too:
        // (0.6·60 + 0.4·50)·2.7778 = 155.6 L/s.
        {0.6, 60, SwmmHorton{10, 10, 0, 7}, (0.6 * 60 + 0.4 * 50) * 2.77778},
        // The rain exactly at the soil's rate: the pervious share gives nothing.
        {0.6, 60, SwmmHorton{60, 60, 0, 7}, 0.6 * 60 * 2.77778},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "psi " << c.psi << " i " << c.i_mm_h);
        SegmentTable t = swmmfixture::table({{"1", "2", 100, 1.0, c.psi, 5.0}}, {{"1", 21}, {"2", 20}});
        ASSERT_EQ(compute(t, f), "");
        SwmmModelRequest r = modelRequest(t, f, uniformRain(c.i_mm_h, 240));
        r.surface.infiltration = c.soil;
        const SwmmCheckOutcome out = runEngine(r);
        ASSERT_TRUE(out.ok()) << out.failure;
        ASSERT_EQ(out.rows.size(), 1u);
        EXPECT_NEAR(out.rows[0].peakFlow_ls, c.expected_ls, 0.03 * c.expected_ls);
    }
}

TEST(SwmmEngine, GeneratedTreesRunWithContinuityErrorsUnderOnePercent) {
    if (!haveEngine()) GTEST_SKIP() << "no SWMM engine built";
    swmmfixture::Session f;
    for (auto [n, seed] : {std::pair{12, 1u}, std::pair{40, 2u}, std::pair{90, 3u}}) {
        SCOPED_TRACE(testing::Message() << n << " segments, seed " << seed);
        auto [segs, ground] = swmmfixture::randomTree(n, seed);
        SegmentTable t = swmmfixture::table(segs, ground);
        ASSERT_EQ(compute(t, f), "");
        // A peaked rain: 10 min at 120 mm/h in 60 min at 30 mm/h.
        SwmmRain rain = uniformRain(30, 60);
        rain.intensity_mm_h[5] = rain.intensity_mm_h[6] = 120;
        const SwmmCheckOutcome out = runEngine(modelRequest(t, f, rain));
        ASSERT_TRUE(out.ok()) << out.failure;
        EXPECT_TRUE(out.report.errors.empty());
        ASSERT_TRUE(out.report.runoffContinuityError_pct && out.report.routingContinuityError_pct);
        EXPECT_LT(std::abs(*out.report.runoffContinuityError_pct), 1.0);
        EXPECT_LT(std::abs(*out.report.routingContinuityError_pct), 1.0);
        ASSERT_EQ(out.rows.size(), static_cast<std::size_t>(n));
        for (const SwmmCheckRow& row : out.rows) EXPECT_TRUE(row.inReport) << row.number;
        std::cout << "[trees] " << n << " segments: runoff " << *out.report.runoffContinuityError_pct << " %, routing "
                  << *out.report.routingContinuityError_pct << " %\n";
    }
}

TEST(SwmmEngine, AnEngineThatIsMissingOrFailsIsNamedWithItsOwnWords) {
    swmmfixture::Session f;
    SegmentTable t = swmmfixture::table(kSmall, kSmallGround);
    ASSERT_EQ(compute(t, f), "");
    SwmmCheckRequest request;
    request.model = modelRequest(t, f, uniformRain(50, 60));
    const fs::path folder = pluvora::platform::createUniqueTempFolder("swmm-fail");
    request.modelFile = folder / "model.inp";

    request.engine = "";
    EXPECT_NE(runSwmmCheck(request).failure.find("没有设置SWMM计算程序"), std::string::npos);
    request.engine = (folder / "no-such-engine").string();
    EXPECT_NE(runSwmmCheck(request).failure.find("无法启动SWMM计算程序"), std::string::npos);
    // A program that writes the engine's error report and says so.
    const fs::path fake = folder / "fake-engine";
    pluvora::platform::writeFileAtomically(
        fake, "#!/bin/sh\nprintf '\\n  ERROR 211: invalid number  at line 56 of [XSECT] section:\\n  C2 CIRCULAR -1\\n' > \"$2\"\n"
              "echo 'There are errors.'\n");
    fs::permissions(fake, fs::perms::owner_all);
    request.engine = fake.string();
    const SwmmCheckOutcome failed = runSwmmCheck(request);
    EXPECT_EQ(failed.failure, "SWMM计算出错：\nERROR 211: invalid number  at line 56 of [XSECT] section:\nC2 CIRCULAR -1");
    // A program that never ends is stopped at the time limit.
    const fs::path slow = folder / "slow-engine";
    pluvora::platform::writeFileAtomically(slow, "#!/bin/sh\nexec sleep 30\n");
    fs::permissions(slow, fs::perms::owner_all);
    request.engine = slow.string();
    request.timeLimit = std::chrono::milliseconds(300);
    EXPECT_NE(runSwmmCheck(request).failure.find("已中止"), std::string::npos);
    fs::remove_all(folder);
}

// Pipes sized by the rational method at P = 3 a and loaded with the Chicago storm of the same
// city formula at P = 3 a (120 min, 5-min steps, r = 0.4): the dynamic peak of every pipe
// lies within a band of its full-flow capacity. The band, measured on these trees with the
// engine, is 0.10 … 1.30 (0.16 … 1.26 seen): low where the smallest catalogue size or the
// next larger one leaves a large reserve and where storage in the subcatchments and the pipes
// flattens the peak and the branches peak at different times (the rational method adds the
// mean intensity of the concentration time over all upstream area at once); above 1 where a
// pipe runs under pressure from the water standing in the pipe below it (a steeper gradient
// than its slope) or where a short upstream pipe sees the 5-minute peak step of the storm,
// whose intensity exceeds the mean over t1 = 10 min.
TEST(SwmmEngine, PipesSizedAtPCarryTheStormOfTheSamePWithinABandOfTheirCapacity) {
    if (!haveEngine()) GTEST_SKIP() << "no SWMM engine built";
    swmmfixture::Session f;
    for (auto [n, seed] : {std::pair{3, 0u}, std::pair{25, 4u}, std::pair{60, 5u}}) {
        SCOPED_TRACE(testing::Message() << n << " segments, seed " << seed);
        auto tree = n == 3 ? std::pair{kSmall, kSmallGround} : swmmfixture::randomTree(n, seed);
        SegmentTable t = swmmfixture::table(tree.first, tree.second);
        ASSERT_EQ(compute(t, f), "");
        SwmmStormCheckRequest request;
        request.province = "测试省";
        request.city = "测试市";
        request.returnPeriodText = "3";
        request.durationText = "120";
        request.stepText = "5";
        request.peakText = "0.4";
        const fs::path folder = pluvora::platform::createUniqueTempFolder("swmm-band");
        request.modelFile = folder / "model.inp";
        request.engine = PLUVORA_RUNSWMM;
        const SwmmStormCheckOutcome out = checkWithDesignStorm(f.s, t, request);
        fs::remove_all(folder);
        ASSERT_TRUE(out.ok()) << out.failure();
        double lo = 1e9, hi = 0;
        for (const SwmmCheckRow& row : out.check.rows) {
            ASSERT_TRUE(row.peakOverFull) << row.number;
            lo = std::min(lo, *row.peakOverFull);
            hi = std::max(hi, *row.peakOverFull);
            EXPECT_GE(*row.peakOverFull, 0.10) << row.number;
            EXPECT_LE(*row.peakOverFull, 1.30) << row.number;
        }
        std::cout << "[band] " << n << " segments: peak/full " << lo << " … " << hi << "\n";
    }
}
