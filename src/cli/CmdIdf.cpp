// The storm-intensity curves of a city:
//   idf --province P --city C [--P list] [--t list] [--formula K] [--main-formula-only]
//       [--program-folder DIR] [--json | --csv]
// Lists are comma-separated (default P 1,2,3,5,10,20,50,100 and t 5 … 180 min). Prints a
// table of q (L/s·ha) with a row per t and a column per P, then which formula gave each
// stretch of a curve and why points are missing; --csv the same table as CSV, --json every
// point with its formula or missing reason. q is computed as `calc` computes it.
// Exit 1 on a bad list or a city without a formula.
#include <algorithm>
#include <iostream>
#include <string>

#include "calc/CalcSession.h"
#include "calc/IdfCurves.h"
#include "cli/Cli.h"
#include "cli/CliDatabase.h"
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

Json pointJson(const IdfPoint& p) {
    Json o = Json::object();
    o["P"] = p.P_years;
    o["t"] = p.t_min;
    if (p.q_lsha) {
        o["q"] = *p.q_lsha;
        o["formula"] = p.formula;
    } else {
        o["q"] = nullptr;
        o["missing"] = p.missingReason;
    }
    return o;
}

void printTable(const IdfOutcome& o) {
    const IdfTable table = idfTable(o);
    std::vector<int> widths(table.header.size(), 0);
    auto widen = [&](const std::vector<std::string>& row) {
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], text::defaultTextWidth(row[c]));
    };
    widen(table.header);
    for (const auto& row : table.cells) widen(row);
    auto line = [&](const std::vector<std::string>& row) {
        std::string out;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string cell = row[c].empty() && c > 0 ? "-" : row[c];
            out += c + 1 < row.size() ? text::PadToWidth(cell, widths[c] + 12) : cell;
        }
        std::cout << out << "\n";
    };
    std::cout << o.title << "  q (L/s.ha)\n";
    line(table.header);
    for (const auto& row : table.cells) line(row);
    std::cout << "\n";
    for (const IdfSeries& s : o.series)
        for (const IdfRun& run : idfRuns(s)) std::cout << idfRunText(s, run) << "\n";
}

void declareIdf(CLI::App& app) {
    addOption(app, "--province", "province")->required()->type_name("P");
    addOption(app, "--city", "city")->required()->type_name("C");
    addOption(app, "--P", std::string("return periods, comma-separated (default ") + kIdfDefaultReturnPeriods + ")")
        ->type_name("LIST");
    addOption(app, "--t", std::string("durations in minutes, comma-separated (default ") + kIdfDefaultDurations + ")")
        ->type_name("LIST");
    addOption(app, "--formula", "the K-th entry of the city's formula list (1-based)")->type_name("K");
    addFlag(app, "--main-formula-only", "总公式优先，取消自动选择");
    addFlag(app, "--csv", "the table as CSV");
    addProgramFolderOption(app);
}

int runIdf(const Args& args, bool json) {
    const bool csv = args.flag("--csv");
    if (csv && json) throw UsageError("--csv and --json exclude each other");
    IdfRequest request;
    request.province = *args.text("--province");
    request.city = *args.text("--city");
    if (auto P = args.text("--P")) request.returnPeriodsText = *P;
    if (auto t = args.text("--t")) request.durationsText = *t;
    const auto formula = args.integer("--formula");
    if (formula) request.formulaEntry = static_cast<int>(std::clamp<long long>(*formula - 1, -1, 1 << 30));
    request.mainFormulaOnly = args.flag("--main-formula-only");

    CalcSession session(openShippedDatabase());
    loadUserFiles(session, programFolderOption(args));
    const IdfOutcome o = computeIdfCurves(session, request);
    if (o.inputError) throw CommandError(o.inputError->message);
    if (!o.failure.empty()) throw CommandError(o.failure);
    if (!o.notice.empty()) throw CommandError(o.notice);
    if (formula && (*formula < 1 || *formula > o.formulaEntryCount))
        throw UsageError("--formula must be between 1 and " + std::to_string(o.formulaEntryCount));

    if (csv) {
        std::cout << withoutCr(idfCsv(o));
    } else if (json) {
        Json out = Json::object();
        out["province"] = request.province;
        out["city"] = request.city;
        out["automatic_choice"] = o.automaticChoice;
        out["unit"] = "L/s.ha";
        Json series = Json::array();
        for (const IdfSeries& s : o.series) {
            Json points = Json::array();
            for (const IdfPoint& p : s.points) points.push_back(pointJson(p));
            series.push_back(Json{{"P", s.P_years}, {"label", s.label}, {"points", points}});
        }
        out["series"] = series;
        printResult(out, true);
    } else {
        printTable(o);
    }
    return 0;
}

const CommandRegistration regIdf{"idf", "the storm-intensity curves (q against t for each P) of a city", declareIdf,
                                 runIdf};

}  // namespace
}  // namespace pluvora::cli
