// Hydraulics of circular gravity pipes and of rectangular or trapezoidal open channels by
// Manning's formula, and the searches built on them: the smallest catalogue diameter, the
// smallest whole slope, the capacity of one diameter, the water depth of a channel.
//
// Manning:  v = R^(2/3) · S^(1/2) / n,  Q = A · v,  R = A / P
//   A flow area (m²), P wetted perimeter (m), R hydraulic radius (m), S slope or gradient
//   (plain ratio inside the formula), n roughness coefficient, v mean velocity (m/s),
//   Q flow (m³/s).
//
// Units at the interfaces (fixed for every function here):
//   pipe diameters mm, pipe slopes ‰ (divided by 1000 inside), fill ratio y = water depth /
//   diameter (0.8 hanging pipes, 1.0 discharge and outdoor pipes), pipe flows m³/s;
//   channel widths and depths m, channel gradient i a plain ratio (callers holding ‰ divide
//   by 1000 first), side slope m = horizontal run per unit height (0 = rectangle),
//   channel capacity m³/s, the depth search's flows L/s.
//
// No function here throws: an arithmetic failure (a zero roughness or diameter, a fill
// outside 0..1, a negative slope, ...) is reported as failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "calc/HydraulicConstants.h"
#include "calc/MaterialRecord.h"

namespace pluvora::calc {

// Geometry and flow of a pipe or channel section.
struct FlowSection {
    double area_m2 = 0;       // A
    double perimeter_m = 0;   // P
    double radius_m = 0;      // R = A / P
    double velocity_ms = 0;   // v
    double flow_m3s = 0;      // Q
};

// What a circular pipe of the given calculation diameter (mm) carries at fill ratio y,
// slope (‰) and roughness n. y = 1 exactly is the full pipe; 0 < y < 1 the part-full
// circle (half central angle α = arccos(1 − 2y)). Returns false and leaves `out`
// unchanged on any arithmetic failure.
bool PipeFlowCapacity(double diameter_mm, double fill, double slope_permille, double roughness,
                      FlowSection& out);

// What an open channel of bottom width B (m) with side slope m carries at depth h (m),
// gradient i (ratio) and roughness n:
//   A = (m·h + B)·h,  P = B + 2·√(h²·(m² + 1)).
// Returns false and leaves `out` unchanged on any arithmetic failure.
bool ChannelFlowCapacity(double sideSlope, double gradient, double roughness, double depth_m,
                         double width_m, FlowSection& out);

// Result of the channel depth search.
struct ChannelDepth {
    double depth_m = 0;      // water depth found, a whole number of millimetres
    double velocity_ms = 0;  // velocity at that depth
    double capacity_ls = 0;  // capacity at that depth, L/s (≥ the required flow)
    std::int64_t steps = 0;  // number of 1 mm steps (depth = steps / 1000 m)
};

// Largest number of 1 mm steps of the depth search (1000 m of depth).
inline constexpr std::int64_t kMaxChannelDepthSteps = hydraulics::kChannelDepthSteps;

// The smallest depth on a 1 mm grid at which the channel carries the required flow (L/s):
// the first step k = 1, 2, … whose capacity reaches the flow. A step whose computation
// fails does not reach the flow. Success needs the flow reached within fewer than
// kMaxChannelDepthSteps steps; otherwise the result is failure with depth, velocity,
// capacity and steps 0. A required flow of 0 or less is met before the first step:
// success with everything 0.
// The step is found by bisection over the step count (the capacity grows with depth), so
// it costs about twenty capacity computations instead of one per millimetre; for a
// negative width or side slope, where the capacity need not grow with depth, it falls
// back to the upward scan.
bool FindChannelDepth(double sideSlope, double gradient, double roughness, double width_m,
                      double requiredFlow_ls, ChannelDepth& out);

namespace detail {
// The depth search as a literal upward scan (depth accumulated by repeated addition of
// 0.001 m, one capacity computation per step). Same contract as FindChannelDepth; kept to
// check the fast search against it.
bool FindChannelDepthByScan(double sideSlope, double gradient, double roughness, double width_m,
                            double requiredFlow_ls, ChannelDepth& out);
}  // namespace detail

// Result of the pipe searches. On failure the outputs are as the search left them (see
// each search); callers use them only on success.
struct PipeSearchResult {
    double nominalDiameter_mm = 0;  // catalogue nominal diameter
    double calcDiameter_mm = 0;     // inner diameter when sizing by inner diameter, else nominal
    std::string prefix;             // the material's diameter symbol, e.g. "dn"
    double flow_m3s = 0;            // capacity Q
    double velocity_ms = 0;         // velocity v
    double slope_permille = 0;      // slope found (slope search only)
};

// Reads a material record (the catalogue's ReadMaterialRecord); may throw.
using MaterialReader = std::function<MaterialRecord()>;

// The smallest diameter of the material, in list order (the list is never sorted), that
// carries the required flow (m³/s) at fill y and slope (‰). A diameter whose computation
// fails does not carry the flow. On failure the outputs hold the last diameter tried
// (untouched when the list is empty). A nominal diameter without an inner diameter ends
// the search with failure when it is reached.
bool FindPipeDiameter(const MaterialRecord& material, bool byInnerDiameter, double requiredFlow_m3s,
                      double fill, double slope_permille, PipeSearchResult& out);

// The smallest whole slope from 2 ‰ upward (at most 10,000 trials, up to 10,001 ‰) at which
// the catalogue diameter equal to nominalDiameter_mm carries the required flow (m³/s) at
// fill y. At every trial the velocity limit comes first: above 5.0 m/s for pipe type
// "塑料管", above 10.0 m/s for any other type, the search fails even if the flow would be
// carried. Fails when the diameter is not in the list or a computation fails.
bool FindPipeSlope(const MaterialRecord& material, bool byInnerDiameter, double nominalDiameter_mm,
                   double requiredFlow_m3s, double fill, PipeSearchResult& out);

// What the catalogue diameter equal to nominalDiameter_mm carries at fill y and slope (‰).
// Fails when the diameter is not in the list or the computation fails.
bool PipeCapacityAtDiameter(const MaterialRecord& material, bool byInnerDiameter, double nominalDiameter_mm,
                            double fill, double slope_permille, PipeSearchResult& out);

// The same three searches reading the material through `read` at every call; any error
// while reading (database, a list entry that is not a number) is reported as failure with
// the outputs untouched.
bool FindPipeDiameter(const MaterialReader& read, bool byInnerDiameter, double requiredFlow_m3s,
                      double fill, double slope_permille, PipeSearchResult& out);
bool FindPipeSlope(const MaterialReader& read, bool byInnerDiameter, double nominalDiameter_mm,
                   double requiredFlow_m3s, double fill, PipeSearchResult& out);
bool PipeCapacityAtDiameter(const MaterialReader& read, bool byInnerDiameter, double nominalDiameter_mm,
                            double fill, double slope_permille, PipeSearchResult& out);

}  // namespace pluvora::calc
