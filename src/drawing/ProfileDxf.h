// The longitudinal profile of a path as a CAD drawing (排水管道纵断面图, DXF).
//
// The drawing is written through dxflib (Debian's libdxflib) as ASCII DXF of AutoCAD 2000
// (AC1015), the oldest version whose layer and text names may hold Chinese and which every
// common CAD program opens. Before DXF 2007 a file's texts are in the code page its header
// names: $DWGCODEPAGE is ANSI_936 and the texts are GBK, as a Chinese AutoCAD writes them
// itself (a character GBK lacks is written as its "\U+XXXX" escape). Every text uses the
// style "PLUVORA_CJK", whose font is the TrueType font SimSun (宋体, simsun.ttc) of every
// Chinese Windows; a program that lacks it substitutes its own CJK font.
//
// Units. One drawing unit is one millimetre of paper ($INSUNITS 4): printed at 1:1, the
// drawing has the scales of its title block. A chainage of c metres lies at
//   x = c · 1000 / horizontalScale
// (at 1:1000, 100 m is 100 units), an elevation z at
//   y = profileBase + (z − datum) · 1000 / verticalScale
// where the datum is a whole metre at least one metre below the lowest elevation drawn; the
// table band lies below y = 0, the profile above it.
//
// Layers and what they hold:
//   地面线     the ground line (a polyline per run of nodes with a ground elevation)
//   管道       per segment with inverts: the invert line and the crown line
//   检查井     per node: the manhole (a rectangle from its lowest invert to the ground, or to
//              the highest crown when the ground is unknown) and its number above it
//   水力坡度线 the hydraulic grade line through the nodes' water levels, when given
//   标注       the elevation scale, drops ("跌水 0.200m"), the title block, the notes of
//              what is missing
//   表格       the table band: grid, row captions and values
// Table band rows, top to bottom, and their texts:
//   设计地面标高(m)  per node, 3 decimals
//   管内底标高(m)    per node, 3 decimals; at a node with a drop two texts: the incoming
//                    segment's downstream invert left of the node, the outgoing segment's
//                    upstream invert right of it
//   埋深(m)          per node, ground − invert, 3 decimals; two texts at a drop like the inverts
//   管径(mm)/材质    per segment: the diameter text of the table, and the material
//   坡度(‰)          per segment, 1 decimal
//   管长(m)          per segment, 2 decimals
//   检查井编号       per node, its name
//   桩号             per node, the chainage as "K+MMM.MMM" (0+000.000, 1+005.500)
// Node texts are written at 90° at the node's x (centred on it), segment texts level and
// centred on the segment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "network/GradeLine.h"
#include "network/NetworkTree.h"
#include "network/SegmentTable.h"

namespace pluvora::drawing {

// The scales a drawing may have: 1:kMinScale to 1:kMaxScale, whole numbers.
inline constexpr int kMinScale = 1;
inline constexpr int kMaxScale = 100000;
inline constexpr int kDefaultHorizontalScale = 1000;
inline constexpr int kDefaultVerticalScale = 100;

// The layer names.
inline constexpr const char* kLayerGround = "地面线";
inline constexpr const char* kLayerPipe = "管道";
inline constexpr const char* kLayerManhole = "检查井";
inline constexpr const char* kLayerGradeLine = "水力坡度线";
inline constexpr const char* kLayerNotes = "标注";
inline constexpr const char* kLayerTable = "表格";
// The text style and its font.
inline constexpr const char* kTextStyle = "PLUVORA_CJK";
inline constexpr const char* kTextFont = "simsun.ttc";
inline constexpr const char* kTextFontFamily = "SimSun";

struct ProfileDrawingRequest {
    network::Profile profile;
    std::vector<std::string> materials;               // by segment; missing or empty: none stated
    std::vector<std::optional<double>> waterLevels_m;  // by node; empty: no grade line computed
    int horizontalScale = kDefaultHorizontalScale;     // 1:N
    int verticalScale = kDefaultVerticalScale;         // 1:N
};

struct ProfileDrawing {
    std::string dxf;                   // the whole file, ASCII
    std::vector<std::string> missing;  // what could not be drawn, naming the node or segment
};

// The materials of the path's segments, read from the table's material column.
std::vector<std::string> segmentMaterials(const network::SegmentTable& table, const network::Profile& profile);

// The water levels of the path's nodes from a computed grade line (network::computeGradeLine
// on the same table), in path order; none for a node the grade line has no level for.
std::vector<std::optional<double>> nodeWaterLevels(const network::GradeLineOutcome& gradeLine,
                                                   const network::Profile& profile);

// The "K+MMM.MMM" text of a chainage in metres (rounded to the millimetre, half up).
std::string chainageText(double chainage_m);

// Checks a scale text of the window or the command line ("1000"): the whole number, or
// std::nullopt when it is none in kMinScale..kMaxScale.
std::optional<int> parseScale(const std::string& text);

// The drawing of the profile. Throws std::invalid_argument("纵断面图没有管段") for an empty
// profile, std::invalid_argument naming the scale for one outside kMinScale..kMaxScale.
// What is missing (a node without ground elevation, a segment without inverts, a node
// without water level while others have one) is drawn without and listed in `missing`, in
// path order, and noted in the drawing.
ProfileDrawing drawProfile(const ProfileDrawingRequest& request);

// Draws and writes the file atomically (no half-written file). Throws platform::FileError
// ("无法写入文件：<path>（reason）") and what drawProfile throws; returns `missing`.
std::vector<std::string> writeProfileDxf(const std::filesystem::path& path, const ProfileDrawingRequest& request);

}  // namespace pluvora::drawing
