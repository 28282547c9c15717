// Commands of the pipe optimisation tool (both take --program-folder DIR, the folder of the
// custom pipe file; default: the folder of this program):
//   pipe-size  --material M --flow LS --slope PERMILLE [--inner]   the diameter for a slope
//   pipe-slope --material M --diameter D --flow LS [--inner]       the slope for a diameter
// They print the tool's answer and figures, or end with the tool's message (exit 1).
#include <algorithm>
#include <string>

#include "calc/PipeCatalogue.h"
#include "cli/Cli.h"
#include "cli/CliDatabase.h"
#include "database/FormulaDatabase.h"
#include "text/Number.h"
#include "tools/PipeTool.h"

namespace pluvora::cli {
namespace {

using tools::PipeToolMode;
using tools::PipeToolOutcome;
using tools::PipeToolRequest;
using tools::PipeToolStatus;

void declareCommon(CLI::App& app) {
    addOption(app, "--material", "the pipe material")->required()->type_name("M");
    addOption(app, "--flow", "the flow")->required()->type_name("LS");
    addFlag(app, "--inner", "compute with the inner diameters (按内径计算)");
    addProgramFolderOption(app);
}

void declarePipeSize(CLI::App& app) {
    declareCommon(app);
    addOption(app, "--slope", "the pipe slope")->required()->type_name("PERMILLE");
}

void declarePipeSlope(CLI::App& app) {
    declareCommon(app);
    addOption(app, "--diameter", "a nominal diameter of the material")->required()->type_name("D");
}

// Runs the tool's computation on the material of the catalogue and prints its outcome.
int runTool(const Args& args, bool json, PipeToolMode mode) {
    const std::string material = *args.text("--material");
    PipeToolRequest request;
    request.mode = mode;
    request.flowText = *args.text("--flow");
    request.byInnerDiameter = args.flag("--inner");
    if (mode == PipeToolMode::SlopeKnown) request.slopeText = *args.text("--slope");
    const auto folder = programFolderOption(args);

    PipeToolOutcome o;
    try {
        auto db = openShippedDatabase();
        calc::PipeCatalogue catalogue(*db, folder);
        if (!catalogue.readMaterialTexts(material).found) throw CommandError("没有找到管材：" + material);
        if (mode == PipeToolMode::DiameterKnown) {
            // The window offers only the material's diameters; so does the command.
            const std::string diameter = *args.text("--diameter");
            const auto value = text::tryTextToFloat(diameter);
            const auto list = catalogue.ReadMaterialRecord(material).nominalDiameters;
            if (!value || std::find(list.begin(), list.end(), *value) == list.end())
                throw CommandError("管材[" + material + "]没有管径" + diameter);
            request.diameterEntry = diameter;
        }
        o = tools::computePipeTool(request, [&] { return catalogue.ReadMaterialRecord(material); });
    } catch (const CommandError&) {
        throw;
    } catch (const std::exception& e) {
        throw CommandError(std::string("出错：") + e.what());
    }

    switch (o.status) {
    case PipeToolStatus::InputError: throw CommandError(o.balloonText);
    case PipeToolStatus::NotFound:
    case PipeToolStatus::Failed: throw CommandError(o.message);
    case PipeToolStatus::Nothing:
    case PipeToolStatus::Answer: break;
    }
    Json out = Json::object();
    out["answer"] = o.answer;
    if (mode == PipeToolMode::SlopeKnown) {
        out["diameter"] = o.diameterEntry;
    } else {
        out["slope"] = o.slopeText;
        out["slope_permille"] = o.search.slope_permille;
    }
    out["nominal_diameter_mm"] = o.search.nominalDiameter_mm;
    out["calc_diameter_mm"] = o.search.calcDiameter_mm;
    out["capacity_ls"] = o.capacity.ls;
    out["capacity_m3h"] = o.capacity.m3h;
    out["velocity_ms"] = o.search.velocity_ms;
    printResult(out, json);
    return 0;
}

const CommandRegistration regPipeSize{"pipe-size", "the pipe optimisation tool: the diameter that carries a flow",
                                      declarePipeSize,
                                      [](const Args& a, bool json) { return runTool(a, json, PipeToolMode::SlopeKnown); }};
const CommandRegistration regPipeSlope{
    "pipe-slope", "the pipe optimisation tool: the slope at which a diameter carries a flow", declarePipeSlope,
    [](const Args& a, bool json) { return runTool(a, json, PipeToolMode::DiameterKnown); }};

}  // namespace
}  // namespace pluvora::cli
