// The segment table of the detailed outdoor calculation: one row per pipe or channel
// segment of a chain, from the upstream end (row 1) to the outlet (row N), 20 text
// columns and a header row. A segment is exactly the 20 texts of its row; numbers are
// kept as their displayed text, and every step that needs a number reads it back from
// the text.
//
// Row 0 holds the header texts; rows 1 .. rowCount()-1 are the data rows. The empty
// table is one data row whose cells are all empty.
//
// Nodes. Each segment runs from an upstream node (起点) to a downstream node (终点). A
// table whose nodes nobody edited is a chain: row r runs from node "r" to node "r+1" (the
// segment number "r-(r+1)" read as its nodes), and every pass treats it exactly as the
// chain it always was. Once a segment's nodes are set (setSegmentNodes, the editor's node
// fields, a data file with node lines) the table keeps explicit node texts in the
// columns kColUpNode / kColDownNode for every row, the segment number reads
// "起点-终点", and segments join where their nodes meet (a tree, or several).
//
// Ground elevations (地面标高, m) belong to nodes, by node text, and are optional. In a
// chain they follow their manholes when segments are inserted or deleted.
//
// Columns 20..23 come after the 20 described columns: the two node texts and the two
// computed inverts. kSegmentColumns stays the count of the described columns.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pluvora::network {

inline constexpr int kSegmentColumns = 20;

// Column indices.
enum SegmentColumn : int {
    kColNumber = 0,        // 管段编号: "1-2", "2-3", ...
    kColLength = 1,        // m, 2 decimals
    kColArea = 2,          // ha, 4 decimals
    kColPassedArea = 3,    // ha, 4 decimals
    kColReturnPeriod = 4,  // years, 1 decimal
    kColConcTime = 5,      // min, 3 decimals
    kColFlowTime = 6,      // min, 3 decimals
    kColIntensity = 7,     // L/(s·ha), 2 decimals
    kColRunoff = 8,        // 3 decimals
    kColAvgRunoff = 9,     // 3 decimals
    kColUnitFlow = 10,     // L/(s·ha), 2 decimals
    kColExtraFlow = 11,    // L/s, 2 decimals
    kColDesignFlow = 12,   // L/s, 2 decimals
    kColMaterial = 13,     // material, or "矩形明沟 n=…" / "梯形明沟 n=… m=…"
    kColDiameter = 14,     // pipe: prefix + nominal diameter; channel: bottom width, m
    kColInner = 15,        // pipe: hydraulic diameter, mm; channel: "B×h", m
    kColSlope = 16,        // ‰, 1 decimal
    kColVelocity = 17,     // m/s, 2 decimals
    kColCapacity = 18,     // L/s, 3 decimals
    kColFall = 19,         // m, 3 decimals
};

// The header texts of row 0, by column.
extern const std::array<std::string_view, kSegmentColumns> kSegmentHeaders;

// The columns after the described ones.
enum NodeColumn : int {
    kColUpNode = 20,      // 起点: upstream node text (empty in a chain: derived)
    kColDownNode = 21,    // 终点: downstream node text (empty in a chain: derived)
    kColUpInvert = 22,    // 起点管内底标高m: computed upstream invert, 3 decimals, empty when unknown
    kColDownInvert = 23,  // 终点管内底标高m: computed downstream invert, 3 decimals, empty when unknown
};
inline constexpr int kNodeColumnCount = 4;
inline constexpr int kTableColumns = kSegmentColumns + kNodeColumnCount;
// The header texts of columns 20..23 ("起点", "终点", "起点管内底标高m", "终点管内底标高m").
extern const std::array<std::string_view, kNodeColumnCount> kNodeHeaders;
// The header text of any column 0..23.
std::string_view columnHeader(int col);

// The two nodes of a segment.
struct SegmentNodes {
    std::string upstream;
    std::string downstream;
    bool operator==(const SegmentNodes&) const = default;
};

// The node fields of the editor for one segment, as confirmed (texts trimmed; a ground text
// empty when the node has no elevation).
struct SegmentNodesInput {
    std::string upstream;
    std::string downstream;
    std::string upstreamGround;    // m, general number text, or empty
    std::string downstreamGround;  // m, general number text, or empty
};

enum class SegmentEditMode { Add, Insert, Modify };

// The validated inputs of the segment editor for one segment.
struct SegmentInput {
    double length = 0;             // in m, or in km when lengthInKm
    bool lengthInKm = false;
    double area = 0;               // in ha, or in m² when areaInSquareMetres
    bool areaInSquareMetres = false;
    double returnPeriod = 0;       // years
    double runoffCoefficient = 0;
    std::string material;          // pipe material, "矩形明沟" or "梯形明沟"
    // Channels.
    double bottomWidth = 0;        // m
    std::string roughnessText;     // general number text of n
    std::string sideSlopeText;     // general number text of m (trapezoidal channels)
    double effectiveDepth = 0;     // m, used in modify mode
    bool depthGiven = true;        // false: the row keeps no depth (never computed)
    // Pipes in modify mode: the chosen diameter entry as listed ("dn300"), if any, and
    // the inner diameter the catalogue lists for it.
    std::optional<std::string> diameterEntry;
    double innerDiameter = 0;      // mm
    bool calcByInner = false;      // the main window's option "按内径计算"
    double slope = 0;              // ‰
    double additionalFlow = 0;     // L/s
    // The editor's node fields; none: the row keeps (or, new, gets) today's numbering.
    // Nodes equal to the row's numbering leave a chain a chain.
    std::optional<SegmentNodesInput> nodes;
};

// True when the column-13 text names an open channel ("矩形明沟" or "梯形明沟" in it).
bool isChannelText(std::string_view materialCell);

// The number part of a pipe designation (column 14): what follows the catalogue prefix, the
// leading characters that are no digit and no "." ("dn300" → "300", "DN75.5" → "75.5").
std::string_view designationNumber(std::string_view designation);

class SegmentTable {
public:
    SegmentTable();  // header row and one blank data row

    // Rows counting the header row (at least 2).
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int dataRowCount() const { return rowCount() - 1; }
    // Sets the number of rows counting the header row (at least 2); new rows are empty.
    void setRowCount(int rows);

    const std::string& cell(int col, int row) const;
    void setCell(int col, int row, std::string text);

    // One data row has an empty (trimmed) segment number.
    bool isEmpty() const;

    // Writes the editor's segment: add appends (or fills the blank row of the empty
    // table), insert puts it before currentRow, modify overwrites currentRow. Returns the
    // row written. currentRow is ignored in add mode.
    int writeSegmentRow(SegmentEditMode mode, const SegmentInput& input, int currentRow = 0);
    // Removes data row currentRow (the only row is cleared instead, with its nodes and their
    // elevations: the table is an empty chain again, totals kept). Nothing happens when
    // the table is empty or currentRow is no data row.
    void deleteSegment(int currentRow);
    // Swap columns 1..19 with the row above / below; return the new current row (the
    // same row when nothing moved).
    int moveSegmentUp(int currentRow);
    int moveSegmentDown(int currentRow);
    // Empties every data row, keeps one, resets the totals; the table is a chain again and
    // has no elevations.
    void clearAllSegments();

    // --- Nodes -------------------------------------------------------------------------
    // True once any segment's nodes were set: the table is a network, not a chain.
    bool hasEditedNodes() const { return nodesEdited_; }
    // True for a chain without elevations: what the data file saves as version 1.10.
    bool isPureChain() const { return !nodesEdited_ && ground_.empty(); }
    // The nodes of data row `row`: explicit ones, or "row" and "row+1" in a chain.
    SegmentNodes segmentNodes(int row) const;
    // Sets the nodes of data row `row` (texts trimmed). The first call makes every row's
    // nodes explicit (today's numbering) and the table a network; the segment number of the
    // row becomes "up-down". Nothing is checked here: buildSegmentGraph says what is wrong.
    void setSegmentNodes(int row, const std::string& upstream, const std::string& downstream);
    // Makes the table a network with the nodes it has (loading a file with node lines).
    void markNodesEdited();

    // The ground elevation text of a node ("" when none) and its value.
    const std::string& groundText(const std::string& node) const;
    std::optional<double> groundElevation(const std::string& node) const;
    // Sets (trimmed text) or, with an empty text, removes a node's ground elevation.
    void setGroundElevation(const std::string& node, const std::string& text);
    // Every node with an elevation, by node text.
    const std::map<std::string, std::string>& groundElevations() const { return ground_; }

    // Sets the two totals from the rows as they are: the sum of the lengths (2 decimals) and
    // of the segments' own areas (4 decimals; in a forest every own area reaches exactly one
    // outlet, so this is the outlets' total the pass writes). Cells that are no number count 0.
    void updateTotals();
    // The two totals under the table ("管(沟)总长度：" and "区域总面积：").
    std::string totalPipeLength = "0.00";
    std::string totalAreaNum = "0.00";

private:
    using Row = std::array<std::string, kTableColumns>;
    bool isDataRow(int row) const { return row >= 1 && row < rowCount(); }
    void renumber();
    // Renames a chain's numbered nodes k >= from to k + by, so that elevations stay on their
    // manholes (insert: +1; delete: -1, node `from` itself is dropped). Networks keep names.
    void shiftChainGround(int from, int by);
    std::vector<Row> rows_;
    bool nodesEdited_ = false;
    std::map<std::string, std::string> ground_;
};

}  // namespace pluvora::network
