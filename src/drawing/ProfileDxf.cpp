#include "drawing/ProfileDxf.h"

#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::drawing {
namespace {

using network::Profile;
using network::ProfileSegment;

// --- The writer: dxflib's group codes into memory --------------------------------------

// A text of the drawing as DXF 2000 wants it: in the drawing's code page (GBK); a
// character GBK lacks as its "\U+XXXX" escape.
std::string dxfText(std::string_view utf8) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(utf8);  // numbers, most texts of the drawing
    try {
        return platform::utf8ToGbk(utf8);
    } catch (const platform::EncodingError&) {
    }
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t c = text::NextCodePoint(utf8, pos);
        try {
            out += platform::utf8ToGbk(utf8.substr(start, pos - start));
            continue;
        } catch (const platform::EncodingError&) {
        }
        if (c <= 0xFFFF) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\U+";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
        } else {
            out += '?';  // no escape exists for characters beyond the basic plane
        }
    }
    return out;
}

// dxflib's ASCII writer with its output collected in a string (so that the file can be
// written atomically) and its numbers written by the locale-free number texts. The base
// class opens no file: its file name is empty.
class MemoryWriter : public DL_WriterA {
public:
    explicit MemoryWriter(std::string& out) : DL_WriterA("", DL_VERSION_2000), out_(out) {}

    void dxfReal(int gc, double value) const override {
        code(gc);
        out_ += text::FormatUpToFiveDecimals(value);
        out_ += '\n';
    }
    void dxfInt(int gc, int value) const override {
        code(gc);
        appendNumber(value, 10);
    }
    void dxfHex(int gc, int value) const override {
        code(gc);
        appendNumber(value, 16);
    }
    void dxfString(int gc, const char* value) const override {
        code(gc);
        out_ += value;
        out_ += '\n';
    }
    void dxfString(int gc, const std::string& value) const override { dxfString(gc, value.c_str()); }

private:
    void code(int gc) const {
        if (gc < 10) out_ += "  ";
        else if (gc < 100) out_ += ' ';
        appendNumber(gc, 10);
    }
    void appendNumber(int value, int base) const {
        char buffer[16];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, base);
        for (char* p = buffer; p != end; ++p)
            if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
        out_.append(buffer, end);
        out_ += '\n';
    }
    std::string& out_;
};

// --- Number texts -------------------------------------------------------------------------

long long thousandths(double v) { return std::llround(v * 1000.0); }

// A value given in thousandths as "-12.345".
std::string milliText(long long v) {
    std::string sign = v < 0 ? "-" : "";
    const unsigned long long a = static_cast<unsigned long long>(v < 0 ? -v : v);
    std::string frac = std::to_string(a % 1000);
    return sign + std::to_string(a / 1000) + "." + std::string(3 - frac.size(), '0') + frac;
}

std::string elevationText(double v) { return milliText(thousandths(v)); }

// --- Layout (paper millimetres) --------------------------------------------------------------

constexpr double kPad = 8;             // from the caption column to chainage 0, and after the outlet
constexpr double kCaptionWidth = 34;   // the row captions of the table band
constexpr double kProfileBase = 15;    // the datum line above the table band
constexpr double kManholeWidth = 2;
constexpr double kValueHeight = 2.5;   // text heights
constexpr double kCaptionHeight = 3;
constexpr double kTitleHeight = 5;
constexpr double kLineHeight = 3.5;
constexpr double kDropOffset = 1.6;    // the two texts of a drop, left and right of the node

enum Row { kRowGround, kRowInvert, kRowDepth, kRowDiameter, kRowSlope, kRowLength, kRowName, kRowChainage, kRows };
constexpr double kRowHeights[kRows] = {22, 22, 18, 12, 8, 8, 8, 22};
constexpr const char* kRowCaptions[kRows] = {"设计地面标高(m)", "管内底标高(m)", "埋深(m)", "管径(mm)/材质",
                                             "坡度(‰)",         "管长(m)",       "检查井编号", "桩号"};

constexpr double kDegree = 3.14159265358979323846 / 180.0;

class Sheet {
public:
    Sheet(const ProfileDrawingRequest& request, std::vector<std::string>& missing)
        : r_(request), p_(request.profile), missing_(missing) {}

    std::string draw();

private:
    double x(double chainage_m) const { return chainage_m * 1000.0 / r_.horizontalScale; }
    double y(double z) const { return kProfileBase + (z - datum_) * 1000.0 / r_.verticalScale; }
    double rowTop(int row) const {
        double top = 0;
        for (int i = 0; i < row; ++i) top -= kRowHeights[i];
        return top;
    }
    double rowMiddle(int row) const { return rowTop(row) - kRowHeights[row] / 2; }

    std::optional<double> incoming(std::size_t node) const {
        return node > 0 ? p_.segments[node - 1].downInvert_m : std::nullopt;
    }
    std::optional<double> outgoing(std::size_t node) const {
        return node < p_.segments.size() ? p_.segments[node].upInvert_m : std::nullopt;
    }
    bool hasDrop(std::size_t node) const {
        const auto in = incoming(node), out = outgoing(node);
        return in && out && thousandths(*in) != thousandths(*out);
    }

    void findMissing();
    void chooseDatum();
    void header();
    void tables();
    void cjkStyle();
    void blocks();
    void entities();
    void objects();

    void profile();
    void tableBand();
    void titleBlock();

    void line(const char* layer, double x1, double y1, double x2, double y2) {
        dxf_.writeLine(w_, DL_LineData(x1, y1, 0, x2, y2, 0), attributes(layer));
    }
    void polyline(const char* layer, const std::vector<std::pair<double, double>>& points, bool closed = false) {
        if (points.size() < 2) return;
        dxf_.writePolyline(w_, DL_PolylineData(static_cast<int>(points.size()), 0, 0, closed ? 1 : 0), attributes(layer));
        for (const auto& [px, py] : points) dxf_.writeVertex(w_, DL_VertexData(px, py, 0, 0));
        dxf_.writePolylineEnd(w_);
    }
    // hJust 0 left, 1 centre, 2 right; vJust 0 baseline, 1 bottom, 2 middle, 3 top.
    void text(const char* layer, double px, double py, double height, const std::string& s, int hJust = 0,
              int vJust = 0, double angleDegrees = 0) {
        dxf_.writeText(w_,
                       DL_TextData(px, py, 0, px, py, 0, height, 1.0, 0, hJust, vJust, dxfText(s), kTextStyle,
                                   angleDegrees * kDegree),
                       attributes(layer));
    }
    // A node's text at 90°, centred on the node (shifted by dx) in a row.
    void nodeText(int row, double px, const std::string& s) { text(kLayerTable, px, rowMiddle(row), kValueHeight, s, 1, 2, 90); }
    DL_Attributes attributes(const char* layer) const { return DL_Attributes(dxfText(layer), 256, -1, "BYLAYER", 1.0); }

    const ProfileDrawingRequest& r_;
    const Profile& p_;
    std::vector<std::string>& missing_;
    std::string out_;
    MemoryWriter w_{out_};
    DL_Dxf dxf_;
    double datum_ = 0;
    double top_ = 0;   // highest elevation drawn
    bool anyElevation_ = false;
};

void Sheet::findMissing() {
    for (const auto& n : p_.nodes)
        if (!n.ground_m) missing_.push_back("节点\"" + n.name + "\"没有地面标高");
    for (const auto& s : p_.segments) {
        if (!s.upInvert_m || !s.downInvert_m) missing_.push_back("管段" + s.number + "没有管内底标高");
        else if (s.height_m <= 0) missing_.push_back("管段" + s.number + "没有管径，未画管顶");
    }
    if (!r_.waterLevels_m.empty())
        for (std::size_t i = 0; i < p_.nodes.size(); ++i)
            if (i >= r_.waterLevels_m.size() || !r_.waterLevels_m[i])
                missing_.push_back("节点\"" + p_.nodes[i].name + "\"没有水位");
}

void Sheet::chooseDatum() {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    auto take = [&](const std::optional<double>& z) {
        if (!z) return;
        low = std::min(low, *z);
        high = std::max(high, *z);
    };
    for (const auto& n : p_.nodes) take(n.ground_m);
    for (const auto& s : p_.segments) {
        take(s.upInvert_m);
        take(s.downInvert_m);
        take(s.upCrown());
        take(s.downCrown());
    }
    for (const auto& z : r_.waterLevels_m) take(z);
    anyElevation_ = low <= high;
    datum_ = anyElevation_ ? std::floor(low) - 1 : 0;
    top_ = anyElevation_ ? high : datum_;
}

void Sheet::header() {
    dxf_.writeHeader(w_);
    w_.dxfString(9, "$DWGCODEPAGE");
    w_.dxfString(3, "ANSI_936");
    w_.dxfString(9, "$INSUNITS");
    w_.dxfInt(70, 4);  // millimetres
    w_.dxfString(9, "$MEASUREMENT");
    w_.dxfInt(70, 1);  // metric
    w_.dxfString(9, "$TEXTSTYLE");
    w_.dxfString(7, kTextStyle);
    w_.sectionEnd();
}

void Sheet::tables() {
    w_.sectionTables();
    dxf_.writeVPort(w_);

    w_.tableLinetypes(3);
    dxf_.writeLinetype(w_, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf_.writeLinetype(w_, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf_.writeLinetype(w_, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    w_.tableEnd();

    struct Layer {
        const char* name;
        int color;
    };
    static constexpr Layer kLayers[] = {{"0", 7},         {kLayerGround, 3},    {kLayerPipe, 5}, {kLayerManhole, 6},
                                        {kLayerGradeLine, 4}, {kLayerNotes, 7}, {kLayerTable, 7}};
    w_.tableLayers(static_cast<int>(std::size(kLayers)));
    for (const Layer& l : kLayers)
        dxf_.writeLayer(w_, DL_LayerData(dxfText(l.name), 0), DL_Attributes("", l.color, 0, "CONTINUOUS", 1.0));
    w_.tableEnd();

    w_.tableStyle(2);
    dxf_.writeStyle(w_, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    cjkStyle();
    w_.tableEnd();

    dxf_.writeView(w_);
    dxf_.writeUcs(w_);
    w_.tableAppid(1);
    dxf_.writeAppid(w_, "ACAD");
    w_.tableEnd();
    dxf_.writeDimStyle(w_, 2.5, 1.25, 0.625, 0.625, 2.5);
    dxf_.writeBlockRecord(w_);
    w_.tableEnd();
    w_.sectionEnd();
}

// The text style of every text. dxflib's writeStyle leaves the font file (group 3) empty
// and names the font only in the ACAD extended data, as a family name; AutoCAD writes both,
// the file that older programs and ezdxf look for and the family. This record is written
// as AutoCAD writes it, through the same writer.
void Sheet::cjkStyle() {
    w_.dxfString(0, "STYLE");
    w_.handle();
    w_.dxfString(100, "AcDbSymbolTableRecord");
    w_.dxfString(100, "AcDbTextStyleTableRecord");
    w_.dxfString(2, kTextStyle);
    w_.dxfInt(70, 0);
    w_.dxfReal(40, 0.0);  // no fixed height
    w_.dxfReal(41, 1.0);  // width factor
    w_.dxfReal(50, 0.0);  // oblique angle
    w_.dxfInt(71, 0);
    w_.dxfReal(42, kValueHeight);
    w_.dxfString(3, kTextFont);
    w_.dxfString(4, "");
    w_.dxfString(1001, "ACAD");
    w_.dxfString(1000, kTextFontFamily);
    w_.dxfInt(1071, 0);
}

void Sheet::blocks() {
    w_.sectionBlocks();
    for (const char* name : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        dxf_.writeBlock(w_, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
        dxf_.writeEndBlock(w_, name);
    }
    w_.sectionEnd();
}

void Sheet::objects() {
    dxf_.writeObjects(w_);
    dxf_.writeObjectsEnd(w_);
}

void Sheet::profile() {
    const auto& nodes = p_.nodes;
    const auto& segs = p_.segments;

    // The ground line, one polyline per run of nodes with a ground elevation.
    std::vector<std::pair<double, double>> run;
    for (const auto& n : nodes) {
        if (n.ground_m) {
            run.emplace_back(x(n.chainage_m), y(*n.ground_m));
        } else {
            polyline(kLayerGround, run);
            run.clear();
        }
    }
    polyline(kLayerGround, run);

    // The pipes: invert and crown.
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const ProfileSegment& s = segs[i];
        if (!s.upInvert_m || !s.downInvert_m) continue;
        const double x1 = x(nodes[i].chainage_m), x2 = x(nodes[i + 1].chainage_m);
        line(kLayerPipe, x1, y(*s.upInvert_m), x2, y(*s.downInvert_m));
        if (s.height_m > 0) line(kLayerPipe, x1, y(*s.upCrown()), x2, y(*s.downCrown()));
    }

    // The manholes, their numbers and drops.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const double nx = x(nodes[i].chainage_m);
        std::optional<double> bottom, crown;
        for (std::size_t k : {i, i + 1}) {  // the incoming (k = i) and outgoing (k = i + 1) segment
            if (k == 0 || k > segs.size()) continue;
            const ProfileSegment& s = segs[k - 1];
            const auto inv = k == i ? s.downInvert_m : s.upInvert_m;
            if (!inv) continue;
            bottom = std::min(bottom.value_or(*inv), *inv);
            crown = std::max(crown.value_or(*inv + s.height_m), *inv + s.height_m);
        }
        const std::optional<double> top = nodes[i].ground_m ? nodes[i].ground_m : crown;
        double labelY = anyElevation_ ? y(top_) + 4 : kProfileBase + 4;
        if (bottom && top && *top > *bottom) {
            polyline(kLayerManhole,
                     {{nx - kManholeWidth / 2, y(*bottom)},
                      {nx + kManholeWidth / 2, y(*bottom)},
                      {nx + kManholeWidth / 2, y(*top)},
                      {nx - kManholeWidth / 2, y(*top)}},
                     true);
        }
        if (top) labelY = y(*top) + 2;
        text(kLayerManhole, nx, labelY, kValueHeight, nodes[i].name, 1, 1);
        if (hasDrop(i)) {
            const long long drop = thousandths(*incoming(i)) - thousandths(*outgoing(i));
            // Upward from the lowest invert, right of the manhole (at 90° its top faces +x).
            text(kLayerNotes, nx + kManholeWidth / 2 + 0.5, y(*bottom), kValueHeight * 0.8,
                 "跌水" + milliText(drop) + "m", 0, 3, 90);
        }
    }

    // The hydraulic grade line.
    if (!r_.waterLevels_m.empty()) {
        run.clear();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const std::optional<double> z = i < r_.waterLevels_m.size() ? r_.waterLevels_m[i] : std::nullopt;
            if (z) {
                run.emplace_back(x(nodes[i].chainage_m), y(*z));
            } else {
                polyline(kLayerGradeLine, run);
                run.clear();
            }
        }
        polyline(kLayerGradeLine, run);
    }

    // The elevation scale left of chainage 0: a tick every step metres, steps at least 5 mm apart.
    if (anyElevation_) {
        double step = 1;
        for (double s : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0})
            if (s * 1000.0 / r_.verticalScale >= 5) {
                step = s;
                break;
            } else {
                step = s;
            }
        const double sx = -kPad / 2;
        const double last = datum_ + std::ceil((top_ - datum_) / step) * step;
        line(kLayerNotes, sx, y(datum_), sx, y(last));
        for (double z = datum_; z <= last + 1e-9; z += step) {
            line(kLayerNotes, sx - 1, y(z), sx, y(z));
            text(kLayerNotes, sx - 1.5, y(z), kValueHeight, text::FormatGeneral(z), 2, 2);
        }
    }
}

void Sheet::tableBand() {
    const auto& nodes = p_.nodes;
    const auto& segs = p_.segments;
    const double left = -kPad - kCaptionWidth;
    const double right = x(nodes.back().chainage_m) + kPad;
    const double bottom = rowTop(kRows);

    // Grid: the row lines, the borders, the caption column, the segments' limits in their rows.
    for (int row = 0; row <= kRows; ++row) line(kLayerTable, left, rowTop(row), right, rowTop(row));
    line(kLayerTable, left, 0, left, bottom);
    line(kLayerTable, -kPad, 0, -kPad, bottom);
    line(kLayerTable, right, 0, right, bottom);
    for (const auto& n : nodes)
        line(kLayerTable, x(n.chainage_m), rowTop(kRowDiameter), x(n.chainage_m), rowTop(kRowLength + 1));
    for (int row = 0; row < kRows; ++row)
        text(kLayerTable, left + 2, rowMiddle(row), kCaptionHeight, kRowCaptions[row], 0, 2);

    // Per node.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const double nx = x(nodes[i].chainage_m);
        const auto& ground = nodes[i].ground_m;
        if (ground) nodeText(kRowGround, nx, elevationText(*ground));
        const auto in = incoming(i), out = outgoing(i);
        auto depth = [&](double invert) { return milliText(thousandths(*ground) - thousandths(invert)); };
        if (hasDrop(i)) {
            text(kLayerTable, nx - kDropOffset, rowMiddle(kRowInvert), kValueHeight, elevationText(*in), 1, 2, 90);
            text(kLayerTable, nx + kDropOffset, rowMiddle(kRowInvert), kValueHeight, elevationText(*out), 1, 2, 90);
            if (ground) {
                text(kLayerTable, nx - kDropOffset, rowMiddle(kRowDepth), kValueHeight, depth(*in), 1, 2, 90);
                text(kLayerTable, nx + kDropOffset, rowMiddle(kRowDepth), kValueHeight, depth(*out), 1, 2, 90);
            }
        } else if (const auto invert = out ? out : in) {
            nodeText(kRowInvert, nx, elevationText(*invert));
            if (ground) nodeText(kRowDepth, nx, depth(*invert));
        }
        text(kLayerTable, nx, rowMiddle(kRowName), kValueHeight, nodes[i].name, 1, 2);
        nodeText(kRowChainage, nx, chainageText(nodes[i].chainage_m));
    }

    // Per segment.
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const ProfileSegment& s = segs[i];
        const double mx = (x(nodes[i].chainage_m) + x(nodes[i + 1].chainage_m)) / 2;
        const std::string material = i < r_.materials.size() ? r_.materials[i] : std::string();
        if (material.empty()) {
            text(kLayerTable, mx, rowMiddle(kRowDiameter), kValueHeight, s.diameterText, 1, 2);
        } else {
            text(kLayerTable, mx, rowMiddle(kRowDiameter) + kValueHeight * 0.8, kValueHeight, s.diameterText, 1, 2);
            text(kLayerTable, mx, rowMiddle(kRowDiameter) - kValueHeight * 0.8, kValueHeight, material, 1, 2);
        }
        text(kLayerTable, mx, rowMiddle(kRowSlope), kValueHeight, text::FormatFixed(1, s.slope_permille), 1, 2);
        text(kLayerTable, mx, rowMiddle(kRowLength), kValueHeight, text::FormatFixed(2, s.length_m), 1, 2);
    }
}

void Sheet::titleBlock() {
    const double left = -kPad - kCaptionWidth;
    double ty = rowTop(kRows) - 10;
    std::vector<std::string> lines = {
        "横向比例 1:" + std::to_string(r_.horizontalScale) + "    竖向比例 1:" + std::to_string(r_.verticalScale),
        "起点 " + p_.nodes.front().name + "    出口 " + p_.nodes.back().name + "    全长 " +
            text::FormatFixed(3, p_.nodes.back().chainage_m) + "m",
        "标高、埋深、管长以米计，管径以毫米计",
    };
    for (const std::string& m : missing_) lines.push_back("注：" + m);
    const double height = kTitleHeight + 4 + static_cast<double>(lines.size()) * (kLineHeight + 2) + 2;
    const double width = 150;
    polyline(kLayerNotes, {{left, ty}, {left + width, ty}, {left + width, ty - height}, {left, ty - height}}, true);
    ty -= 3;
    text(kLayerNotes, left + 3, ty, kTitleHeight, "排水管道纵断面图", 0, 3);
    ty -= kTitleHeight + 4;
    for (const std::string& l : lines) {
        text(kLayerNotes, left + 3, ty, kLineHeight, l, 0, 3);
        ty -= kLineHeight + 2;
    }
}

void Sheet::entities() {
    w_.sectionEntities();
    profile();
    tableBand();
    titleBlock();
    w_.sectionEnd();
}

std::string Sheet::draw() {
    findMissing();
    chooseDatum();
    header();
    tables();
    blocks();
    entities();
    objects();
    w_.dxfEOF();
    return std::move(out_);
}

void checkScale(int scale, const char* name) {
    if (scale < kMinScale || scale > kMaxScale)
        throw std::invalid_argument(std::string(name) + "应为1:" + std::to_string(kMinScale) + "至1:" +
                                    std::to_string(kMaxScale) + "的整数比例：1:" + std::to_string(scale));
}

}  // namespace

std::vector<std::string> segmentMaterials(const network::SegmentTable& table, const Profile& profile) {
    std::vector<std::string> materials;
    materials.reserve(profile.segments.size());
    for (const ProfileSegment& s : profile.segments) materials.push_back(table.cell(network::kColMaterial, s.row));
    return materials;
}

std::vector<std::optional<double>> nodeWaterLevels(const network::GradeLineOutcome& gradeLine, const Profile& profile) {
    std::vector<std::optional<double>> levels;
    levels.reserve(profile.nodes.size());
    for (const network::ProfileNode& n : profile.nodes) {
        const network::GradeLineNode* node = gradeLine.node(n.name);
        levels.push_back(node ? node->level_m : std::nullopt);
    }
    return levels;
}

std::string chainageText(double chainage_m) {
    const long long mm = thousandths(chainage_m);
    const std::string metres = milliText(mm % 1000000);
    return std::to_string(mm / 1000000) + "+" + std::string(7 - std::min<std::size_t>(7, metres.size()), '0') + metres;
}

std::optional<int> parseScale(const std::string& s) {
    const std::string t = text::Trim(s);
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || value < kMinScale || value > kMaxScale)
        return std::nullopt;
    return value;
}

ProfileDrawing drawProfile(const ProfileDrawingRequest& request) {
    if (request.profile.segments.empty() || request.profile.nodes.size() != request.profile.segments.size() + 1)
        throw std::invalid_argument("纵断面图没有管段");
    checkScale(request.horizontalScale, "横向比例");
    checkScale(request.verticalScale, "竖向比例");
    ProfileDrawing drawing;
    drawing.dxf = Sheet(request, drawing.missing).draw();
    return drawing;
}

std::vector<std::string> writeProfileDxf(const std::filesystem::path& path, const ProfileDrawingRequest& request) {
    ProfileDrawing drawing = drawProfile(request);
    platform::writeFileAtomically(path, drawing.dxf);
    return std::move(drawing.missing);
}

}  // namespace pluvora::drawing
