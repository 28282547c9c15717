// The segment table as a network of nodes: its check and order, the inverts of every
// segment, and the longitudinal profile of a path.
//
// Network. Segments join where the downstream node of one is the upstream node of another.
// A valid network is a forest: no segment whose two nodes are equal, no node with two
// downstream segments (a bifurcation), no cycle. Several outlets are allowed. A chain
// (SegmentTable::hasEditedNodes() false) is the forest of one path in row order.
//
// Inverts (管内底标高, m), computed after the pass from the diameters and slopes:
// - a head segment (no segment ends at its upstream node) starts at
//     ground − minimum cover − conduit height
//   (an open channel: ground − freeboard − water depth: an open channel has no cover, its
//   water surface stays the freeboard below the ground);
// - downstream invert = upstream invert − length × slope;
// - at a junction the outgoing segment starts with its crown not above the lowest incoming
//   crown (crown alignment, a drop where needed), its invert not above any incoming
//   invert, and, where the node has a ground elevation, at least the minimum cover deep.
// The conduit height is the inner diameter (pipes) or the channel depth for crowns; for
// the cover of a pipe the larger of its nominal and inner diameter, the catalogue has no
// wall thickness. A head segment whose node has no elevation gets no inverts, nor does
// anything below it: a note says so, nothing is invented. Inverts are read back from their
// 3-decimal texts before the next step uses them, as every other column.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "network/NetworkPass.h"
#include "network/SegmentTable.h"

namespace pluvora::network {

// --- Network check and order -------------------------------------------------------------

enum class NetworkFault { EmptyNode, EqualNodes, Bifurcation, Cycle };

// A network that is no forest; what() names the segment (caption "错误"). Thrown before
// anything is written: the table is unchanged.
class NetworkError : public DetailPassError {
public:
    NetworkError(NetworkFault fault, int row, const std::string& message)
        : DetailPassError(message), fault_(fault), row_(row) {}
    NetworkFault fault() const { return fault_; }
    int row() const { return row_; }  // the data row named by the message

private:
    NetworkFault fault_;
    int row_;
};

// The joins of the data rows (indices are table rows; index 0 unused).
struct SegmentGraph {
    std::vector<int> order;                  // every data row, upstream before downstream
    std::vector<std::vector<int>> incoming;  // by row: the rows ending at its upstream node, in row order
    std::vector<int> next;                   // by row: the row leaving its downstream node, 0 at an outlet
};

// Checks the network and orders it; throws NetworkError. The order keeps row order where
// the joins allow (a chain: rows 1..N).
SegmentGraph buildSegmentGraph(const SegmentTable& table);

// --- Inverts -----------------------------------------------------------------------------

// The default minimum cover over the pipe crown, m: a plain engineering setting (the usual
// figure under carriageways), not a citation; the window lets the user change it.
inline constexpr double kDefaultMinCover_m = 0.7;

// The default freeboard of an open channel, m: ground (the channel's top) above the design
// water surface. GB 50014-2021 第5.2.4条第3款: "明渠超高不得小于0.2m" (建标库, 室外排水设计
// 标准 GB50014-2021, 5.2 水力计算: http://www.jianbiaoku.com/webarbs/book/158183/4579080.shtml;
// the earlier edition says the same in its 4.2.4: http://www.thz918.com/webarbs/book/54774/2884122.shtml).
// The window lets the user change it; a larger freeboard keeps the clause, a smaller one is
// the user's decision.
inline constexpr double kDefaultFreeboard_m = 0.2;

struct InvertSettings {
    double minCover_m = kDefaultMinCover_m;  // ground to the pipe's top
    std::optional<double> maxDepth_m;        // ground to the invert; none: no warning
    double freeboard_m = kDefaultFreeboard_m;  // open channels: ground to the water surface
};

enum class InvertNoteKind {
    MissingGround,  // a head segment's node has no ground elevation: no inverts there
    TooDeep,        // ground − invert > maximum depth at a segment's end
    ShallowCover,   // the crown comes closer to the ground than the minimum cover
    LowFreeboard,   // an open channel's water surface comes closer to the ground than the freeboard
    NoConduit,      // the segment has no diameter or channel depth yet (not computed)
};
struct InvertNote {
    InvertNoteKind kind;
    int row;           // the data row
    std::string node;  // the node concerned
    std::string message;
};

// Writes columns kColUpInvert / kColDownInvert of every data row (3 decimals, empty where
// unknown) from the computed table and the node elevations, and returns the notes in row
// order. Depths and covers are compared at 3 decimals: a depth equal to the maximum or a
// cover equal to the minimum is no note. A table without any elevation gets empty invert
// cells and no notes. Throws
// NetworkError for a network that is no forest.
std::vector<InvertNote> CalcInverts(SegmentTable& table, const InvertSettings& settings);

// --- Longitudinal profile ----------------------------------------------------------------

struct ProfileNode {
    std::string name;
    double chainage_m = 0;          // from the path's first node
    std::optional<double> ground_m;
    std::optional<double> waterLevel_m;  // the grade line's level (applyGradeLine), if computed
};
struct ProfileSegment {
    int row = 0;                    // data row of the table
    std::string number;             // segment number text
    double length_m = 0;
    std::string diameterText;       // "dn300", or a channel's "B×h" text
    double height_m = 0;            // inner diameter or channel depth
    double slope_permille = 0;
    std::optional<double> upInvert_m;    // column kColUpInvert
    std::optional<double> downInvert_m;  // column kColDownInvert
    // The grade line at the segment's two ends inside it (applyGradeLine), if computed.
    std::optional<double> upWaterLevel_m, downWaterLevel_m;
    std::optional<double> upCrown() const { return upInvert_m ? std::optional(*upInvert_m + height_m) : std::nullopt; }
    std::optional<double> downCrown() const {
        return downInvert_m ? std::optional(*downInvert_m + height_m) : std::nullopt;
    }
};
// The path from a node to its outlet: nodes.size() == segments.size() + 1; segment i runs
// from nodes[i] to nodes[i + 1].
struct Profile {
    std::vector<ProfileNode> nodes;
    std::vector<ProfileSegment> segments;
};

// The profile from `headNode` (trimmed) down to the outlet, read from the table as it is
// (run the pass and CalcInverts first). Throws NetworkError for an invalid network and
// std::invalid_argument("没有从节点\"X\"出发的管段") when no segment starts at the node.
Profile profileFrom(const SegmentTable& table, const std::string& headNode);

}  // namespace pluvora::network
