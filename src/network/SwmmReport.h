// Reading the status report of a SWMM 5 run (the .rpt file, LPS flow units): the error and
// warning lines, the two continuity errors and the per-link and per-node summaries the
// design check needs.
//
// Tables read (by their headings; rows are the object name followed by numbers):
//   Link Flow Summary          maximum |flow| (L/s), max/full flow, max/full depth
//   Conduit Surcharge Summary  hours full at both ends, upstream, downstream, hours above
//                              full normal flow, hours capacity limited
//   Node Surcharge Summary     hours surcharged, max height above crown, min depth below rim
//   Node Flooding Summary      hours flooded, maximum rate (L/s), total flood volume (10^6 L)
// A table the engine leaves out ("No nodes were surcharged.") leaves its values at 0.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pluvora::network {

struct SwmmLinkResult {
    double peakFlow_ls = 0;
    std::optional<double> peakOverFullFlow;   // absent for links the engine gives none (not conduits)
    std::optional<double> peakOverFullDepth;
    double hoursFullBothEnds = 0;
    double hoursFullUpstream = 0;
    double hoursFullDownstream = 0;
    double hoursAboveFullNormalFlow = 0;
    double hoursCapacityLimited = 0;
};

struct SwmmNodeResult {
    double hoursSurcharged = 0;
    double maxHeightAboveCrown_m = 0;
    double hoursFlooded = 0;
    double maxFloodRate_ls = 0;
    double floodVolume_1e6L = 0;   // 10^6 litres (1000 m³)
};

struct SwmmReport {
    std::vector<std::string> errors;    // "ERROR …" lines with the line after each (the input line named)
    std::vector<std::string> warnings;  // "WARNING …" lines
    std::optional<double> runoffContinuityError_pct;
    std::optional<double> routingContinuityError_pct;
    std::map<std::string, SwmmLinkResult> links;
    std::map<std::string, SwmmNodeResult> nodes;
    bool hasLinkTable = false;  // the Link Flow Summary was found (the run completed)
};

// Reads the report text (UTF-8; decode a GBK file first). Never throws; what it cannot read
// it leaves out.
SwmmReport parseSwmmReport(std::string_view text);

}  // namespace pluvora::network
