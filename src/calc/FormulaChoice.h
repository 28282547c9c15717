// Which formula a calculation evaluates: the user's pick, or the automatic choice by return
// period P and duration t (按P-t自动选择): matching the formulas' condition texts, computing
// coefficients written in P or t (区间变量计算), interpolating between the formulas of
// neighbouring return periods, and the direct look-up of an intensity in the city's table.
// The condition texts themselves are read in formula/FormulaCondition.h.
//
// The choice is a computation with a trace (FormulaChoice); appendChoiceReport turns the
// trace into the report's choice lines.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/CityFormulaList.h"
#include "database/FormulaDatabase.h"
#include "formula/TFormulaObject.h"

namespace pluvora::calc {

// The texts the choice writes into the formula selector's last entry (the first also into
// the formula panel and the report).
inline constexpr const char* kNoFormulaText = "没有对应的公式";
inline constexpr const char* kDirectLookupEntryText = "直接查表";

// How a city with an autocity row chooses its formula (the row's calc_type).
enum class AutoChoice : int {
    None = 0,                        // no formula is evaluated
    ConditionOrInterpolation = 1,    // by condition, else interpolation in P
    ConditionOnly = 2,               // by condition, else no formula
    TableLookup = 3,                 // the city's intensity table, else by condition
    ConditionByReturnPeriod = 4,     // by condition (formulas per return period), else none
};
// The kind of a calc_type; a value outside 1..4 evaluates no formula.
AutoChoice autoChoiceOf(int calcType);

// 区间变量计算 of one coefficient text: upper-cases it, turns "LN" into "*eg" and "LG" into
// "*10g" (a logarithm multiplies what stands before it, so a text that begins with one
// fails), puts "*" between a number or ")" and a following P or T, writes P and t in and
// evaluates it; returns the value in the five-decimal form (text::FormatUpToFiveDecimals).
// Throws the evaluator's error.
std::string EvalIntervalVariable(const std::string& text, double P, double t);

// Fills `working` by linear interpolation in P between the lower formula A and the upper
// formula B (a1, b, n interpolated; c and a1c taken from A; title and condition "P=%g").
void InterpolateFormula(const TFormulaObject& A, const TFormulaObject& B, double P, TFormulaObject& working);

// One computed coefficient: its label in the report, its text, and its value (none while
// it is being evaluated, so a failure leaves the text without a value).
struct IntervalValue {
    const char* label;
    std::string text;
    std::optional<std::string> value;
};

// The trace of a formula choice, filled step by step (a choice that throws leaves what it
// did so far, for the report up to the error).
struct FormulaChoice {
    enum class Outcome {
        NotPicked,         // no entry picked (no automatic choice): nothing computed
        Formula,           // `formula` is evaluated
        NoFormula,         // no formula applies ("没有对应的公式")
        DirectLookup,      // the intensity came from the city's table
        NothingEvaluated,  // a calc_type that evaluates no formula
    };
    Outcome outcome = Outcome::NotPicked;
    // The formula to evaluate (a record of the list or the working copy); for the direct
    // look-up the list's first formula (its source and area are reported), or none.
    TFormulaObject* formula = nullptr;
    // The entry to select (-1: leave the selection), and the new text of the last entry
    // when the outcome rewrites it.
    int entry = -1;
    std::optional<std::string> lastEntryText;

    // The direct look-up: tried with P and t cut to whole numbers, and what it found (L/s·ha).
    bool lookupTried = false;
    std::optional<double> lookupIntensity_lsha;
    // 区间变量计算 ran on the chosen formula (in the working copy).
    bool intervalStep = false;
    std::vector<IntervalValue> intervalValues;
    // No condition held: interpolation in P was tried.
    bool interpolation = false;
    // The interpolation took the pair at an end of the formulas' return periods: P lies
    // below the first or above the last of them (the two return periods).
    std::optional<std::pair<double, double>> extrapolatedBeyond;
    // The picked formula states a condition on P and t that the calculation's P and t do
    // not keep: the condition text.
    std::optional<std::string> outsideCondition;
};

// What the choice reads.
struct ChoiceInput {
    const database::CityFormulaList* list = nullptr;
    int selectedEntry = -1;
    bool mainFormulaOnly = false;
    double P_years = 0;
    double t_min = 0;
    // The city's table: the row of (autocityid, whole P, whole t), if any.
    std::function<std::optional<database::DirectIntensityRow>(int, int, int)> lookup;
};

// Chooses the formula of a calculation. The formulas of the list may be made current
// (their texts are built later); coefficients in P or T are computed in `working`.
// Throws the conversion error of a malformed condition and the evaluator's errors; `out`
// then holds what was done.
void chooseFormula(const ChoiceInput& in, database::CityFormulaList& list, TFormulaObject& working,
                   FormulaChoice& out);

// The whole-number key of the table look-up for P or t: the value cut towards zero, or
// none when it lies outside the int range (or is no finite number): such a P or t has no
// row.
std::optional<int> lookupKey(double value);

// The report's lines of the choice (CR LF ends): the look-up lines, the 区间变量计算
// lines and the interpolation line, as far as the trace goes. For the direct look-up with
// a source formula also its "数据出处" and "适用地区" lines. A P beyond the formulas'
// return periods or outside the picked formula's condition adds a line "注：…" that says
// so (the value is computed, and the report warns).
void appendChoiceReport(std::string& report, const FormulaChoice& choice, double P_years, double t_min,
                        const std::string& province, const std::string& city);

}  // namespace pluvora::calc
