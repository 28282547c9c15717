// Storm-intensity evaluation and rain flows, and the formula section of the calculation
// report.
//
// q  storm intensity, L/s·ha;  i  the same in mm/min or mm/h (i[mm/min] = q × 0.006)
// Q  rain flow = k · ψ · q · F / 10000 in L/s (F catchment area in m², ψ runoff
//    coefficient, k flow correction factor); per pipe Q / n.
#pragma once

#include <string>

#include "calc/TAllData.h"
#include "calc/Units.h"
#include "formula/TFormulaObject.h"
#include "formula/UnitFormula.h"
#include "text/Text.h"

namespace pluvora::calc {

// Writes P and t into the formula's calculation text (built just before by
// BuildFormulaText) and evaluates it; the value in the unit of the formula's unit bits, a
// formula without unit bits counting as L/s·ha. Throws the evaluator's errors, and its
// floating-point messages for a value that is no finite number.
Intensity evaluateFormulaIntensity(TFormulaObject& formula, double P_years, double t_min);

// The same from a calculation text read once (FormulaProgram), for many points of one
// formula; unitBits are the formula's Formula_Type. The record is left as it is.
Intensity evaluateFormulaIntensity(const FormulaProgram& program, std::int32_t unitBits, double P_years,
                                   double t_min);

// The rain flow of a catchment.
struct RainFlow {
    Intensity intensity;
    double unitFlow_ls = 0;    // k · ψ · q, L/s per hectare
    double totalFlow_ls = 0;   // k · ψ · q · F / 10000
    double totalFlow_m3s = 0;
    double totalFlow_m3h = 0;
};
// The flows of an intensity over a catchment of area_m2. Throws the evaluator's
// floating-point message when a flow is no finite number.
RainFlow rainFlowOf(const Intensity& intensity, double k, double psi, double area_m2);
// Writes the intensity and the flows into the record.
void applyRainFlow(TAllData& record, const RainFlow& flow);
// The flow of one of n pipes into the record's per-pipe fields. Throws as rainFlowOf.
void applyPipeFlow(TAllData& record, double totalFlow_ls, double pipes);

// Throws the evaluator's floating-point message ("Floating point overflow" for an
// infinity, "Invalid floating point operation" for NaN) when the value is no finite number.
void requireFinite(double value);

// The formula section: "暴雨强度公式：", the display text, the source, area and title lines.
void appendFormulaSection(std::string& report, const TFormulaObject& formula);

}  // namespace pluvora::calc
