// Unit conversions between the flow units and between the storm-intensity units. The
// number texts that go with them (RoundHalfUp, FormatFixed, FormatGeneral) are in
// text/Number.h.
//
// Units of the system: flows in L/s with m³/s and m³/h beside them
// (1 m³/s = 1000 L/s = 3600 m³/h); storm intensity q in L/s·ha with i in mm/min and mm/h
// beside it (1 mm/min = 10000/60 L/s·ha); diameters mm; slopes ‰; velocities m/s; depths
// and widths m.
#pragma once

#include <cstdint>

namespace pluvora::calc {

// Completes a flow given in one unit into the other two. The caller sets the value it
// knows and zeroes the other two; the first non-zero value in the order L/s, m³/h, m³/s
// decides. All three zero: nothing changes.
void ConvertFlowUnits(double& flow_ls, double& flow_m3s, double& flow_m3h);

// Completes a storm intensity given in one unit into the other two. The first non-zero
// value in the order q (L/s·ha), i (mm/min), i (mm/h) decides. All three zero: nothing
// changes.
void ConvertIntensityUnits(double& q_lsha, double& i_mmMin, double& i_mmH);

// A storm intensity in the three units.
struct Intensity {
    double q_lsha = 0;
    double i_mmMin = 0;
    double i_mmH = 0;
};

// The intensity of a value given in the unit that a formula's unit bits name (both bits
// 0x30: mm/h; else 0x20: mm/min; else L/s·ha, also for no unit bits), completed into the
// other two units by ConvertIntensityUnits. The formula evaluation and the direct look-up
// of a city's table both convert through this one function.
Intensity intensityOfUnitValue(double value, std::int32_t unitBits);

}  // namespace pluvora::calc
