#include <gtest/gtest.h>

#include <string>

#include "calc/UnitCommon.h"
#include "text/Number.h"
#include "tools/ChannelTool.h"

using namespace pluvora::tools;

TEST(ChannelToolTest, DefaultsGiveThePublishedFigures) {
    // Rectangle B 0.40, n 0.013, i 0.005, h 0.20: A 0.08 m², R 0.1 m, v 1.172 m/s.
    EXPECT_EQ(computeChannelTool({}).answer, "流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s");
    ChannelToolRequest trapezoid;
    trapezoid.shape = ChannelShape::Trapezoid;
    EXPECT_EQ(computeChannelTool(trapezoid).answer, "流量：215.95 L/s (777.43 m3/h) 流速：1.35 m/s");
    ChannelToolRequest byFlow;
    byFlow.depthKnown = false;
    EXPECT_EQ(computeChannelTool(byFlow).answer, "有效水深：0.043 m  流速：0.59 m/s");
}

TEST(ChannelToolTest, RectangleIgnoresTheHiddenSideSlope) {
    for (const char* m : {"2.00", "0", "", "abc"}) {
        SCOPED_TRACE(m);
        ChannelToolRequest r;
        r.sideSlopeText = m;
        const ChannelToolOutcome o = computeChannelTool(r);
        EXPECT_FALSE(o.errorField);
        EXPECT_EQ(o.answer, computeChannelTool({}).answer);
        pluvora::calc::FlowSection rect;
        ASSERT_TRUE(pluvora::calc::ChannelFlowCapacity(0, 0.005, 0.013, 0.20, 0.40, rect));
        EXPECT_DOUBLE_EQ(o.section.flow_m3s, rect.flow_m3s);
    }
}

TEST(ChannelToolTest, ChecksStopAtTheFirstInvalidInputInOrder) {
    struct Case {
        ChannelShape shape;
        bool depthKnown;
        const char* width;
        const char* roughness;
        const char* gradient;
        const char* side;
        const char* depth;
        const char* flow;
        std::optional<ChannelField> field;
        const char* label;
    };
    const auto R = ChannelShape::Rectangle;
    const auto T = ChannelShape::Trapezoid;
    const Case cases[] = {
        {R, true, "0", "", "0", "0", "0", "0", ChannelField::Width, "[沟宽]"},
        {R, true, "0.4", "", "0", "0", "0", "0", ChannelField::Roughness, "[粗糙系数]"},
        {R, true, "0.4", "0.013", "-0.005", "0", "0", "0", ChannelField::Gradient, "[水力坡降]"},
        {T, true, "0.4", "0.013", "0.005", "0", "0", "0", ChannelField::SideSlope, "[边坡系数]"},
        {R, true, "0.4", "0.013", "0.005", "0", "0", "10", ChannelField::Depth, "[沟深]"},
        {T, true, "0.4", "0.013", "0.005", "1", ".", "10", ChannelField::Depth, "[沟深]"},
        {R, false, "0.4", "0.013", "0.005", "0", "0.2", "0", ChannelField::Flow, "[流量]"},
        {R, false, "0.4", "0.013", "0.005", "0", "0", "10", std::nullopt, ""},  // depth not read
        {R, true, "0.4", "0.013", "0.005", "0", "0.2", "x", std::nullopt, ""},  // flow not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ChannelToolRequest r;
        r.shape = c.shape;
        r.depthKnown = c.depthKnown;
        r.widthText = c.width;
        r.roughnessText = c.roughness;
        r.gradientText = c.gradient;
        r.sideSlopeText = c.side;
        r.depthText = c.depth;
        r.flowText = c.flow;
        const ChannelToolOutcome o = computeChannelTool(r);
        EXPECT_EQ(o.errorField, c.field);
        if (c.field) {
            EXPECT_EQ(o.balloonText, std::string("出错：") + c.label + "数值有误，请检查！");
            EXPECT_TRUE(o.answer.empty());
        } else {
            EXPECT_FALSE(o.answer.empty());
        }
    }
}

TEST(ChannelToolTest, FlowKnownInEveryUnitAndBeyondTheDepthLimit) {
    ChannelToolRequest r;
    r.depthKnown = false;
    r.shape = ChannelShape::Trapezoid;
    r.flowText = "36";
    r.flowUnit = FlowUnit::M3h;
    const ChannelToolOutcome m3h = computeChannelTool(r);
    r.flowText = "0.01";
    r.flowUnit = FlowUnit::M3s;
    const ChannelToolOutcome m3s = computeChannelTool(r);
    pluvora::calc::ChannelDepth d;
    ASSERT_TRUE(pluvora::calc::FindChannelDepth(2, 0.005, 0.013, 0.40, 10, d));
    for (const auto* o : {&m3h, &m3s}) {
        EXPECT_TRUE(o->depthFound);
        EXPECT_DOUBLE_EQ(o->depth.depth_m, d.depth_m);
        EXPECT_EQ(o->answer, pluvora::text::FormatText("有效水深：%.3f m  流速：%.2f m/s", {d.depth_m, d.velocity_ms}));
    }
    r.shape = ChannelShape::Rectangle;  // a trapezoid of m 2 carries this below 100 m
    r.flowText = "1e9";
    r.flowUnit = FlowUnit::Ls;
    const ChannelToolOutcome deep = computeChannelTool(r);
    EXPECT_FALSE(deep.depthFound);
    EXPECT_EQ(deep.answer, "有效水深大于1000m，取消计算");
}
