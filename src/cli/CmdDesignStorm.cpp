// A design storm (Chicago hyetograph) of a city:
//   design-storm --province X --city Y --P 3 [--duration 120] [--step 5] [--r 0.4]
//                [--formula K] [--main-formula-only] [--program-folder DIR] [--csv | --swmm | --json]
// Without --r the city's published rain-peak coefficient for the duration is taken; a city
// without one needs --r. Prints the steps (start and end minute, intensity in mm/min and
// mm/h, depth and cumulative depth in mm) and the formulas used; --csv the same as CSV,
// --swmm a SWMM 5 [TIMESERIES] block, --json every step. Exit 1 on bad input.
#include <algorithm>
#include <iostream>
#include <string>

#include "calc/CalcSession.h"
#include "calc/DesignStorm.h"
#include "cli/Cli.h"
#include "cli/CliDatabase.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::cli {
namespace {

using namespace pluvora::calc;

std::string withoutCr(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

void declareDesignStorm(CLI::App& app) {
    addOption(app, "--province", "province")->required()->type_name("P");
    addOption(app, "--city", "city")->required()->type_name("C");
    addOption(app, "--P", "return period in years")->required()->type_name("YEARS");
    addOption(app, "--duration", std::string("total duration in minutes (default ") + kDesignStormDefaultDuration + ")")
        ->type_name("MIN");
    addOption(app, "--step", std::string("time step in minutes (default ") + kDesignStormDefaultStep + ")")
        ->type_name("MIN");
    addOption(app, "--r", "rain-peak coefficient 0-1 (default: the city's published value)")->type_name("R");
    addOption(app, "--formula", "the K-th entry of the city's formula list (1-based)")->type_name("K");
    addFlag(app, "--main-formula-only", "总公式优先，取消自动选择");
    addFlag(app, "--csv", "the steps as CSV");
    addFlag(app, "--swmm", "a SWMM 5 [TIMESERIES] block (mm/h)");
    addProgramFolderOption(app);
}

// A number text padded with blanks to n characters (the texts are ASCII).
std::string padded(const std::string& text, std::size_t n) { return text.size() < n ? text + std::string(n - text.size(), ' ') : text + " "; }

void printSteps(const DesignStormOutcome& o) {
    std::cout << o.title << "\n";
    std::cout << text::FormatText("P=%g年  T=%g分钟  Δt=%g分钟  r=%g（%s）", {o.P_years, o.duration_min, o.step_min, o.r,
                                                                          o.peakSource})
              << "\n";
    for (const DesignStormFormulaUse& f : o.formulasUsed)
        std::cout << text::FormatText("t=%g～%g分钟：", {f.fromWindow_min, f.toWindow_min}) << f.formula << "\n";
    std::cout << text::FormatText("总雨量 %.3f mm，雨峰在第%d时段", {o.totalDepth_mm, o.peakStep + 1}) << "\n\n";
    std::cout << "起(min)  止(min)  i(mm/min)  i(mm/h)   雨量(mm)  累计(mm)\n";
    for (const DesignStormStep& s : o.steps)
        std::cout << padded(text::FormatText("%g", {s.start_min}), 9) << padded(text::FormatText("%g", {s.end_min}), 9)
                  << padded(text::FormatText("%.4f", {s.intensity_mm_min}), 11)
                  << padded(text::FormatText("%.3f", {s.intensity_mm_h}), 10)
                  << padded(text::FormatText("%.4f", {s.depth_mm}), 10)
                  << text::FormatText("%.4f", {s.cumulative_mm}) << "\n";
    for (const std::string& n : o.notes) std::cout << n << "\n";
}

int runDesignStorm(const Args& args, bool json) {
    const bool csv = args.flag("--csv");
    const bool swmm = args.flag("--swmm");
    if (static_cast<int>(csv) + static_cast<int>(swmm) + static_cast<int>(json) > 1)
        throw UsageError("--csv, --swmm and --json exclude each other");
    DesignStormRequest request;
    request.province = *args.text("--province");
    request.city = *args.text("--city");
    request.returnPeriodText = *args.text("--P");
    if (auto T = args.text("--duration")) request.durationText = *T;
    if (auto step = args.text("--step")) request.stepText = *step;
    if (auto r = args.text("--r")) request.peakText = *r;
    const auto formula = args.integer("--formula");
    if (formula) request.formulaEntry = static_cast<int>(std::clamp<long long>(*formula - 1, -1, 1 << 30));
    request.mainFormulaOnly = args.flag("--main-formula-only");

    CalcSession session(openShippedDatabase());
    loadUserFiles(session, programFolderOption(args));
    const DesignStormOutcome o = computeDesignStorm(session, request);
    if (o.inputError) throw CommandError(o.inputError->message);
    if (!o.failure.empty()) throw CommandError(o.failure);
    if (!o.notice.empty()) throw CommandError(o.notice);
    if (formula && (*formula < 1 || *formula > o.formulaEntryCount))
        throw UsageError("--formula must be between 1 and " + std::to_string(o.formulaEntryCount));

    if (csv) {
        std::cout << withoutCr(designStormCsv(o));
    } else if (swmm) {
        std::cout << withoutCr(designStormSwmmTimeseries(o, "DS_P" + text::FormatText("%g", {o.P_years})));
    } else if (json) {
        Json out = Json::object();
        out["province"] = request.province;
        out["city"] = request.city;
        out["P"] = o.P_years;
        out["duration_min"] = o.duration_min;
        out["step_min"] = o.step_min;
        out["r"] = o.r;
        out["r_source"] = o.peakSource;
        out["peak_step"] = o.peakStep;
        out["total_depth_mm"] = o.totalDepth_mm;
        Json start = Json::array(), iMin = Json::array(), iH = Json::array(), depth = Json::array(), cum = Json::array();
        for (const DesignStormStep& s : o.steps) {
            start.push_back(s.start_min);
            iMin.push_back(s.intensity_mm_min);
            iH.push_back(s.intensity_mm_h);
            depth.push_back(s.depth_mm);
            cum.push_back(s.cumulative_mm);
        }
        out["start_min"] = start;
        out["intensity_mm_min"] = iMin;
        out["intensity_mm_h"] = iH;
        out["depth_mm"] = depth;
        out["cumulative_mm"] = cum;
        Json used = Json::array();
        for (const DesignStormFormulaUse& f : o.formulasUsed)
            used.push_back(Json{{"formula", f.formula}, {"from_min", f.fromWindow_min}, {"to_min", f.toWindow_min}});
        out["formulas_used"] = used;
        out["notes"] = o.notes;
        printResult(out, true);
    } else {
        printSteps(o);
    }
    return 0;
}

const CommandRegistration regDesignStorm{"design-storm",
                                         "a design storm (Chicago hyetograph) of a city from its formula", declareDesignStorm,
                                         runDesignStorm};

}  // namespace
}  // namespace pluvora::cli
