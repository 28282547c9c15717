// Automatic formula choice by return period P and duration t (按P-t自动选择): matching the
// formulas' condition texts, computing coefficients written in P or t (区间变量计算),
// interpolating between the formulas of neighbouring return periods, and the direct look-up
// of an intensity in the city's table. The condition texts themselves are read in formula/FormulaCondition.h.
#pragma once

#include <string>

class TFormulaObject;

namespace pluvora::calc {

class CalcSession;

// 区间变量计算 of one coefficient text: upper-cases it, turns "LN" into "*eg" and "LG" into
// "*10g" (a logarithm multiplies what stands before it, so a text that begins with one
// fails), puts "*" between a number or ")" and a following P or T, writes P and t in and
// evaluates it; returns the value in the five-decimal form (text::FormatUpToFiveDecimals).
// Throws the evaluator's error.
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
