// The channel tool "矩形(梯形)明沟计算": for one rectangular or trapezoidal open channel,
// the flow and velocity at a known water depth, or the effective depth and velocity for a
// known flow. Its inputs are its own; nothing comes from the main calculation.
#pragma once

#include <optional>
#include <string>

#include "calc/UnitCommon.h"
#include "tools/ToolInput.h"

namespace pluvora::tools {

enum class ChannelShape { Rectangle, Trapezoid };
inline constexpr const char* kChannelShapeTexts[] = {"矩形明沟", "梯形明沟"};

enum class ChannelField { Width, Roughness, Gradient, SideSlope, Depth, Flow };

inline constexpr const char* kTooDeepText = "有效水深大于1000m，取消计算";

// The inputs as typed; the defaults are the window's design texts.
struct ChannelToolRequest {
    ChannelShape shape = ChannelShape::Rectangle;
    std::string widthText = "0.40";      // B, m
    std::string roughnessText = "0.013";  // n
    std::string gradientText = "0.005";   // i, a plain ratio
    std::string sideSlopeText = "2.00";   // m, read for the trapezoid only
    bool depthKnown = true;
    std::string depthText = "0.20";  // h, m
    std::string flowText = "10";
    FlowUnit flowUnit = FlowUnit::Ls;
};

// The balloon label of each field ("[沟宽]", ...).
const char* channelFieldLabel(ChannelField field);

struct ChannelToolOutcome {
    std::optional<ChannelField> errorField;  // set: the balloon at that field, no new answer
    std::string balloonText;
    std::string answer;  // the label text
    // Depth known: the section at that depth and its capacity.
    calc::FlowSection section;
    FlowValues capacity;
    // Flow known: the depth search.
    bool depthFound = false;
    calc::ChannelDepth depth;
};

// Checks the inputs in the window's order (width, roughness, gradient, side slope of a
// trapezoid, then depth or flow), stopping at the first invalid one, and computes.
ChannelToolOutcome computeChannelTool(const ChannelToolRequest& request);

}  // namespace pluvora::tools
