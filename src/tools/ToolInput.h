// What the small tool windows share: reading an input edit as a positive number, the
// balloon text of a bad input, the flow units of their drop-downs, the characters their
// edits accept, and reading the diameter out of a diameter list entry such as "dn110".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pluvora::tools {

// The value of an input edit when it reads as a number greater than 0; nothing otherwise
// (empty, no number, 0 or negative).
std::optional<double> ValidatePositive(std::string_view text);

// The balloon text of an input that fails ValidatePositive: "出错：" + label +
// "数值有误，请检查！", the label with its brackets ("[雨水流量]").
std::string invalidInputText(std::string_view label);

// The characters typed into the tools' number edits: the digits 0 to 9 and the point
// (backspace is let through by the windows as an editing key).
constexpr bool isNumberEditCharacter(char32_t c) { return (c >= U'0' && c <= U'9') || c == U'.'; }

// The units of the flow drop-downs, in their order.
enum class FlowUnit { Ls, M3s, M3h };
inline constexpr std::array<const char*, 3> kFlowUnitTexts = {"L/s", "m3/s", "m3/h"};

struct FlowValues {
    double ls = 0;
    double m3s = 0;
    double m3h = 0;
};
// A flow given in one unit, completed into the other two.
FlowValues flowIn(FlowUnit unit, double value);

// The number in a diameter list entry: from the first decimal digit, the run of digits
// and points, trimmed and read as a number ("dn110" gives 110, "DN75.5" gives 75.5). A
// text without a digit gives 0. Throws text::ConversionError when the run is no number
// ("d1.2.3").
double NumberInText(std::string_view text);

}  // namespace pluvora::tools
