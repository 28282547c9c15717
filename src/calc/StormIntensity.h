// Storm-intensity evaluation and the formula section of the calculation report.
//
// q  storm intensity, L/s·ha;  i  the same in mm/min or mm/h (i[mm/min] = q × 0.006)
// Q  rain flow = k · ψ · q · F / 10000 in L/s (F catchment area in m², ψ runoff
//    coefficient, k flow correction factor); per pipe Q / n.
#pragma once

namespace pluvora::calc {

class CalcSession;

// Writes P and t into the current formula's calculation text (built just before), evaluates
// it, fills the intensity and flow fields of TAllData and, except in the detailed mode,
// the per-pipe flow, the formula section of the report, and runs SizeConveyance.
// Throws the evaluator's errors. A formula without unit bits counts as L/s·ha.
void CalcStormIntensity(CalcSession& s);

// The short report of an intensity q (L/s·ha) found directly in the city's table: the
// inputs, q rounded to 3 decimals and the flow computed from it. Writes nothing into
// TAllData.
void ReportDirectLookupFlow(CalcSession& s, double q);

}  // namespace pluvora::calc
