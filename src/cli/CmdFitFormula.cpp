// Deriving a formula from rainfall data:
//   fit-formula FILE [--annual-maxima] [--json]
// FILE is an intensity table (first line: the unit cell "i(mm/min)" or "q(L/s.ha)", then the
// durations in minutes; every further line: a return period in years, then its values) or,
// with --annual-maxima, the annual maxima (first line "年份" and the durations; every further
// line a year and its largest depths in mm), as CSV/TSV in UTF-8 or GBK, or an .xlsx workbook.
// Prints the single-P formulas, the total formula and their accuracy; --json the same as one
// object (total: A1, C, b, n; single: per P: P, A, b, n; the accuracy of each).
// Exit 1 on a file that cannot be read or fitted, with the cell or reason named.
#include <iostream>

#include "cli/Cli.h"
#include "fit/FormulaFit.h"
#include "platform/FileIo.h"

namespace pluvora::cli {
namespace {

Json accuracyJson(const fit::FitAccuracy& a) {
    return Json{{"mean_absolute_mm_min", a.meanAbsolute_mm_min},
                {"mean_relative", a.meanRelative},
                {"return_periods_judged", a.returnPeriodsJudged},
                {"within_limits", a.withinLimits}};
}

void declareFit(CLI::App& app) {
    addOption(app, "FILE", "intensity table or annual maxima (CSV, TSV or .xlsx)")->required();
    addFlag(app, "--annual-maxima", "FILE holds annual maxima of rainfall depth per duration");
}

int runFit(const Args& args, bool json) {
    fit::FitRequest request;
    request.fileName = *args.text("FILE");
    request.annualMaxima = args.flag("--annual-maxima");
    try {
        request.bytes = platform::readFileBytes(request.fileName);
    } catch (const platform::FileError& e) {
        throw CommandError(std::string("出错：") + e.what());
    }
    const fit::FitOutcome o = fit::fitFormula(request);
    if (!o.failure.empty()) throw CommandError(o.failure);
    if (json) {
        Json out = Json::object();
        out["file"] = request.fileName;
        out["method"] = request.annualMaxima ? "annual_maxima" : "intensity_table";
        out["unit"] = "L/s.ha";
        out["total"] = Json{{"A1", o.total.A1}, {"C", o.total.C}, {"b", o.total.b}, {"n", o.total.n}};
        Json single = Json::array();
        for (const auto& f : o.single) single.push_back(Json{{"P", f.P_years}, {"A", f.A}, {"b", f.b}, {"n", f.n}});
        out["single"] = single;
        out["accuracy_total"] = accuracyJson(o.totalAccuracy);
        out["accuracy_single"] = accuracyJson(o.singleAccuracy);
        out["limits"] = Json{{"mean_absolute_mm_min", fit::kMaxMeanAbsoluteDeviation_mm_min},
                             {"mean_relative", fit::kMaxMeanRelativeDeviation},
                             {"P_from", fit::kAccuracyPMin},
                             {"P_to", fit::kAccuracyPMax}};
        if (!o.distributions.empty()) {
            Json d = Json::array();
            for (const auto& t : o.distributions) d.push_back(Json{{"name", t.name}, {"mean_deviation_mm", t.meanDeviation_mm}});
            out["distributions"] = d;
            out["distribution_used"] = o.distributionUsed;
        }
        out["source"] = o.sourceText;
        printResult(out, true);
    } else {
        std::string report = o.report;
        std::string plain;
        for (char c : report)
            if (c != '\r') plain += c;
        std::cout << plain;
    }
    return 0;
}

const CommandRegistration regFit{"fit-formula", "derive a storm-intensity formula from an intensity table or annual maxima",
                                 declareFit, runFit};

}  // namespace
}  // namespace pluvora::cli
