#include "calc/Conveyance.h"

#include <optional>

#include "calc/HydraulicConstants.h"
#include "calc/MaterialRecord.h"
#include "calc/PipeCatalogue.h"
#include "calc/UnitCommon.h"
#include "calc/Units.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::calc {

using text::FormatText;
using text::PadToWidth;
using text::RoundHalfUp;

namespace {

const char* const CRLF = "\r\n";
constexpr int kColumnWidth = 145;

// The material record, read once per sizing (every search of one calculation uses the same
// material); nothing when reading fails, which makes every search fail.
std::optional<MaterialRecord> readMaterial(PipeCatalogue& catalogue, const std::string& name) {
    try {
        return catalogue.ReadMaterialRecord(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

PipeSizing sizePipe(const std::optional<MaterialRecord>& material, bool byInner, double flow_m3s, double fill,
                    double slope, const PipeSearchResult& start) {
    PipeSizing out;
    out.found = start;
    if (!material) return out;  // the start values stay
    out.carried = FindPipeDiameter(*material, byInner, flow_m3s, fill, slope, out.found);
    if (out.carried) {
        double m3s = out.found.flow_m3s;
        ConvertFlowUnits(out.capacity_ls, m3s, out.capacity_m3h);
    }
    return out;
}

void applyPipe(const PipeSizing& p, double& nominal, double& calc, std::string& prefix, double& capacity_m3s,
               double& velocity, double& capacity_ls, double& capacity_m3h) {
    nominal = p.found.nominalDiameter_mm;
    calc = p.found.calcDiameter_mm;
    prefix = p.found.prefix;
    capacity_m3s = p.found.flow_m3s;
    velocity = p.found.velocity_ms;
    if (p.carried) {
        capacity_ls = p.capacity_ls;
        capacity_m3h = p.capacity_m3h;
    }
}

bool isRoof(CalcMode mode) { return mode == CalcMode::RoofSingle || mode == CalcMode::RoofMulti; }

}  // namespace

ConveyanceInput conveyanceInputOf(const TAllData& d, CalcMode mode) {
    ConveyanceInput in;
    in.mode = mode;
    in.material = d.A_管道材质;
    in.byInnerDiameter = d.A_按内径计算;
    in.pipeFlow_ls = d.A_雨水流量_ls;
    in.pipeFlow_m3s = d.A_雨水流量_m3s;
    in.dischargeSlope_permille = d.A_横管坡度;
    in.hangingSlope_permille = d.A_悬吊管坡度;
    in.channelWidth_m = d.A_明沟宽_m;
    in.channelRoughness = d.A_明沟粗糙系数;
    in.channelSideSlope = d.A_明沟边坡系数;
    in.dischargeStart = {d.A_横管管径, d.A_横管计算管径, d.A_横管管径前缀, d.A_横管排水能力_m3s, d.A_横管流速_ms, 0};
    in.hangingStart = {d.A_悬吊管管径, d.A_悬吊管计算管径, d.A_悬吊管管径前缀, d.A_悬吊管排水能力_m3s, d.A_悬吊管流速_ms, 0};
    return in;
}

ConveyanceSizing sizeConveyance(const ConveyanceInput& in, PipeCatalogue& catalogue) {
    ConveyanceSizing out;
    out.channel = isChannelMaterial(in.material);
    if (isRoof(in.mode)) out.riser = catalogue.FindRiserSize(in.material, in.pipeFlow_ls);
    std::optional<MaterialRecord> material;
    if (!out.channel) {
        material = readMaterial(catalogue, in.material);
        out.discharge = sizePipe(material, in.byInnerDiameter, in.pipeFlow_m3s, hydraulics::kFillFull,
                                 in.dischargeSlope_permille, in.dischargeStart);
    } else {
        out.channelFound = FindChannelDepth(in.channelSideSlope, in.dischargeSlope_permille / hydraulics::kPermillePerRatio,
                                            in.channelRoughness, in.channelWidth_m, in.pipeFlow_ls, out.channelDepth);
    }
    if (in.mode == CalcMode::RoofMulti)
        out.hanging = sizePipe(material, in.byInnerDiameter, in.pipeFlow_m3s, hydraulics::kFillHangingPipe,
                               in.hangingSlope_permille, in.hangingStart);
    return out;
}

void applyConveyance(TAllData& d, const ConveyanceSizing& s, CalcMode mode) {
    if (isRoof(mode)) {
        d.A_立管管径 = s.riser ? s.riser->text : std::string();
        d.A_立管排水能力_ls = s.riser ? s.riser->capacityLs : 0;
    }
    if (!s.channel) {
        d.A_横管状态 = s.discharge.carried;
        applyPipe(s.discharge, d.A_横管管径, d.A_横管计算管径, d.A_横管管径前缀, d.A_横管排水能力_m3s, d.A_横管流速_ms,
                  d.A_横管排水能力_ls, d.A_横管排水能力_m3h);
    } else {
        d.A_横管状态 = s.channelFound;
        d.A_明沟水深_m = s.channelDepth.depth_m;
        d.A_明沟流速_ms = s.channelDepth.velocity_ms;
        d.A_明沟最大流量_ls = s.channelDepth.capacity_ls;
    }
    if (s.hanging) {
        d.A_悬吊管状态 = s.hanging->carried;
        applyPipe(*s.hanging, d.A_悬吊管管径, d.A_悬吊管计算管径, d.A_悬吊管管径前缀, d.A_悬吊管排水能力_m3s,
                  d.A_悬吊管流速_ms, d.A_悬吊管排水能力_ls, d.A_悬吊管排水能力_m3h);
    }
}

void appendConveyanceReport(std::string& r, const TAllData& d, CalcMode mode, const text::TextWidthFunction& measure) {
    const bool roof = isRoof(mode);
    const bool channel = isChannelMaterial(d.A_管道材质);
    auto pad = [&](const std::string& text) { return PadToWidth(text, kColumnWidth, U' ', measure); };

    r += "其中：";
    r += CRLF;
    if (!channel) {
        r += FormatText("        重现期 P = %g年            降雨历时 t = %g分钟", {d.A_重现期, d.A_降雨历时}) + CRLF;
        r += FormatText("        汇水面积 F = %gm2    综合径流系数ψ = %g ", {d.A_汇水面积, d.A_综合径流系数}) + CRLF;
        r += FormatText("        坡度 = %g‰          管道数量 n = %g", {d.A_横管坡度, d.A_管道数量}) + CRLF;
        r += FormatText("        按内径计算 = %s", {d.A_按内径计算 ? "是" : "否"}) + CRLF;
        r += FormatText("        管道材质 = %s", {d.A_管道材质}) + CRLF;
        r += FormatText("        流量校正系数 k = %g", {d.A_流量校正系数}) + CRLF;
        if (mode == CalcMode::RoofMulti) r += FormatText("      悬吊管坡度 = %g‰", {d.A_悬吊管坡度}) + CRLF;
    } else {
        r += FormatText("        重现期 P = %g年                  降雨历时 t = %g分钟", {d.A_重现期, d.A_降雨历时}) +
             CRLF;
        r += FormatText("        汇水面积 F = %gm2          综合径流系数ψ = %g ", {d.A_汇水面积, d.A_综合径流系数}) +
             CRLF;
        r += FormatText("        明沟坡度 = %g‰                明沟数量 n = %g", {d.A_横管坡度, d.A_管道数量}) + CRLF;
        r += FormatText("        管道材质 = %s          明沟宽度 = %gm", {d.A_管道材质, d.A_明沟宽_m}) + CRLF;
        if (d.A_管道材质 == kTrapChannel)
            r += FormatText("        粗糙系数 = %g              边坡系数 = %g", {d.A_明沟粗糙系数, d.A_明沟边坡系数}) +
                 CRLF;
        else
            r += FormatText("        粗糙系数 = %g", {d.A_明沟粗糙系数}) + CRLF;
    }
    r += CRLF;

    r += "[流量计算]";
    r += CRLF;
    const double q3 = RoundHalfUp(3, d.A_暴雨强度_LSha);
    const double total2 = RoundHalfUp(2, d.A_总雨水流量_ls);
    r += FormatText("        暴雨强度 q = %g(L/S.ha) = %g(mm/H)", {q3, RoundHalfUp(0, d.A_暴雨强度_MmH)}) + CRLF;
    r += "      总雨水流量Q = K*ψ*q*F/10000";
    r += CRLF;
    r += FormatText("      = %g*%g*%g*%g/10000", {d.A_流量校正系数, d.A_综合径流系数, q3, d.A_汇水面积}) +
         FormatText(" = %g(L/s)", {total2}) + CRLF;
    r += "      单雨水管(沟)流量 = Q/n" + FormatText(" = %g/%g", {total2, d.A_管道数量}) +
         FormatText(" = %g(L/s)", {RoundHalfUp(2, d.A_雨水流量_ls)}) + CRLF + CRLF;

    const std::string moreOrFewer = std::string("  × 请增加管道数量或减少汇水面积") + CRLF + CRLF;
    if (mode == CalcMode::RoofMulti) {
        r += "[悬吊管计算(充满度0.8)]";
        r += CRLF;
        if (d.A_悬吊管状态) {
            r += pad(FormatText("  最小管径 = %s%g", {d.A_悬吊管管径前缀, d.A_悬吊管管径})) +
                 pad(FormatText("排水能力 = %g(L/s)", {RoundHalfUp(2, d.A_悬吊管排水能力_ls)})) +
                 FormatText("流速 = %g(m/s)", {RoundHalfUp(2, d.A_悬吊管流速_ms)}) + CRLF + CRLF;
        } else {
            r += std::string("  × 雨水流量超出该管材最大管径排水能力！") + CRLF + moreOrFewer;
        }
    }
    if (roof) {
        r += "[立管计算]";
        r += CRLF;
        if (!text::TrimView(d.A_立管管径).empty()) {
            r += pad(FormatText("  最小管径 = %s", {d.A_立管管径})) +
                 FormatText("排水能力 = %g(L/s)", {RoundHalfUp(2, d.A_立管排水能力_ls)}) + CRLF + CRLF;
        } else {
            r += std::string("  × 雨水流量超出立管最大管径排水能力！！") + CRLF + moreOrFewer;
        }
    }

    if (roof)
        r += "[排出管计算(充满度1.0)]";
    else
        r += channel ? "[明沟计算]" : "[管道计算(充满度1.0)]";
    r += CRLF;

    if (!d.A_横管状态) {
        r += std::string("  × 雨水流量超出该管材最大管径排水能力！！") + CRLF + moreOrFewer;
    } else if (!channel) {
        r += pad(FormatText("  最小管径 = %s%g", {d.A_横管管径前缀, d.A_横管管径})) +
             pad(FormatText("排水能力 = %g(L/s)", {RoundHalfUp(2, d.A_横管排水能力_ls)})) +
             FormatText("流速 = %g(m/s)", {RoundHalfUp(2, d.A_横管流速_ms)}) + CRLF + CRLF;
    } else {
        r += pad(FormatText("    明沟水深 = %g(m)", {RoundHalfUp(3, d.A_明沟水深_m)})) +
             pad(FormatText("    排水能力 = %g(L/s)", {RoundHalfUp(2, d.A_明沟最大流量_ls)})) + CRLF;
        r += FormatText("    流速 = %g(m/s)", {RoundHalfUp(2, d.A_明沟流速_ms)}) + CRLF + CRLF;
    }
}

}  // namespace pluvora::calc
