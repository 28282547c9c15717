// One storm-intensity formula (暴雨强度公式): coefficient texts, the type bit set and
// the descriptive texts from the database or the user formula file, plus the display
// and calculation texts that the text builder fills.
//
// Coefficients are texts because a coefficient may be a number, a signed number or an
// expression in P or t (e.g. b = "12.8P^0.231").
#pragma once

#include <cstdint>
#include <string>

// Bits of TFormulaObject::Formula_Type.
namespace FormulaBits {
inline constexpr std::int32_t Q = 0x01;          // left side "q="
inline constexpr std::int32_t I = 0x02;          // left side "i=" (tested before Q)
inline constexpr std::int32_t UnitLsha = 0x10;   // L/s·ha
inline constexpr std::int32_t UnitMmMin = 0x20;  // mm/min; both 0x30: mm/h
inline constexpr std::int32_t UnitMask = 0x30;
inline constexpr std::int32_t StyleOne = 0x100;  // A(1+C·log P)/(t+b)^n
inline constexpr std::int32_t StyleTwo = 0x200;  // (A+C·log P)/(t+b)^n (tested before StyleOne)
inline constexpr std::int32_t Lg = 0x1000;       // base-10 logarithm
inline constexpr std::int32_t Ln = 0x2000;       // natural logarithm (tested after Lg)
}  // namespace FormulaBits

class TFormulaObject {
public:
    std::string id;    // database row id, or a user formula id (50001 and up)
    std::string a1;    // coefficient A; "@" (trimmed) marks a free-form formula
    std::string c;     // C of style one; numerator of a free-form formula
    std::string a1c;   // C of style two; denominator of a free-form formula
    std::string b;     // time offset b (minutes), may begin with "+" or "-"
    std::string n;     // exponent n
    std::int32_t Formula_Type = 0;
    std::string A_Area;       // 适用地区
    std::string A_source;     // 公式出处
    std::string A_title;      // title within its city
    std::string A_condition;  // conditions on P and t
    std::string A_显示公式;   // display text (built)
    std::string A_计算公式;   // calculation text (built; P and t written in before evaluation)
};
