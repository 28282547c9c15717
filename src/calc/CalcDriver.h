// The calculation (calculate, recalculate) and the input check CheckEditValue are members of
// CalcSession (calc/CalcSession.h); this header names the texts they use.
#pragma once

namespace pluvora::calc {

// Start of every report.
inline constexpr const char* kReportStart = "计算过程：\r\n";
// Prefix of every error text shown to the user.
inline constexpr const char* kErrorPrefix = "出错：";
// End of an input error's balloon text, after the input's name in square brackets.
inline constexpr const char* kInputErrorSuffix = "数值有误，请检查！";
// End of the balloon text of a runoff coefficient that is a number but not above 0 and at
// most 1.
inline constexpr const char* kRunoffCoefficientRangeSuffix = "应大于0且不大于1，请检查！";

}  // namespace pluvora::calc
