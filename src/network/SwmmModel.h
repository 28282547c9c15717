// A computed detailed table (chain or network) as a SWMM 5 input file, for a dynamic-wave
// check of the design in the US EPA's Storm Water Management Model.
//
// What the model holds (units: FLOW_UNITS LPS, so metres, hectares, mm/h, L/s):
// - [RAINGAGES]/[TIMESERIES]: one gage "RG1" with the hyetograph as intensities (mm/h), one
//   value per step from minute 0, closed by 0 at the storm's end.
// - [SUBCATCHMENTS] one per segment with an area, named like the segment, draining to the
//   segment's upstream node (the rational flow of a segment holds its own area). Area = the
//   segment's 汇水面积 (ha); %Imperv = 100·ψ of the segment (径流系数); width = area / the
//   overland flow length of the settings; slope the settings' surface slope.
// - The runoff coefficient: ψ is the share of the rain that runs off. The model's impervious
//   share runs off completely (no depression storage on it, PctZero 100), so it is ψ of the
//   area; the pervious share stands for the rest and infiltrates by Horton. By default its
//   rates equal the storm's largest intensity rounded up to a whole mm/h, so it takes every
//   drop and a long uniform rain settles at an outflow of ψ·i·F exactly as the rational
//   method counts it. Horton rates of the user's soil make the pervious share run off once
//   the rain exceeds them: the model then carries more than ψ·i·F.
// - [JUNCTIONS] at every node that is no outlet: invert = the lowest invert of the segments
//   at the node, maximum depth = ground − invert (0 where the node has no ground elevation:
//   the engine takes the highest crown, and a note says so).
// - [OUTFALLS] at every outlet node: FREE, or FIXED at the water level given (m).
// - [CONDUITS] one per segment, named by its number: length, Manning's n of the material (a
//   channel's n from its material text), offsets (LINK_OFFSETS DEPTH) where a segment's
//   invert lies above its node's invert (a drop at a junction).
// - [XSECTIONS]: CIRCULAR with the hydraulic diameter (内径 column) for pipes, RECT_OPEN
//   (depth, width) and TRAPEZOIDAL (depth, bottom width, side slopes m) for channels.
// - [INFLOWS]: a segment's additional flow (附加流量) as a constant inflow at its upstream
//   node. The table counts it on that segment only; the model carries it on downstream like
//   any flow, so segments below one with an additional flow carry more in the model.
// - [COORDINATES]: a schematic layout: x is minus the distance along the segments to the
//   outlet, y spreads the branches (each head node a lane 50 m apart; a junction at the mean
//   of the nodes above it; outlets stacked 200 m apart).
//
// A table that cannot be modelled is refused with the segment or node named and nothing is
// written: an empty table, a network that is no forest, a segment not computed (no design
// flow, diameter, slope), a segment without inverts (the pass and the inverts need the ground
// elevations of the head nodes), a name the engine cannot hold (blank, ';' or '"'), a pipe
// material without roughness.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "network/SegmentTable.h"

namespace pluvora::network {

// A hyetograph: intensity_mm_h[k] falls from k·step_min to (k+1)·step_min.
struct SwmmRain {
    double step_min = 5;
    std::vector<double> intensity_mm_h;
    double duration_min() const { return step_min * static_cast<double>(intensity_mm_h.size()); }
};

// Horton infiltration of the pervious share.
struct SwmmHorton {
    double maxRate_mm_h = 0;
    double minRate_mm_h = 0;
    double decay_per_h = 0;
    double dryTime_days = 7;
};

// The surface settings the user may change. The defaults are model settings of this program
// (a paved urban catchment with short overland flow), not values of a standard.
struct SwmmSurfaceSettings {
    double imperviousN = 0.013;       // Manning's n of the impervious overland flow
    double perviousN = 0.15;          // Manning's n of the pervious overland flow
    double slope_percent = 0.5;       // surface slope
    double flowLength_m = 30;         // overland flow length: width = area / length
    // None: the pervious share infiltrates every intensity of the storm (see above).
    std::optional<SwmmHorton> infiltration;
};

struct SwmmModelRequest {
    const SegmentTable* table = nullptr;  // computed, with inverts (CalcInverts)
    SwmmRain rain;
    std::optional<double> outfallLevel_m;  // none: FREE outfalls
    SwmmSurfaceSettings surface;
    // Manning's n of a pipe material (the catalogue's); none or a throw: no roughness known.
    std::function<std::optional<double>(const std::string& material)> pipeRoughness;
    std::string title;                 // [TITLE], one line
    double drainTime_min = 60;         // simulated time after the storm's end
    double routingStep_s = 5;          // largest dynamic-wave step (the engine shortens it)
};

// One segment as it went into the model.
struct SwmmSegment {
    int row = 0;
    std::string number;        // segment number = conduit and subcatchment name
    std::string upNode, downNode;
    double designFlow_ls = 0;  // 设计流量 of the table
    double capacity_ls = 0;    // 排水能力 of the table
};

struct SwmmModelOutcome {
    std::string failure;       // non-empty: refused ("…，无法建立模型"); text is empty then
    int failedRow = 0;         // the data row named by the failure, 0 when none
    std::string text;          // the input file, UTF-8, CR LF line ends
    std::vector<SwmmSegment> segments;  // in the order of the network (upstream first)
    std::vector<std::string> outfalls;  // outlet node names
    std::vector<std::string> notes;     // e.g. nodes without ground elevation
    double infiltrationRate_mm_h = 0;   // the pervious share's rate used by default (0 with user Horton)
    bool ok() const { return failure.empty(); }
};

SwmmModelOutcome buildSwmmModel(const SwmmModelRequest& request);

// Writes the model text in GBK (as the program's other files), atomically. Throws
// platform::FileError, or std::runtime_error naming the character GBK lacks.
void writeSwmmModel(const SwmmModelOutcome& model, const std::filesystem::path& path);

// "HH:MM:SS" of a minute count (may exceed 24 h).
std::string swmmClock(double minutes);

}  // namespace pluvora::network
