// pluvora-cli sources PROVINCE CITY: where each visible formula of a city comes from - the
// publication, the transcription it was read through and the independent check - so that
// an engineer can judge a formula before designing with it.
#include <string>

#include "cli/Cli.h"
#include "cli/CliDatabase.h"
#include "database/FormulaDatabase.h"
#include "text/Text.h"

namespace pluvora::cli {
namespace {

void declareSources(CLI::App& app) {
    addOption(app, "PROVINCE", "the province")->required();
    addOption(app, "CITY", "the city")->required();
}

int runSources(const Args& args, bool json) {
    std::string province = text::Trim(*args.text("PROVINCE"));
    std::string city = text::Trim(*args.text("CITY"));
    auto db = openShippedDatabase();
    auto rows = db->provenanceOfCity(province, city);
    if (rows.empty()) throw CommandError("没有找到城市：" + province + "-" + city);
    if (json) {
        Json formulas = Json::array();
        for (const auto& r : rows)
            formulas.push_back({{"id", r.id}, {"title", r.title}, {"source", r.source}, {"via", r.via}, {"checked", r.checked}});
        printResult(Json{{"province", province}, {"city", city}, {"formulas", formulas}}, true);
        return 0;
    }
    std::string out = "province: " + province + "\ncity: " + city + "\n";
    for (const auto& r : rows) {
        out += r.id + " " + r.title + "\n";
        out += "  出处: " + r.source + "\n";
        out += "  经由: " + (r.via.empty() ? std::string("出版物原文") : r.via) + "\n";
        out += "  独立核对: " + (r.checked.empty() ? std::string("无") : r.checked) + "\n";
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

const CommandRegistration regSources{"sources", "where each formula of a city comes from", declareSources, runSources};

}  // namespace
}  // namespace pluvora::cli
