#include "tools/ChannelTool.h"

#include "text/Number.h"

namespace pluvora::tools {

const char* channelFieldLabel(ChannelField field) {
    switch (field) {
    case ChannelField::Width: return "[沟宽]";
    case ChannelField::Roughness: return "[粗糙系数]";
    case ChannelField::Gradient: return "[水力坡降]";
    case ChannelField::SideSlope: return "[边坡系数]";
    case ChannelField::Depth: return "[沟深]";
    case ChannelField::Flow: return "[流量]";
    }
    return "";
}

namespace {

struct Checker {
    ChannelToolOutcome& out;
    // The value of a valid input; records the first invalid one.
    std::optional<double> operator()(const std::string& text, ChannelField field) const {
        auto v = ValidatePositive(text);
        if (!v) {
            out.errorField = field;
            out.balloonText = invalidInputText(channelFieldLabel(field));
        }
        return v;
    }
};

}  // namespace

ChannelToolOutcome computeChannelTool(const ChannelToolRequest& r) {
    ChannelToolOutcome o;
    const Checker check{o};
    const auto width = check(r.widthText, ChannelField::Width);
    if (!width) return o;
    const auto roughness = check(r.roughnessText, ChannelField::Roughness);
    if (!roughness) return o;
    const auto gradient = check(r.gradientText, ChannelField::Gradient);
    if (!gradient) return o;
    double sideSlope = 0;
    if (r.shape == ChannelShape::Trapezoid) {
        const auto m = check(r.sideSlopeText, ChannelField::SideSlope);
        if (!m) return o;
        sideSlope = *m;
    }

    if (r.depthKnown) {
        const auto depth = check(r.depthText, ChannelField::Depth);
        if (!depth) return o;
        // With every input above 0 the section is finite unless a value overflows; such a
        // depth is reported like any other unusable depth.
        if (!calc::ChannelFlowCapacity(sideSlope, *gradient, *roughness, *depth, *width, o.section)) {
            o.errorField = ChannelField::Depth;
            o.balloonText = invalidInputText(channelFieldLabel(ChannelField::Depth));
            return o;
        }
        o.capacity = flowIn(FlowUnit::M3s, o.section.flow_m3s);
        o.answer = text::FormatText("流量：%.2f L/s (%.2f m3/h) 流速：%.2f m/s",
                                    {o.capacity.ls, o.capacity.m3h, o.section.velocity_ms});
        return o;
    }

    const auto flow = check(r.flowText, ChannelField::Flow);
    if (!flow) return o;
    const FlowValues required = flowIn(r.flowUnit, *flow);
    o.depthFound = calc::FindChannelDepth(sideSlope, *gradient, *roughness, *width, required.ls, o.depth);
    o.answer = o.depthFound ? text::FormatText("有效水深：%.3f m  流速：%.2f m/s", {o.depth.depth_m, o.depth.velocity_ms})
                            : std::string(kTooDeepText);
    return o;
}

}  // namespace pluvora::tools
