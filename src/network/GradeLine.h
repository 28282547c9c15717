// The hydraulic grade line (水力坡度线) of a computed segment table: the steady water level
// at every node at the design flows, from each outlet upstream through the tree.
//
// Boundary. Each outlet has a water level (出水口水位, m) given by the user, or none: a free
// outfall, where the last segment ends at the larger of its normal and critical depth. A
// level at or below the outlet's invert is taken as a free outfall and said in a note.
//
// Segments, from downstream to upstream, each from the level of its downstream node:
// - the depth at the segment's downstream end is that level less the end's invert, but never
//   below the segment's lower limit: its normal depth (Manning's formula with the segment's
//   own slope between its two inverts), or on a steep segment, where critical depth lies
//   above normal depth, its critical depth;
// - from there the water surface is traced upstream by the standard-step method in
//   kStandardSteps equal steps of length L/kStandardSteps: at each step the energy equation
//     z₁ + y₁ + v₁²/2g = z₂ + y₂ + v₂²/2g + ½(S_f1 + S_f2)·Δx,  S_f = (n·Q)² / (A²·R^(4/3))
//   is solved for the upstream depth y₁ on the subcritical branch, and y₁ is held at or
//   above the lower limit; a backwater curve that has come within 0.2 mm of normal depth
//   is taken as uniform flow from there on;
// - where the water stands above the crown of a pipe (a full pipe), the step is pressure
//   flow: the level rises by the friction slope of the full section from Manning's formula,
//   S_f = (n·Q)² / (A_full²·R_full^(4/3)), times Δx. A tailwater above the crown all along a
//   pipe thus gives the level downstream + L·S_f exactly.
// - An open channel has no crown: its walls are taken as rising on above its depth.
// Node losses: the level at a node is the level at the upstream end of the segment leaving
// it plus K·v²/2g, with v the velocity at that end (Q over the wetted area there, the full
// area in a full pipe) and K the node's loss coefficient (an outlet has none). Segments
// that end at a node all start from its level; where that level lies below a segment's
// downstream invert (a drop) the segment ends at its lower limit.
//
// Node kinds and their default K (the user may set any node's K, or one K for all nodes):
//   straight through (one inflow, or none)      0.00
//   bend (set by the user: the table has no plan geometry)   0.70
//   junction of several inflows (two or more segments end there)   0.40
// The straight-through and bend values are the bend-loss coefficients for a deflection of
// 0° and 90° of the table in AASHTO, Model Drainage Manual (1991), pp. 13.54–13.55, as
// reproduced in Eagle Point Software's note "Sewer Junction Total Loss" (2000,
// ftp2.eaglepoint.com/pub/WebLinks/Patches/Egpt/Year2001/Readme/001208.htm); that table
// applies K to the incoming velocity, here the velocity leaving the node (the same through a
// manhole of one pipe size). The junction value is the confluence loss coefficient 0.4 on
// the velocity after the confluence, civilyarou.web.fc2.com/Tech_etc/sub_e_headloss.html
// ("Head loss", confluence head loss h = f·v₂²/2g).
//
// Inputs: a level or freeboard beyond ±10,000 m, or a K above 1000, is refused as a bad number
// (the balloon), as text is.
//
// Flags per node, compared at 3 decimals (levels, inverts and ground as the table shows
// them): "压力流" when the level lies above the lowest crown of a pipe at the node (a level
// exactly at the crown is none); "溢流风险" when the node has a ground elevation and the
// level lies less than the freeboard below it, or above it (ground − level < freeboard;
// exactly the freeboard is none; the default freeboard 0 flags a level above the ground).
//
// Units: levels and lengths m, flows read from the table in L/s, g = 9.81 m/s².
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "network/NetworkTree.h"
#include "network/SegmentTable.h"

namespace pluvora::network {

// Ten steps: on pipes of 150–250 m the levels lie within 0.3 mm of those of 80 steps (20
// steps: 0.07 mm), below the millimetre the table shows.
inline constexpr int kStandardSteps = 10;
inline constexpr double kGravity_ms2 = 9.81;

enum class NodeKind { Straight, Bend, Junction };

struct NodeLossDefault {
    NodeKind kind;
    const char* name;  // "直通", "转弯", "汇合"
    double k;
};
// The three kinds with their default K, in the order of NodeKind.
const std::array<NodeLossDefault, 3>& nodeLossDefaults();

inline constexpr const char* kFlagPressure = "压力流";
inline constexpr const char* kFlagOverflow = "溢流风险";

// What the user gives: texts as typed (trimmed here), empty for "none".
struct GradeLineRequest {
    std::string outfallLevelText;                          // every outlet; empty: free outfall
    std::map<std::string, std::string> outletLevelTexts;   // by outlet node, over the one above
    std::string nodeLossText;                              // one K for every node; empty: by kind
    std::map<std::string, std::string> nodeLossTexts;      // by node, over the one above
    std::map<std::string, NodeKind> nodeKinds;             // by node, over the kind the joins give
    std::string freeboardText;                             // m; empty: 0
    // Manning's n of a pipe material (the catalogue's); none: the segment gets no levels.
    std::function<std::optional<double>(const std::string& material)> pipeRoughness;
    int standardSteps = kStandardSteps;  // per segment; at least 1
};

enum class GradeLineField { OutfallLevel, NodeLoss, Freeboard };
struct GradeLineInputError {
    GradeLineField field;
    std::string node;     // the node of a per-node text, else empty
    std::string message;  // the balloon text: "出错：<name>数值有误，请检查！"
};

struct GradeLineNode {
    std::string node;
    std::optional<double> level_m;        // none where the line could not be traced
    std::optional<double> ground_m;
    std::optional<double> belowGround_m;  // ground − level, both known
    NodeKind kind = NodeKind::Straight;
    double lossK = 0;
    bool pressure = false;                // 压力流
    bool overflowRisk = false;            // 溢流风险
    std::vector<std::string> flags() const;  // the flags' texts, 压力流 first
};

struct GradeLineSegment {
    int row = 0;
    std::optional<double> upLevel_m;    // at the upstream end inside the segment, before the node loss
    std::optional<double> downLevel_m;  // at the downstream end inside the segment
    bool full = false;                  // the water stands above the crown somewhere along it
};

struct GradeLineOutcome {
    std::optional<GradeLineInputError> inputError;  // then nothing else is set
    std::vector<GradeLineNode> nodes;               // every node, in table order of first mention
    std::vector<GradeLineSegment> segments;         // by data row: element i is row i + 1
    std::vector<std::string> notes;
    double freeboard_m = 0;
    const GradeLineNode* node(const std::string& name) const;
    // The nodes with a flag, in the order of `nodes`.
    std::vector<const GradeLineNode*> flagged() const;
};

// The grade line of a table after the pass and CalcInverts. Reads the design flow, length,
// material, diameter or channel section and the two inverts of each segment, and the ground
// elevations. Throws NetworkError for a network that is no forest. An empty table gives no
// nodes.
GradeLineOutcome computeGradeLine(const SegmentTable& table, const GradeLineRequest& request);

// Copies the levels of the outcome onto a profile of the same table: each node's level and
// each segment's levels at its two ends.
void applyGradeLine(Profile& profile, const GradeLineOutcome& outcome);

// The text of a node level as the table and the reports show it: 3 decimals, or empty.
std::string levelText(const std::optional<double>& level_m);
// A node's flags joined by "、" ("压力流、溢流风险"), empty when none.
std::string flagsText(const GradeLineNode& node);
// A flagged node as the design checks list it: "节点 J2: 水位12.345m，压力流".
std::string flaggedNodeText(const GradeLineNode& node);

}  // namespace pluvora::network
