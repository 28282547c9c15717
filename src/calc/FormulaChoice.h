// Automatic formula choice by return period P and duration t (按P-t自动选择): matching the
// formulas' condition texts, computing coefficients written in P or t (区间变量计算),
// interpolating between the formulas of neighbouring return periods, and the direct look-up
// of an intensity in the city's table.
//
// Condition text grammar: pieces separated by "|" (no other separator); each piece is
// upper-cased, its number is everything after its first two characters, and its operator is
// the first of "P=", "P>", "P≥", "P<", "P≤" it contains (and, independently, the first of
// "T=", "T>", "T≥", "T<", "T≤"). All pieces must hold; an empty text always holds.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class TFormulaObject;

namespace pluvora::calc {

class CalcSession;

// A text that should be a number and is not (the message names the text).
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& text);
};

// Reads a decimal number the way the input edits and the condition texts are read:
// surrounding blanks allowed, optional sign, digits with an optional point and exponent.
// Throws ConversionError otherwise (also for an empty text).
double textToFloat(const std::string& text);
std::optional<double> tryTextToFloat(const std::string& text);

enum class CompareOp { None, Equal, Greater, GreaterEqual, Less, LessEqual };

struct ConditionPiece {
    std::string text;    // the piece, upper-cased
    CompareOp pOp = CompareOp::None;
    CompareOp tOp = CompareOp::None;
    double number = 0;   // everything after the first two characters
};

// Splits and reads a condition text; throws ConversionError for a piece whose number part
// is no number (e.g. "T<=120", whose number part begins with "=").
std::vector<ConditionPiece> parseCondition(const std::string& condition);
// True when parseCondition would succeed (for data checks).
bool conditionParses(const std::string& condition, std::string* error = nullptr);
// Whether every piece holds for P and t. Throws like parseCondition.
bool conditionHolds(const std::string& condition, double P, double t);
// The return period of a "P=number" condition: the number after its first two characters.
// Throws ConversionError when that is no number.
double conditionReturnPeriod(const std::string& condition);

// The text of a number in the format "###0.#####": at least one integer digit, at most five
// decimals (rounded), no trailing zeros, no thousands separator.
std::string formatUpToFiveDecimals(double value);

// 区间变量计算 of one coefficient text: upper-cases it, turns "LN" into "*eg" and "LG" into
// "*10g" (a logarithm multiplies what stands before it, so a text that begins with one
// fails), puts "*" between a number or ")" and a following P or T, writes P and t in and
// evaluates it; returns the value formatted "###0.#####". Throws the evaluator's error.
std::string EvalIntervalVariable(const std::string& text, double P, double t);

// Fills `working` by linear interpolation in P between the lower formula A and the upper
// formula B (a1, b, n interpolated; c and a1c taken from A; title and condition "P=%g").
void InterpolateFormula(const TFormulaObject& A, const TFormulaObject& B, double P, TFormulaObject& working);

// The steps that work on a session's current city (see CalcSession):
// first formula of the list whose conditions hold becomes current (after its interval
// variables are computed); none when no formula holds.
void SelectFormulaByCondition(CalcSession& s);
// Replaces coefficient texts in P or T of the current formula by their values (in the
// working copy, which becomes current) and reports them.
void CalcIntervalVariables(CalcSession& s);
void ChooseFormulaOrNone(CalcSession& s);          // calc_type 2 and 4
void ChooseFormulaOrInterpolate(CalcSession& s);   // calc_type 1
void LookupStormTable(CalcSession& s);             // calc_type 3

}  // namespace pluvora::calc
