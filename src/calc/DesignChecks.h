// Design checks "规范校核": the computed pipes and channels held against the limits of the
// current outdoor drainage standard, as warnings. A check never changes a computed value;
// it reads the value as the report and the segment table show it (velocities with two
// decimals) and says whether it keeps the limit, and which clause the limit comes from.
//
// Every limit is one row of the table designLimits() (DesignChecks.cpp), with its standard,
// clause and the clause's words in short. What a calculation mode computes decides which
// rows apply:
//   - outdoor estimate, pipe: computed at full flow; full-pipe velocity against the minimum
//     for rain-water pipes and the maximum for the pipe's material (metal / non-metal); the
//     minimum diameter and slope are not checked, and the section says so;
//   - outdoor estimate, open channel: velocity against the minimum for open channels;
//   - detailed calculation: the same per segment (network/SegmentChecks.h);
//   - roof modes: no limit of the table applies; the section says so.
//
// Typical use (the calculation driver does this when the request asks for the checks):
//   DesignCheckResult r = checkCalculation(CalcMode::OutdoorEstimate, record, true);
//   appendDesignCheckSection(report, r, textWidth);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calc/ModeDefaults.h"
#include "calc/TAllData.h"
#include "text/Text.h"

namespace pluvora::calc {

// What a limit applies to.
enum class DesignCheckKind {
    PipeFullFlow,          // rain-water pipes are computed at full flow
    PipeMinVelocity,       // rain-water pipe, velocity at full flow, minimum
    ChannelMinVelocity,    // open channel, velocity, minimum
    MetalPipeMaxVelocity,  // metal pipe, velocity, maximum
    NonMetalPipeMaxVelocity,  // non-metal pipe, velocity, maximum
    PipeCapacity,          // rain-water pipe, full-pipe capacity against the design flow
};

// How the value must stand to the limit: AtLeast (不小于) passes at value ≥ limit, AtMost
// (不大于) at value ≤ limit, Equal at value = limit.
enum class LimitSense { AtLeast, AtMost, Equal };

// One row of the table of limits.
struct DesignLimit {
    DesignCheckKind kind;
    const char* subject;   // what is checked, "雨水管道满流流速"
    double limit;          // in `unit`
    const char* unit;      // "m/s", or "" for a ratio
    LimitSense sense;
    const char* standard;  // "GB 50014-2021"
    const char* clause;    // "第5.2.7条第2款"
    const char* words;     // the clause's words in short
    // "GB 50014-2021 第5.2.7条第2款"
    std::string source() const;
};

// The table of limits, one row per kind.
const std::vector<DesignLimit>& designLimits();
const DesignLimit& designLimit(DesignCheckKind kind);

// The result of one check.
struct DesignFinding {
    DesignCheckKind kind = DesignCheckKind::PipeMinVelocity;
    double value = 0;  // the value checked, in the limit's unit
    bool passed = true;
    // PipeCapacity: the design flow the capacity (value, L/s) must reach, L/s.
    double reference = 0;

    const DesignLimit& limit() const { return designLimit(kind); }
    // "0.97m/s"; a fill ratio "1.0"
    std::string valueText() const;
    // "≥0.75m/s", "≤5m/s", "=1.0（满流）"
    std::string limitText() const;
    // "满足" or "不满足"
    const char* verdict() const { return passed ? "满足" : "不满足"; }
    // The short text of a failed check, for a table cell or a tooltip:
    // "雨水管道满流流速0.62m/s，应≥0.75m/s（GB 50014-2021 第5.2.7条第2款）"
    std::string shortText() const;
};

// What a calculation's checks found, and the notes on checks left out (and why).
struct DesignCheckResult {
    std::vector<DesignFinding> findings;
    std::vector<std::string> notes;
    bool allPassed() const;
};

// The class of a pipe material for the velocity maximum.
enum class PipeMaterialClass { Metal, NonMetal, Unknown };
// The shipped materials by name; other names by what the name says (混凝土, 塑料, PVC,
// PE, PP, 玻璃钢: non-metal; 铸铁, 钢管, 铜管: metal); anything else is Unknown.
PipeMaterialClass pipeMaterialClass(std::string_view material);

// One limit against a value (the value as shown).
DesignFinding checkLimit(DesignCheckKind kind, double value);

// A rain-water pipe at full flow: the minimum velocity and the maximum for its material
// (left out with a note when the material is of no known class). The velocity is rounded
// to two decimals first, as the report and the segment table show it.
DesignCheckResult checkPipeVelocity(const std::string& material, double velocity_ms);
// A rain-water pipe designed full: its full-pipe capacity must carry the design flow, both
// as the segment table shows them (L/s), compared at the design flow's two decimals; passes
// at capacity = design flow (99.995 against 100.00 passes, 99.994 fails).
DesignFinding checkPipeCapacity(double capacity_ls, double designFlow_ls);
// An open channel: the minimum velocity (rounded to two decimals first).
DesignCheckResult checkChannelVelocity(double velocity_ms);

// The checks of one calculation of modes 1 to 3 on the record it left. `sized` is false
// when the calculation stopped before the conveyance was sized (a direct look-up of the
// intensity, or no formula evaluated); the section then only says so.
DesignCheckResult checkCalculation(CalcMode mode, const TAllData& d, bool sized);

// The note of every calculation that checks a rain-water pipe: the minimum diameter and the
// corresponding minimum design slope (GB 50014-2021 第5.2.10条, 表5.2.10) are not checked,
// the table's figures not being held by the program (DesignChecks.cpp says why).
inline constexpr const char* kMinDiameterSlopeNotChecked =
    "最小管径和相应最小设计坡度（GB 50014-2021 第5.2.10条）未收录，不作校核";

// The section heading.
inline constexpr const char* kDesignCheckHeading = "[规范校核]";

// Appends the section: the heading, one line per finding (what, value, limit, verdict and
// clause, in padded columns) and one line per note, CR LF line ends, an empty line last.
void appendDesignCheckSection(std::string& report, const DesignCheckResult& result,
                              const text::TextWidthFunction& measure = text::defaultTextWidth);

}  // namespace pluvora::calc
