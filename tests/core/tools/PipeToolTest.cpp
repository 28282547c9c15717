#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "calc/UnitCommon.h"
#include "text/Number.h"
#include "tools/PipeTool.h"

using namespace pluvora::tools;
using pluvora::calc::FlowSection;
using pluvora::calc::MaterialReader;
using pluvora::calc::MaterialTexts;
using pluvora::calc::PipeFlowCapacity;
using pluvora::text::FormatFixed;

namespace {

// A plastic material as a catalogue would give it (n 0.009, inner diameters smaller).
MaterialRecord plastic() {
    MaterialRecord m;
    m.name = "塑料管";
    m.nominalDiameters = {75, 110, 160, 200};
    m.innerDiameters = {70.4, 103.6, 152, 190.2};
    m.prefix = "dn";
    m.roughness = 0.009;
    m.pipeType = "塑料管";
    return m;
}

MaterialReader reader(const MaterialRecord& m) {
    return [m] { return m; };
}

// Full-pipe capacity in L/s of a calculation diameter at a slope (‰).
double capacityLs(double diameter, double slope, double n) {
    FlowSection s;
    EXPECT_TRUE(PipeFlowCapacity(diameter, 1.0, slope, n, s));
    return s.flow_m3s * 1000;
}

std::string capacityText(double ls) {
    return FormatFixed(2, ls) + "L/s(" + FormatFixed(2, ls * 3600 / 1000) + "m3/h)";
}

}  // namespace

TEST(PipeToolSetupTest, ChannelEntriesAreDroppedAndTheSelectionKeptOrReset) {
    const std::vector<std::string> pipes = {"铸铁管", "钢管", "塑料管"};
    std::vector<std::string> withChannels = pipes;
    withChannels.insert(withChannels.end(), {"矩形明沟", "梯形明沟"});
    struct Case {
        std::vector<std::string> list;
        int selected;
        int expectedSelected;
    };
    const Case cases[] = {
        {withChannels, 3, 0},   // a channel selected: the first pipe
        {withChannels, 4, 0},
        {withChannels, 2, 2},   // the last pipe stays selected
        {withChannels, -1, 0},
        {pipes, 1, 1},
        {pipes, -1, 0},
        {pipes, 7, 0},          // beyond the list: none, then the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        PipeToolStart start{c.list, c.selected, "3.5", 0};
        const PipeToolSetup s = pipeToolSetup(start);
        EXPECT_EQ(s.materials, pipes);
        EXPECT_EQ(s.selected, c.expectedSelected);
        EXPECT_EQ(s.slopeText, "3.5");
    }
    // Only a list ending in the trapezoid entry loses entries.
    const std::vector<std::string> rectLast = {"钢管", "梯形明沟", "矩形明沟"};
    EXPECT_EQ(pipeToolSetup({rectLast, 0, "", 0}).materials, rectLast);
    EXPECT_EQ(pipeToolSetup({{}, -1, "", 0}).selected, -1);
}

TEST(PipeToolSetupTest, FlowIsRoundedHalfUpToTwoDecimalsInGeneralText) {
    struct Case {
        double flowLs;
        const char* text;
    };
    const Case cases[] = {{0, "0"}, {0.125, "0.13"}, {3.0, "3"}, {2.5, "2.5"}, {9.6203, "9.62"}, {9.9951, "10"},
                          {0.004, "0"}, {123.456, "123.46"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flowLs);
        EXPECT_EQ(pipeToolSetup({{"塑料管"}, 0, "10", c.flowLs}).flowText, c.text);
    }
}

TEST(PipeToolTest, DiameterEntriesKeepTheStoredTexts) {
    MaterialTexts t;
    t.prefix = "dn";
    t.diamter = "75|110.0|160| 200";
    EXPECT_EQ(diameterEntries(t), (std::vector<std::string>{"dn75", "dn110.0", "dn160", "dn 200"}));
    t.diamter = "110|";
    EXPECT_EQ(diameterEntries(t), (std::vector<std::string>{"dn110", "dn"}));
    t.diamter.clear();
    EXPECT_TRUE(diameterEntries(t).empty());
}

TEST(PipeToolTest, SlopeKnownFindsTheFirstDiameterThatCarriesTheFlow) {
    const MaterialRecord m = plastic();
    const double slope = 10;
    // Just below a diameter's capacity that diameter is found; just above it the next one.
    struct Case {
        double flowLs;
        bool byInner;
        std::size_t index;
    };
    std::vector<Case> cases;
    for (bool byInner : {true, false}) {
        const auto& diameters = byInner ? m.innerDiameters : m.nominalDiameters;
        const double q0 = capacityLs(diameters[0], slope, m.roughness);
        const double q1 = capacityLs(diameters[1], slope, m.roughness);
        cases.push_back({q0 * 0.5, byInner, 0});
        cases.push_back({q1 * 0.999999, byInner, 1});
        cases.push_back({q1 * 1.000001, byInner, 2});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flowLs);
        PipeToolRequest r;
        r.flowText = pluvora::text::FormatGeneral(c.flowLs);
        r.slopeText = "10";
        r.byInnerDiameter = c.byInner;
        const PipeToolOutcome o = computePipeTool(r, reader(m));
        ASSERT_EQ(o.status, PipeToolStatus::Answer);
        const double nominal = m.nominalDiameters[c.index];
        const double calc = c.byInner ? m.innerDiameters[c.index] : nominal;
        const std::string entry = "dn" + pluvora::text::FormatGeneral(nominal);
        EXPECT_EQ(o.diameterEntry, entry);
        EXPECT_EQ(o.answer, "管径：" + entry + "；排水能力：" + capacityText(capacityLs(calc, slope, m.roughness)));
    }
}

TEST(PipeToolTest, FlowUnitsGiveTheSameSearch) {
    PipeToolRequest ls;
    ls.flowText = "10";
    PipeToolRequest m3h = ls;
    m3h.flowText = "36";
    m3h.flowUnit = FlowUnit::M3h;
    PipeToolRequest m3s = ls;
    m3s.flowText = "0.01";
    m3s.flowUnit = FlowUnit::M3s;
    const auto a = computePipeTool(ls, reader(plastic()));
    ASSERT_EQ(a.status, PipeToolStatus::Answer);
    EXPECT_EQ(computePipeTool(m3h, reader(plastic())).answer, a.answer);
    EXPECT_EQ(computePipeTool(m3s, reader(plastic())).answer, a.answer);
}

TEST(PipeToolTest, SlopeKnownBeyondTheLargestDiameterAsksForMoreSlope) {
    const MaterialRecord m = plastic();
    PipeToolRequest r;
    r.slopeText = "10";
    r.flowText = pluvora::text::FormatGeneral(capacityLs(m.innerDiameters.back(), 10, m.roughness) * 1.001);
    const PipeToolOutcome o = computePipeTool(r, reader(m));
    EXPECT_EQ(o.status, PipeToolStatus::NotFound);
    EXPECT_EQ(o.message, "坡度太小，没有相应的管径，请增大坡度或选择其它管道材质");
    EXPECT_TRUE(o.answer.empty());
    // A material that cannot be read finds nothing either.
    const MaterialReader broken = []() -> MaterialRecord { throw std::runtime_error("no file"); };
    EXPECT_EQ(computePipeTool(PipeToolRequest{}, broken).status, PipeToolStatus::NotFound);
}

TEST(PipeToolTest, InputsAreCheckedFlowFirstAndSlopeOnlyWhenKnown) {
    struct Case {
        const char* flow;
        const char* slope;
        PipeToolMode mode;
        std::optional<PipeToolField> field;
    };
    const Case cases[] = {
        {"0", "10", PipeToolMode::SlopeKnown, PipeToolField::Flow},
        {"", "0", PipeToolMode::SlopeKnown, PipeToolField::Flow},
        {"10", "0", PipeToolMode::SlopeKnown, PipeToolField::Slope},
        {"10", "", PipeToolMode::SlopeKnown, PipeToolField::Slope},
        {"0", "10", PipeToolMode::DiameterKnown, PipeToolField::Flow},
        {"10", "0", PipeToolMode::DiameterKnown, std::nullopt},  // the slope is an answer here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flow) + " / " + c.slope);
        PipeToolRequest r;
        r.flowText = c.flow;
        r.slopeText = c.slope;
        r.mode = c.mode;
        r.diameterEntry = "dn110";
        const PipeToolOutcome o = computePipeTool(r, reader(plastic()));
        EXPECT_EQ(o.errorField, c.field);
        if (c.field) {
            EXPECT_EQ(o.status, PipeToolStatus::InputError);
            EXPECT_EQ(o.balloonText, std::string("出错：") +
                                         (*c.field == PipeToolField::Flow ? "[雨水流量]" : "[管道坡度]") +
                                         "数值有误，请检查！");
        } else {
            EXPECT_EQ(o.status, PipeToolStatus::Answer);
        }
    }
}

TEST(PipeToolTest, DiameterKnownFindsTheSmallestWholeSlope) {
    const MaterialRecord m = plastic();
    const double inner = m.innerDiameters[1];  // dn110
    struct Case {
        double flowLs;
        const char* slope;
    };
    const Case cases[] = {
        {capacityLs(inner, 7, m.roughness) * 0.999999, "7.00"},  // just carried at 7 ‰
        {capacityLs(inner, 7, m.roughness) * 1.000001, "8.00"},  // just more: the next whole slope
        {capacityLs(inner, 2, m.roughness) * 0.5, "2.00"},       // the search starts at 2 ‰
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slope);
        PipeToolRequest r;
        r.mode = PipeToolMode::DiameterKnown;
        r.flowText = pluvora::text::FormatGeneral(c.flowLs);
        r.diameterEntry = "dn110";
        const PipeToolOutcome o = computePipeTool(r, reader(m));
        ASSERT_EQ(o.status, PipeToolStatus::Answer);
        EXPECT_EQ(o.slopeText, c.slope);
        const double slope = pluvora::text::textToFloat(c.slope);
        EXPECT_EQ(o.answer, std::string("坡度：") + c.slope + "‰；排水能力：" +
                                capacityText(capacityLs(inner, slope, m.roughness)));
    }
}

TEST(PipeToolTest, DiameterKnownStopsAtTheVelocityLimit) {
    MaterialRecord m = plastic();
    PipeToolRequest r;
    r.mode = PipeToolMode::DiameterKnown;
    r.diameterEntry = "dn75";
    r.flowText = "100";  // far beyond what 75 mm carries at 5 m/s
    const PipeToolOutcome o = computePipeTool(r, reader(m));
    EXPECT_EQ(o.status, PipeToolStatus::NotFound);
    EXPECT_EQ(o.message, "管径太小，超出流速限制：金属管10m/s;非金属管5m/s");
    EXPECT_TRUE(o.slopeText.empty());
    EXPECT_GT(o.search.velocity_ms, 5.0);
    EXPECT_LE(o.search.velocity_ms, 10.0);  // a metal pipe would still go on
    m.pipeType = "铸铁管";
    const PipeToolOutcome metal = computePipeTool(r, reader(m));
    EXPECT_GT(metal.search.velocity_ms, 10.0);
}

TEST(PipeToolTest, DiameterKnownReadsTheEntryText) {
    PipeToolRequest r;
    r.mode = PipeToolMode::DiameterKnown;
    r.flowText = "1";
    r.diameterEntry.reset();
    EXPECT_EQ(computePipeTool(r, reader(plastic())).status, PipeToolStatus::Nothing);
    r.diameterEntry = "dn110.0";  // read as 110, which is in the list
    const auto stored = computePipeTool(r, reader(plastic()));
    EXPECT_EQ(stored.status, PipeToolStatus::Answer);
    EXPECT_DOUBLE_EQ(stored.search.nominalDiameter_mm, 110);
    r.diameterEntry = "dn";  // no digit: 0, not in the list
    EXPECT_EQ(computePipeTool(r, reader(plastic())).status, PipeToolStatus::NotFound);
    r.diameterEntry = "dn1.1.0";
    const auto bad = computePipeTool(r, reader(plastic()));
    EXPECT_EQ(bad.status, PipeToolStatus::Failed);
    EXPECT_EQ(bad.message.rfind("出错：", 0), 0u);
}
