#include "network/SwmmModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>

#include "calc/MaterialRecord.h"
#include "network/NetworkTree.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::network {
namespace {

using text::FormatUpToFiveDecimals;
using text::Trim;

constexpr double kLaneSpacing_m = 50;  // between the lanes of two head nodes
constexpr int kLanesBetweenOutlets = 4;  // an outlet's tree starts this many lanes below the last

std::string num(double v) { return FormatUpToFiveDecimals(v); }

// A refusal: the message and the row it names.
struct Refusal {
    std::string message;
    int row = 0;
};

// A name the engine reads as one word: not empty, no blank, no ';' (comment) or '"'
// (quote), not starting with '[' (a section), and GBK has a form for every character.
std::optional<std::string> nameFault(const std::string& name) {
    if (name.empty()) return "为空";
    for (char c : name) {
        if (text::IsBlank(c)) return "含空格";
        if (c == ';' || c == '"') return "含分号或引号";
    }
    if (name.front() == '[') return "以“[”开头";
    try {
        (void)platform::utf8ToGbk(name);
    } catch (const platform::EncodingError&) {
        return "含GBK无法表示的字符";
    }
    return std::nullopt;
}

std::optional<double> cellValue(const SegmentTable& t, int col, int row) {
    const std::string cell = Trim(t.cell(col, row));
    if (cell.empty()) return std::nullopt;
    return text::tryTextToFloat(cell);
}

// The number after a marker in a text ("n=0.014"), none when absent.
std::optional<double> numberAfter(const std::string& textValue, const std::string& marker) {
    const std::size_t at = textValue.find(marker);
    if (at == std::string::npos) return std::nullopt;
    std::size_t end = at + marker.size();
    const std::size_t start = end;
    while (end < textValue.size() && (std::isdigit(static_cast<unsigned char>(textValue[end])) ||
                                      textValue[end] == '.' || textValue[end] == 'e' || textValue[end] == 'E' ||
                                      textValue[end] == '-' || textValue[end] == '+'))
        ++end;
    return text::tryTextToFloat(std::string_view(textValue).substr(start, end - start));
}

// One segment read from its row.
struct ModelSegment {
    int row = 0;
    std::string number, up, down, material;
    double length = 0, area = 0, runoff = 0, extraFlow = 0, designFlow = 0, capacity = 0;
    double upInvert = 0, downInvert = 0;
    double roughness = 0;
    enum class Shape { Circular, Rect, Trapezoid } shape = Shape::Circular;
    double height = 0, width = 0, sideSlope = 0;  // m
};

ModelSegment readSegment(const SwmmModelRequest& request, int r) {
    const SegmentTable& t = *request.table;
    ModelSegment s;
    s.row = r;
    s.number = Trim(t.cell(kColNumber, r));
    const SegmentNodes nodes = t.segmentNodes(r);
    s.up = nodes.upstream;
    s.down = nodes.downstream;
    auto refuse = [&](const std::string& why) { throw Refusal{"管段“" + s.number + "”" + why + "，无法建立模型", r}; };
    if (auto fault = nameFault(s.number)) refuse("的编号" + *fault);
    for (const std::string* node : {&s.up, &s.down})
        if (auto fault = nameFault(*node)) refuse("的节点“" + *node + "”名称" + *fault);

    const auto length = cellValue(t, kColLength, r);
    const auto design = cellValue(t, kColDesignFlow, r);
    const auto capacity = cellValue(t, kColCapacity, r);
    const auto slope = cellValue(t, kColSlope, r);
    if (!length || !(*length > 0)) refuse("没有管长");
    if (!design || !capacity || !slope) refuse("尚未计算（没有设计流量、排水能力或坡度），请先初算或复算");
    const auto upInvert = cellValue(t, kColUpInvert, r);
    const auto downInvert = cellValue(t, kColDownInvert, r);
    if (!upInvert || !downInvert)
        refuse("没有管内底标高（上游起点节点缺少地面标高，或尚未计算标高）");
    s.length = *length;
    s.designFlow = *design;
    s.capacity = *capacity;
    s.upInvert = *upInvert;
    s.downInvert = *downInvert;
    s.area = cellValue(t, kColArea, r).value_or(0);
    s.runoff = cellValue(t, kColRunoff, r).value_or(0);
    s.extraFlow = cellValue(t, kColExtraFlow, r).value_or(0);
    if (s.area < 0) refuse("的汇水面积为负");
    if (s.area > 0 && !(s.runoff >= 0 && s.runoff <= 1)) refuse("的径流系数不在0～1之间");

    s.material = Trim(t.cell(kColMaterial, r));
    if (isChannelText(s.material)) {
        const bool trapezoid = s.material.find(kTrapChannel) != std::string::npos;
        s.shape = trapezoid ? ModelSegment::Shape::Trapezoid : ModelSegment::Shape::Rect;
        const auto n = numberAfter(s.material, "n=");
        if (!n || !(*n > 0)) refuse("的明沟没有粗糙系数n");
        s.roughness = *n;
        if (trapezoid) {
            const auto m = numberAfter(s.material, "m=");
            if (!m || *m < 0) refuse("的梯形明沟没有边坡系数m");
            s.sideSlope = *m;
        }
        const auto width = cellValue(t, kColDiameter, r);
        const std::string section = Trim(t.cell(kColInner, r));
        const std::size_t x = section.find("×");
        double depth = 0;
        if (x != std::string::npos)
            depth = text::tryTextToFloat(std::string_view(section).substr(x + std::string("×").size())).value_or(0);
        if (!width || !(*width > 0) || !(depth > 0)) refuse("的明沟没有底宽或沟深");
        s.width = *width;
        s.height = depth;
    } else {
        const auto inner = cellValue(t, kColInner, r);
        if (!inner || !(*inner > 0)) refuse("没有计算管径");
        s.height = *inner / 1000;
        std::optional<double> n;
        try {
            if (request.pipeRoughness) n = request.pipeRoughness(s.material);
        } catch (const std::exception&) {
            n.reset();
        }
        if (!n || !(*n > 0)) refuse("的管材“" + s.material + "”没有粗糙系数");
        s.roughness = *n;
    }
    return s;
}

double roundedUp(double v) { return std::ceil(v - 1e-9); }

}  // namespace

std::string swmmClock(double minutes) {
    const long long seconds = std::llround(minutes * 60);
    const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return two(h) + ":" + two(m) + ":" + two(s);
}

SwmmModelOutcome buildSwmmModel(const SwmmModelRequest& request) {
    SwmmModelOutcome out;
    const SegmentTable& t = *request.table;
    if (t.isEmpty()) {
        out.failure = "没有管段，无法建立模型";
        return out;
    }
    if (request.rain.intensity_mm_h.empty() || !(request.rain.step_min > 0)) {
        out.failure = "没有设计暴雨过程，无法建立模型";
        return out;
    }
    SegmentGraph g;
    std::vector<ModelSegment> segs;
    try {
        g = buildSegmentGraph(t);
        segs.reserve(g.order.size());
        for (int r : g.order) segs.push_back(readSegment(request, r));
    } catch (const NetworkError& e) {
        out.failure = std::string(e.what()) + "，无法建立模型";
        out.failedRow = e.row();
        return out;
    } catch (const Refusal& e) {
        out.failure = e.message;
        out.failedRow = e.row;
        return out;
    }

    // Index of each row in segs; node inverts (the lowest end at the node); outlets.
    std::vector<int> indexOfRow(static_cast<std::size_t>(t.rowCount()), -1);
    for (std::size_t i = 0; i < segs.size(); ++i) indexOfRow[static_cast<std::size_t>(segs[i].row)] = static_cast<int>(i);
    std::map<std::string, double> invert;
    auto lower = [&](const std::string& node, double v) {
        auto [it, fresh] = invert.emplace(node, v);
        if (!fresh && v < it->second) it->second = v;
    };
    for (const ModelSegment& s : segs) {
        lower(s.up, s.upInvert);
        lower(s.down, s.downInvert);
    }
    std::vector<std::string> junctions;  // in the network's order, each once
    {
        std::map<std::string, bool> seen;
        for (const ModelSegment& s : segs) {
            if (!seen[s.up]) junctions.push_back(s.up);
            seen[s.up] = true;
        }
        for (const ModelSegment& s : segs)
            if (g.next[static_cast<std::size_t>(s.row)] == 0 && !seen[s.down]) {
                out.outfalls.push_back(s.down);
                seen[s.down] = true;
            }
    }

    // The schematic layout.
    std::map<std::string, double> xOf, yOf;
    {
        std::vector<int> outletOf(segs.size(), 0);
        for (std::size_t k = segs.size(); k-- > 0;) {
            const int next = g.next[static_cast<std::size_t>(segs[k].row)];
            outletOf[k] = next == 0 ? static_cast<int>(k) : outletOf[static_cast<std::size_t>(indexOfRow[static_cast<std::size_t>(next)])];
            xOf[segs[k].up] = (next == 0 ? 0 : xOf[segs[k].down]) - segs[k].length;
            if (next == 0) xOf[segs[k].down] = 0;
        }
        std::vector<std::size_t> byTree(segs.size());
        for (std::size_t k = 0; k < segs.size(); ++k) byTree[k] = k;
        std::stable_sort(byTree.begin(), byTree.end(), [&](std::size_t a, std::size_t b) {
            return segs[static_cast<std::size_t>(outletOf[a])].row < segs[static_cast<std::size_t>(outletOf[b])].row;
        });
        std::map<std::string, std::pair<double, int>> sums;  // node: sum of upstream ys, count
        int lane = 0;
        int lastTree = -1;
        for (std::size_t k : byTree) {
            if (outletOf[k] != lastTree) {
                if (lastTree >= 0) lane += kLanesBetweenOutlets;
                lastTree = outletOf[k];
            }
            const ModelSegment& s = segs[k];
            auto it = sums.find(s.up);
            const double y = it == sums.end() ? kLaneSpacing_m * lane++ : it->second.first / it->second.second;
            yOf[s.up] = -y;
            auto& d = sums[s.down];
            d.first += y;
            d.second += 1;
            if (g.next[static_cast<std::size_t>(s.row)] == 0) yOf[s.down] = -d.first / d.second;
        }
    }

    double peak = 0;
    for (double i : request.rain.intensity_mm_h) peak = std::max(peak, i);
    SwmmHorton horton;
    if (request.surface.infiltration) {
        horton = *request.surface.infiltration;
    } else {
        out.infiltrationRate_mm_h = std::max(1.0, roundedUp(peak));
        horton.maxRate_mm_h = horton.minRate_mm_h = out.infiltrationRate_mm_h;
        horton.decay_per_h = 0;
    }

    const double duration = request.rain.duration_min();
    const double end = duration + request.drainTime_min;
    const int endDay = 1 + static_cast<int>(std::floor(end / 1440));
    const double endClock = end - 1440.0 * (endDay - 1);

    std::string f;
    f.reserve(600 * segs.size() + 64 * request.rain.intensity_mm_h.size() + 2048);
    auto line = [&](const std::string& s) {
        f += s;
        f += "\r\n";
    };
    auto section = [&](const char* name, const char* columns) {
        f += "\r\n";
        line(name);
        line(columns);
    };
    line("[TITLE]");
    line(request.title.empty() ? std::string("Pluvora") : request.title);

    section("[OPTIONS]", ";;Option             Value");
    line("FLOW_UNITS           LPS");
    line("INFILTRATION         HORTON");
    line("FLOW_ROUTING         DYNWAVE");
    line("LINK_OFFSETS         DEPTH");
    line("MIN_SLOPE            0");
    line("ALLOW_PONDING        NO");
    line("SKIP_STEADY_STATE    NO");
    line("START_DATE           01/01/2000");
    line("START_TIME           00:00:00");
    line("REPORT_START_DATE    01/01/2000");
    line("REPORT_START_TIME    00:00:00");
    line(std::string("END_DATE             01/") + (endDay < 10 ? "0" : "") + std::to_string(endDay) + "/2000");
    line("END_TIME             " + swmmClock(endClock));
    line("DRY_DAYS             0");
    line("REPORT_STEP          00:01:00");
    line("WET_STEP             00:00:30");
    line("DRY_STEP             00:05:00");
    line("ROUTING_STEP         " + num(request.routingStep_s));
    line("INERTIAL_DAMPING     PARTIAL");
    line("NORMAL_FLOW_LIMITED  BOTH");
    line("VARIABLE_STEP        0.75");
    line("LENGTHENING_STEP     0");
    line("THREADS              1");

    section("[RAINGAGES]", ";;Name Format Interval SCF Source");
    line("RG1 INTENSITY " + swmmClock(request.rain.step_min) + " 1.0 TIMESERIES DESIGN_STORM");

    section("[SUBCATCHMENTS]", ";;Name RainGage Outlet Area(ha) %Imperv Width(m) %Slope CurbLen");
    for (const ModelSegment& s : segs)
        if (s.area > 0)
            line(s.number + " RG1 " + s.up + " " + num(s.area) + " " + num(100 * s.runoff) + " " +
                 num(s.area * 10000 / request.surface.flowLength_m) + " " + num(request.surface.slope_percent) + " 0");

    section("[SUBAREAS]", ";;Subcatchment N-Imperv N-Perv S-Imperv S-Perv PctZero RouteTo");
    for (const ModelSegment& s : segs)
        if (s.area > 0)
            line(s.number + " " + num(request.surface.imperviousN) + " " + num(request.surface.perviousN) +
                 " 0 0 100 OUTLET");

    section("[INFILTRATION]", ";;Subcatchment MaxRate MinRate Decay DryTime MaxInfil");
    const std::string infil = num(horton.maxRate_mm_h) + " " + num(horton.minRate_mm_h) + " " +
                              num(horton.decay_per_h) + " " + num(horton.dryTime_days) + " 0";
    for (const ModelSegment& s : segs)
        if (s.area > 0) line(s.number + " " + infil);

    section("[JUNCTIONS]", ";;Name Elevation MaxDepth InitDepth SurDepth Aponded");
    for (const std::string& node : junctions) {
        const double inv = invert[node];
        double depth = 0;
        if (auto ground = t.groundElevation(node)) {
            depth = *ground - inv;
            if (depth <= 0) {
                out.notes.push_back("节点“" + node + "”的地面标高不高于管内底，模型取最高管顶为地面");
                depth = 0;
            }
        } else {
            out.notes.push_back("节点“" + node + "”没有地面标高，模型取最高管顶为地面");
        }
        line(node + " " + num(inv) + " " + num(depth) + " 0 0 0");
    }

    section("[OUTFALLS]", ";;Name Elevation Type Stage Gated");
    for (const std::string& node : out.outfalls) {
        if (request.outfallLevel_m)
            line(node + " " + num(invert[node]) + " FIXED " + num(*request.outfallLevel_m) + " NO");
        else
            line(node + " " + num(invert[node]) + " FREE NO");
    }

    section("[CONDUITS]", ";;Name From To Length(m) Roughness InOffset OutOffset InitFlow MaxFlow");
    for (const ModelSegment& s : segs)
        line(s.number + " " + s.up + " " + s.down + " " + num(s.length) + " " + num(s.roughness) + " " +
             num(std::max(0.0, s.upInvert - invert[s.up])) + " " + num(std::max(0.0, s.downInvert - invert[s.down])) +
             " 0 0");

    section("[XSECTIONS]", ";;Link Shape Geom1 Geom2 Geom3 Geom4 Barrels");
    for (const ModelSegment& s : segs) {
        switch (s.shape) {
        case ModelSegment::Shape::Circular: line(s.number + " CIRCULAR " + num(s.height) + " 0 0 0 1"); break;
        case ModelSegment::Shape::Rect: line(s.number + " RECT_OPEN " + num(s.height) + " " + num(s.width) + " 0 0 1"); break;
        case ModelSegment::Shape::Trapezoid:
            line(s.number + " TRAPEZOIDAL " + num(s.height) + " " + num(s.width) + " " + num(s.sideSlope) + " " +
                 num(s.sideSlope) + " 1");
            break;
        }
    }

    section("[INFLOWS]", ";;Node Constituent TimeSeries Type Mfactor Sfactor Baseline");
    for (const ModelSegment& s : segs)
        if (s.extraFlow > 0) line(s.up + " FLOW \"\" FLOW 1.0 1.0 " + num(s.extraFlow));

    section("[TIMESERIES]", ";;Name Time(h:m:s) Intensity(mm/h)");
    for (std::size_t k = 0; k < request.rain.intensity_mm_h.size(); ++k)
        line("DESIGN_STORM " + swmmClock(request.rain.step_min * static_cast<double>(k)) + " " +
             num(request.rain.intensity_mm_h[k]));
    line("DESIGN_STORM " + swmmClock(duration) + " 0");

    section("[REPORT]", ";;Reporting options");
    line("INPUT NO");
    line("CONTROLS NO");
    line("SUBCATCHMENTS ALL");
    line("NODES ALL");
    line("LINKS ALL");

    section("[COORDINATES]", ";;Node X-Coord Y-Coord");
    for (const std::string& node : junctions) line(node + " " + num(xOf[node]) + " " + num(yOf[node]));
    for (const std::string& node : out.outfalls) line(node + " " + num(xOf[node]) + " " + num(yOf[node]));

    for (const ModelSegment& s : segs)
        out.segments.push_back({s.row, s.number, s.up, s.down, s.designFlow, s.capacity});
    out.text = std::move(f);
    return out;
}

void writeSwmmModel(const SwmmModelOutcome& model, const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = platform::utf8ToGbk(model.text);
    } catch (const platform::EncodingError& e) {
        throw std::runtime_error(std::string("模型文件无法以GBK保存：") + e.what());
    }
    platform::writeFileAtomically(path, bytes);
}

}  // namespace pluvora::network
