// Commands "pipe", "channel" and "round": the Manning capacity of a circular pipe, the
// capacity of an open channel at a depth or its depth for a flow, and the rounding and
// number texts of the reports.
#include <cmath>
#include <string>

#include "calc/UnitCommon.h"
#include "calc/Units.h"
#include "cli/Cli.h"
#include "text/Number.h"

using namespace pluvora::cli;
using namespace pluvora::calc;
using namespace pluvora::text;

namespace {

// The input check of the windows: a value must be a number greater than 0; otherwise the
// product's input-error text with the field's name.
double requirePositive(double value, const std::string& label) {
    if (!(value > 0) || !std::isfinite(value)) throw CommandError("出错：" + label + "数值有误，请检查！");
    return value;
}

// The figures of a flow section; the flow also in m³/s when asked.
Json sectionJson(const FlowSection& s, bool withM3s) {
    double ls = 0, m3s = s.flow_m3s, m3h = 0;
    ConvertFlowUnits(ls, m3s, m3h);
    Json out = Json::object();
    out["area_m2"] = s.area_m2;
    out["perimeter_m"] = s.perimeter_m;
    out["radius_m"] = s.radius_m;
    out["velocity_ms"] = s.velocity_ms;
    if (withM3s) out["flow_m3s"] = s.flow_m3s;
    out["flow_ls"] = ls;
    out["flow_m3h"] = m3h;
    return out;
}

void declarePipe(CLI::App& app) {
    addOption(app, "--diameter", "inner diameter")->required()->type_name("MM");
    addOption(app, "--roughness", "roughness coefficient")->required()->type_name("N");
    addOption(app, "--slope", "slope")->required()->type_name("PERMILLE");
    addOption(app, "--fill", "fill, 0 < Y <= 1")->required()->type_name("Y");
}

int runPipe(const Args& args, bool json) {
    const double diameter = *args.number("--diameter");
    const double roughness = *args.number("--roughness");
    const double slope = *args.number("--slope");
    const double fill = *args.number("--fill");
    requirePositive(diameter, "[管径]");
    requirePositive(roughness, "[粗糙系数]");
    requirePositive(slope, "[管道坡度]");
    if (!(fill > 0 && fill <= 1)) throw CommandError("出错：[充满度]数值有误，请检查！");

    FlowSection s;
    if (!PipeFlowCapacity(diameter, fill, slope, roughness, s))
        throw CommandError("出错：[管径]数值有误，请检查！");
    printResult(sectionJson(s, true), json);
    return 0;
}

void declareChannel(CLI::App& app) {
    addOption(app, "--width", "bottom width")->required()->type_name("B");
    addOption(app, "--roughness", "roughness coefficient")->required()->type_name("N");
    addOption(app, "--gradient", "hydraulic gradient, a plain ratio such as 0.005")->required()->type_name("I");
    addOption(app, "--side-slope", "side slope, 0 (the default) for a rectangle")->type_name("M");
    addOption(app, "--depth", "water depth: gives the capacity")->type_name("H");
    addOption(app, "--flow", "flow: gives the depth (give either --depth or --flow)")->type_name("LS");
}

int runChannel(const Args& args, bool json) {
    const double width = *args.number("--width");
    const double roughness = *args.number("--roughness");
    const double gradient = *args.number("--gradient");
    const double sideSlope = args.number("--side-slope").value_or(0);
    const auto depth = args.number("--depth");
    const auto flow = args.number("--flow");
    if (depth.has_value() == flow.has_value()) throw UsageError("give either --depth or --flow");

    // The channel tool's checks, in its order.
    requirePositive(width, "[沟宽]");
    requirePositive(roughness, "[粗糙系数]");
    requirePositive(gradient, "[水力坡降]");
    if (sideSlope != 0) requirePositive(sideSlope, "[边坡系数]");

    Json out = Json::object();
    if (depth) {
        requirePositive(*depth, "[沟深]");
        FlowSection s;
        if (!ChannelFlowCapacity(sideSlope, gradient, roughness, *depth, width, s))
            throw CommandError("出错：[沟深]数值有误，请检查！");
        out = sectionJson(s, false);
    } else {
        requirePositive(*flow, "[流量]");
        ChannelDepth r;
        if (!FindChannelDepth(sideSlope, gradient, roughness, width, *flow, r))
            throw CommandError("有效水深大于1000m，取消计算");
        out["depth_m"] = r.depth_m;
        out["velocity_ms"] = r.velocity_ms;
        out["flow_ls"] = r.capacity_ls;
        out["steps"] = static_cast<long long>(r.steps);
    }
    printResult(out, json);
    return 0;
}

void declareRound(CLI::App& app) {
    addOption(app, "X", "the number")->required();
    addOption(app, "--decimals", "decimals, 0 to 15")->required()->type_name("D");
}

int runRound(const Args& args, bool json) {
    const auto decimals = args.integer("--decimals");
    if (*decimals < 0 || *decimals > 15) throw UsageError("--decimals must be between 0 and 15");
    const auto x = args.number("X");
    const int d = static_cast<int>(*decimals);
    Json out = Json::object();
    out["round_half_up"] = pluvora::text::RoundHalfUp(d, *x);
    out["fixed"] = pluvora::text::FormatFixed(d, *x);
    out["general"] = pluvora::text::FormatGeneral(*x);
    printResult(out, json);
    return 0;
}

const CommandRegistration regPipe{"pipe", "the Manning capacity of a circular pipe", declarePipe, runPipe};
const CommandRegistration regChannel{"channel", "an open channel: its capacity at a depth or its depth for a flow",
                                     declareChannel, runChannel};
const CommandRegistration regRound{
    "round", "rounding half up, fixed decimals and the general number text of X itself", declareRound, runRound};

}  // namespace
