// The detailed table as a SWMM 5 model, and the model check (模型校核):
//   swmm FILE --province P --city C --P YEARS --duration MIN --step MIN [--r R]
//        [--outfall-level H] --out MODEL.inp [--run ENGINE] [--timeout SEC]
//        [--recalc] [--t1 MIN] [--cover M] [--flow-length M] [--surface-slope PERCENT]
//        [--horton-max MM_H --horton-min MM_H --horton-decay PER_H] [--program-folder DIR] [--json]
// Loads the detailed data file, runs the preliminary calculation (or --recalc) and the inverts,
// builds the design storm of the city at P (duration, step, peak coefficient r) and writes the
// model to --out. With --run it starts the engine ("runswmm" for the one on the search path)
// on the model and prints the check: per segment the design flow and capacity of the table,
// the engine's peak flow, peak over design flow, peak over full-flow capacity, hours full and,
// at the upstream node, hours surcharged and the flood volume; then both continuity errors.
// A table that cannot be modelled, a storm that cannot be built, an engine that fails: exit 1
// with the message (the engine's own words) on stderr; nothing is written for a refused model.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "calc/CalcDriver.h"
#include "calc/CalcSession.h"
#include "cli/Cli.h"
#include "cli/CliDatabase.h"
#include "network/DetailFile.h"
#include "network/NetworkPass.h"
#include "network/NetworkTree.h"
#include "network/SwmmStormCheck.h"
#include "text/Number.h"

namespace pluvora::cli {
namespace {

using namespace pluvora::calc;
using namespace pluvora::network;

void declareSwmm(CLI::App& app) {
    addOption(app, "FILE", "the detailed data file")->required();
    addOption(app, "--province", "province")->type_name("P")->required();
    addOption(app, "--city", "city")->type_name("C")->required();
    addOption(app, "--P", "return period of the design storm, years")->type_name("YEARS")->required();
    addOption(app, "--duration", "duration of the design storm, min")->type_name("MIN")->required();
    addOption(app, "--step", "time step of the design storm, min")->type_name("MIN")->required();
    addOption(app, "--r", "rain-peak coefficient (default: the city's published one)")->type_name("R");
    addOption(app, "--outfall-level", "a fixed water level at the outlets, m (default: free outfalls)")->type_name("H");
    addOption(app, "--out", "the SWMM 5 input file to write")->type_name("MODEL.inp")->required();
    addOption(app, "--run", "run this SWMM 5 engine on the model (runswmm)")->type_name("ENGINE");
    addOption(app, "--timeout", "time limit of the engine run, s (default 300)")->type_name("SEC");
    addFlag(app, "--recalc", "the re-calculation (复算) instead of the preliminary calculation");
    addOption(app, "--t1", "surface concentration time t1 (default: the detailed mode's)")->type_name("MIN");
    addOption(app, "--cover", "minimum cover over the pipe crown for the inverts (default 0.7)")->type_name("M");
    addOption(app, "--flow-length", "overland flow length of the subcatchments (default 30)")->type_name("M");
    addOption(app, "--surface-slope", "surface slope of the subcatchments (default 0.5)")->type_name("PERCENT");
    addOption(app, "--horton-max", "Horton maximum rate of the pervious share")->type_name("MM_H");
    addOption(app, "--horton-min", "Horton minimum rate of the pervious share")->type_name("MM_H");
    addOption(app, "--horton-decay", "Horton decay constant (default 4)")->type_name("PER_H");
    addProgramFolderOption(app);
}

double positive(const Args& args, const std::string& name, double fallback) {
    const auto v = args.number(name);
    if (!v) return fallback;
    if (!(*v > 0)) throw UsageError(name + " must be above 0");
    return *v;
}

// The table computed as the detailed mode computes it, with its inverts.
void computeTable(const Args& args, SegmentTable& table, CalcSession& s, const std::string& province,
                  const std::string& city) {
    loadUserFiles(s, programFolderOption(args));
    CalcRequest main = s.defaultRequest(CalcMode::OutdoorDetailed);
    main.province = province;
    main.city = city;
    if (auto t1 = args.text("--t1")) main.inputs[InputField::StormTime] = *t1;
    try {
        s.useRequest(main);
    } catch (const std::exception& e) {
        throw CommandError(std::string(kErrorPrefix) + e.what());
    }
    s.data().A_是复算 = args.flag("--recalc");
    InvertSettings inverts;
    if (auto cover = args.number("--cover")) {
        if (!(*cover >= 0)) throw UsageError("--cover must be a depth of 0 m or more");
        inverts.minCover_m = *cover;
    }
    try {
        CalcDetailSegments(table, s);
        CalcInverts(table, inverts);
    } catch (const DetailPassError& e) {
        throw CommandError(e.what());
    }
}

int runSwmm(const Args& args, bool json) {
    const std::string province = *args.text("--province"), city = *args.text("--city");
    SegmentTable table;
    try {
        loadDetailFile(*args.text("FILE"), table);
    } catch (const DetailFileError& e) {
        throw CommandError(e.what());
    }
    CalcSession s(openShippedDatabase());
    computeTable(args, table, s, province, city);

    SwmmStormCheckRequest request;
    request.province = province;
    request.city = city;
    request.returnPeriodText = *args.text("--P");
    request.durationText = *args.text("--duration");
    request.stepText = *args.text("--step");
    request.peakText = args.text("--r").value_or("");
    request.outfallLevelText = args.text("--outfall-level").value_or("");
    request.surface.flowLength_m = positive(args, "--flow-length", request.surface.flowLength_m);
    request.surface.slope_percent = positive(args, "--surface-slope", request.surface.slope_percent);
    const auto hMax = args.number("--horton-max"), hMin = args.number("--horton-min");
    if (hMax || hMin) {
        if (!hMax || !hMin) throw UsageError("--horton-max and --horton-min go together");
        if (!(*hMin >= 0) || *hMax < *hMin) throw UsageError("--horton-max must be at least --horton-min, both 0 or more");
        const auto decay = args.number("--horton-decay");
        if (decay && !(*decay >= 0)) throw UsageError("--horton-decay must be 0 or more");
        request.surface.infiltration = SwmmHorton{*hMax, *hMin, decay.value_or(4), 7};
    }
    request.modelFile = *args.text("--out");
    const auto engine = args.text("--run");
    request.run = engine.has_value();
    if (engine) request.engine = *engine;
    if (auto timeout = args.number("--timeout")) {
        if (!(*timeout > 0)) throw UsageError("--timeout must be above 0");
        request.timeLimit = std::chrono::milliseconds(static_cast<long long>(*timeout * 1000));
    }
    const SwmmStormCheckOutcome checked = checkWithDesignStorm(s, table, request);
    if (!checked.ok()) throw CommandError(checked.failure());
    const SwmmCheckOutcome& out = checked.check;
    const SwmmRain& rain = checked.rain;

    if (json) {
        Json o = Json::object();
        o["model"] = request.modelFile.string();
        o["storm"] = checked.title;
        o["rain_peak_mm_h"] = [&] {
            double p = 0;
            for (double i : rain.intensity_mm_h) p = std::max(p, i);
            return p;
        }();
        o["notes"] = out.model.notes;
        if (engine) {
            Json rows = Json::array();
            for (const SwmmCheckRow& r : out.rows) {
                Json row = Json::object();
                row["segment"] = r.number;
                row["up_node"] = r.upNode;
                row["design_flow_ls"] = r.designFlow_ls;
                row["capacity_ls"] = r.capacity_ls;
                row["peak_flow_ls"] = r.inReport ? Json(r.peakFlow_ls) : Json(nullptr);
                row["peak_over_full"] = r.peakOverFull ? Json(*r.peakOverFull) : Json(nullptr);
                row["hours_full"] = r.hoursSurcharged;
                row["node_hours_surcharged"] = r.nodeHoursSurcharged;
                row["node_flood_m3"] = r.nodeFloodVolume_m3;
                rows.push_back(std::move(row));
            }
            o["segments"] = std::move(rows);
            auto opt = [](const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); };
            o["runoff_continuity_error_pct"] = opt(out.report.runoffContinuityError_pct);
            o["routing_continuity_error_pct"] = opt(out.report.routingContinuityError_pct);
            o["warnings"] = out.report.warnings;
            o["report"] = out.reportFile.string();
        }
        std::cout << dumpJson(o) << "\n";
        return 0;
    }
    std::string text = "模型\t" + request.modelFile.string() + "\n";
    if (engine) text += swmmCheckText(out);
    else
        for (const std::string& n : out.model.notes) text += "注意\t" + n + "\n";
    std::cout << text;
    return 0;
}

const CommandRegistration regSwmm{"swmm", "the detailed table as a SWMM 5 model, and its check by the engine",
                                  declareSwmm, runSwmm};

}  // namespace
}  // namespace pluvora::cli
