#include "tools/ToolInput.h"

#include "calc/Units.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::tools {

std::optional<double> ValidatePositive(std::string_view text) {
    const auto value = text::tryTextToFloat(text);
    if (!value || !(*value > 0)) return std::nullopt;
    return value;
}

std::string invalidInputText(std::string_view label) {
    return "出错：" + std::string(label) + "数值有误，请检查！";
}

FlowValues flowIn(FlowUnit unit, double value) {
    FlowValues f;
    switch (unit) {
    case FlowUnit::Ls: f.ls = value; break;
    case FlowUnit::M3s: f.m3s = value; break;
    case FlowUnit::M3h: f.m3h = value; break;
    }
    calc::ConvertFlowUnits(f.ls, f.m3s, f.m3h);
    return f;
}

double NumberInText(std::string_view text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t start = 0;
    while (start < text.size() && !isDigit(text[start])) ++start;
    if (start == text.size()) return 0;
    std::size_t end = start;
    while (end < text.size() && (isDigit(text[end]) || text[end] == '.')) ++end;
    return text::textToFloat(text::TrimView(text.substr(start, end - start)));
}

}  // namespace pluvora::tools
