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

int runPipe(Args& args, bool json) {
    const double diameter = args.requiredNumber("diameter");
    const double roughness = args.requiredNumber("roughness");
    const double slope = args.requiredNumber("slope");
    const double fill = args.requiredNumber("fill");
    args.finish(0, 0);
    requirePositive(diameter, "[管径]");
    requirePositive(roughness, "[粗糙系数]");
    requirePositive(slope, "[管道坡度]");
    if (!(fill > 0 && fill <= 1)) throw CommandError("出错：[充满度]数值有误，请检查！");

    FlowSection s;
    if (!PipeFlowCapacity(diameter, fill, slope, roughness, s))
        throw CommandError("出错：[管径]数值有误，请检查！");
    double ls = 0, m3s = s.flow_m3s, m3h = 0;
    ConvertFlowUnits(ls, m3s, m3h);
    Json out = Json::object();
    out.set("area_m2", s.area_m2);
    out.set("perimeter_m", s.perimeter_m);
    out.set("radius_m", s.radius_m);
    out.set("velocity_ms", s.velocity_ms);
    out.set("flow_m3s", s.flow_m3s);
    out.set("flow_ls", ls);
    out.set("flow_m3h", m3h);
    printResult(out, json);
    return 0;
}

int runChannel(Args& args, bool json) {
    const double width = args.requiredNumber("width");
    const double roughness = args.requiredNumber("roughness");
    const double gradient = args.requiredNumber("gradient");
    const double sideSlope = args.number("side-slope").value_or(0);
    const auto depth = args.number("depth");
    const auto flow = args.number("flow");
    args.finish(0, 0);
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
        double ls = 0, m3s = s.flow_m3s, m3h = 0;
        ConvertFlowUnits(ls, m3s, m3h);
        out.set("area_m2", s.area_m2);
        out.set("perimeter_m", s.perimeter_m);
        out.set("radius_m", s.radius_m);
        out.set("velocity_ms", s.velocity_ms);
        out.set("flow_ls", ls);
        out.set("flow_m3h", m3h);
    } else {
        requirePositive(*flow, "[流量]");
        ChannelDepth r;
        if (!FindChannelDepth(sideSlope, gradient, roughness, width, *flow, r))
            throw CommandError("有效水深大于1000m，取消计算");
        out.set("depth_m", r.depth_m);
        out.set("velocity_ms", r.velocity_ms);
        out.set("flow_ls", r.capacity_ls);
        out.set("steps", static_cast<long long>(r.steps));
    }
    printResult(out, json);
    return 0;
}

int runRound(Args& args, bool json) {
    const auto decimals = args.integer("decimals");
    args.finish(1, 1);
    if (!decimals) throw UsageError("option --decimals is required");
    if (*decimals < 0 || *decimals > 15) throw UsageError("--decimals must be between 0 and 15");
    const std::string& text = args.positionals().front();
    const auto x = parseNumber(text);
    if (!x) throw UsageError("not a number: \"" + text + "\"");
    const int d = static_cast<int>(*decimals);
    Json out = Json::object();
    out.set("round_half_up", RoundHalfUp(d, *x));
    out.set("fixed", FormatFixed(d, *x));
    out.set("general", FormatGeneral(*x));
    printResult(out, json);
    return 0;
}

CommandRegistration pipeCommand{Command{
    "pipe", "pipe --diameter MM --roughness N --slope PERMILLE --fill Y [--json]", {}, runPipe}};

CommandRegistration channelCommand{Command{
    "channel",
    "channel --width B --roughness N --gradient I [--side-slope M] (--depth H | --flow LS) [--json]"
    "  (I a plain ratio such as 0.005, M 0 for a rectangle)",
    {},
    runChannel}};

CommandRegistration roundCommand{Command{
    "round", "round --decimals D X [--json]  (general: the general number text of X itself)", {}, runRound}};

}  // namespace
