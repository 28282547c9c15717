// The rain-flow calculation of the main window, from the command line:
//   calc --province P --city C [--formula K] [--mode 1|2|3] [--P p] [--t t] --area F
//        [--psi v] [--pipes n] [--slope s] [--hanging-slope s] [--k v] [--material NAME]
//        [--inner | --no-inner] [--width B] [--roughness n] [--side-slope m]
//        [--main-formula-only] [--checks] [--program-folder DIR] [--crlf] [--json]
// Options left out take the mode's defaults; --formula K picks the K-th entry of the city's
// formula list (1-based). Prints the report as the result area shows it (LF line ends, or
// CR LF with --crlf); with --json the report, the formula selector's text, the current
// formula's display text and every field of the calculation record.
// --checks appends the design checks "[规范校核]" to the report (modes 1 to 3); with --json
// they are also given as the array "design_checks" (one object per check) and the notes as
// "design_check_notes".
// Exit 1 on an input error (the balloon text on stderr) or a calculation error ("出错：" +
// message on stderr, the report so far on stdout).
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc/CalcDriver.h"
#include "calc/CalcSession.h"
#include "cli/Cli.h"
#include "cli/CliChecks.h"
#include "cli/CliDatabase.h"
#include "database/FormulaDatabase.h"

namespace pluvora::cli {
namespace {

using namespace pluvora::calc;

std::string lineEnds(const std::string& report, bool crlf) {
    if (crlf) return report;
    std::string out;
    out.reserve(report.size());
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n') continue;
        out += report[i];
    }
    return out;
}

Json recordJson(const TAllData& d) {
    Json o = Json::object();
#define PLUVORA_FIELD(name) o[#name] = d.name
    PLUVORA_FIELD(Province);
    PLUVORA_FIELD(City);
    PLUVORA_FIELD(A_重现期);
    PLUVORA_FIELD(A_降雨历时);
    PLUVORA_FIELD(A_地面集水时间t1);
    PLUVORA_FIELD(A_流量校正系数);
    PLUVORA_FIELD(A_汇水面积);
    PLUVORA_FIELD(A_综合径流系数);
    PLUVORA_FIELD(A_管道数量);
    PLUVORA_FIELD(A_管道材质);
    PLUVORA_FIELD(A_按内径计算);
    PLUVORA_FIELD(A_暴雨强度_LSha);
    PLUVORA_FIELD(A_暴雨强度_MmMin);
    PLUVORA_FIELD(A_暴雨强度_MmH);
    PLUVORA_FIELD(A_单位雨水流量_ls);
    PLUVORA_FIELD(A_单位雨水流量_m3s);
    PLUVORA_FIELD(A_单位雨水流量_m3h);
    PLUVORA_FIELD(A_总雨水流量_ls);
    PLUVORA_FIELD(A_总雨水流量_m3s);
    PLUVORA_FIELD(A_总雨水流量_m3h);
    PLUVORA_FIELD(A_雨水流量_ls);
    PLUVORA_FIELD(A_雨水流量_m3s);
    PLUVORA_FIELD(A_雨水流量_m3h);
    PLUVORA_FIELD(A_明沟宽_m);
    PLUVORA_FIELD(A_明沟水深_m);
    PLUVORA_FIELD(A_明沟流速_ms);
    PLUVORA_FIELD(A_明沟粗糙系数);
    PLUVORA_FIELD(A_明沟边坡系数);
    PLUVORA_FIELD(A_明沟最大流量_ls);
    PLUVORA_FIELD(A_明沟最大流量_m3s);
    PLUVORA_FIELD(A_明沟最大流量_m3h);
    PLUVORA_FIELD(A_横管状态);
    PLUVORA_FIELD(A_横管坡度);
    PLUVORA_FIELD(A_横管流速_ms);
    PLUVORA_FIELD(A_横管排水能力_ls);
    PLUVORA_FIELD(A_横管排水能力_m3s);
    PLUVORA_FIELD(A_横管排水能力_m3h);
    PLUVORA_FIELD(A_横管管径);
    PLUVORA_FIELD(A_横管计算管径);
    PLUVORA_FIELD(A_横管管径前缀);
    PLUVORA_FIELD(A_悬吊管状态);
    PLUVORA_FIELD(A_悬吊管坡度);
    PLUVORA_FIELD(A_悬吊管流速_ms);
    PLUVORA_FIELD(A_悬吊管排水能力_ls);
    PLUVORA_FIELD(A_悬吊管排水能力_m3s);
    PLUVORA_FIELD(A_悬吊管排水能力_m3h);
    PLUVORA_FIELD(A_悬吊管管径);
    PLUVORA_FIELD(A_悬吊管计算管径);
    PLUVORA_FIELD(A_悬吊管管径前缀);
    PLUVORA_FIELD(A_立管管径);
    PLUVORA_FIELD(A_立管排水能力_ls);
    PLUVORA_FIELD(A_是复算);
#undef PLUVORA_FIELD
    return o;
}

// The inputs given on the command line, by their option.
struct TextOption {
    const char* option;
    InputField field;
    const char* description;
};
constexpr TextOption kTextOptions[] = {
    {"--P", InputField::RepeatYear, "return period P (years)"},
    {"--t", InputField::StormTime, "storm duration t (min)"},
    {"--area", InputField::FlowArea, "catchment area F (m²)"},
    {"--psi", InputField::RunoffCoefficient, "runoff coefficient ψ"},
    {"--pipes", InputField::PipeNum, "number of pipes n"},
    {"--slope", InputField::HengGuanPoDu, "pipe or channel slope (‰)"},
    {"--hanging-slope", InputField::XuanDiaoGuanPoDu, "hanging-pipe slope (‰), mode 2"},
    {"--k", InputField::FlowK, "flow correction factor k, modes 1 and 2"},
    {"--width", InputField::GouKuan, "channel bottom width B (m)"},
    {"--roughness", InputField::GouCuCaoXiShu, "channel roughness n"},
    {"--side-slope", InputField::BianPoXiShu, "channel side slope m"},
};

// What the command line asks the calculation for.
struct CalcOptions {
    std::string province;
    std::string city;
    std::optional<long long> formula;  // 1-based entry of the formula selector
    CalcMode mode = CalcMode::RoofSingle;
    std::vector<std::pair<InputField, std::string>> inputs;  // the texts given
    std::optional<std::string> material;
    bool byInner = true;
    bool mainFormulaOnly = false;
    bool designChecks = false;
    std::filesystem::path programFolder;
};

// The entries of the formula selector that name a formula ("临时" names none).
long long formulaEntryCount(const database::CityFormulaList& list) {
    return std::count_if(list.entries.begin(), list.entries.end(),
                         [](const database::FormulaEntry& e) { return e.formula >= 0; });
}

// The calculation request of the options: the mode's texts and material with what the
// command line gives over them.
CalcRequest requestOf(const CalcOptions& options, const CalcSession& s) {
    CalcRequest request = s.defaultRequest(options.mode);
    request.province = options.province;
    request.city = options.city;
    request.formulaEntry = options.formula ? static_cast<int>(std::clamp<long long>(*options.formula - 1, -1, 1 << 30)) : 0;
    if (options.material) request.material = *options.material;
    for (const auto& [field, text] : options.inputs) request.inputs[field] = text;
    request.calcByInner = options.byInner;
    request.mainFormulaOnly = options.mainFormulaOnly;
    request.designChecks = options.designChecks;
    return request;
}

// The calculation as the main window makes it, after the user files of the program
// folder; a city without a formula to calculate with, a formula entry beyond the list
// and a material the mode does not list are refused.
CalcOutcome calculate(const CalcOptions& options, CalcSession& s) {
    loadUserFiles(s, options.programFolder);
    CalcOutcome outcome;
    try {
        outcome = s.calculate(requestOf(options, s));
    } catch (const std::exception& e) {
        throw CommandError(std::string(kErrorPrefix) + e.what());
    }
    if (!outcome.mainFormulaOnlyWarning.empty()) std::cerr << outcome.mainFormulaOnlyWarning << "\n";
    const auto& list = s.cityFormulaList();
    if (list.formulas.empty() || list.nothingLeft) throw CommandError(list.notice);
    if (options.formula) {
        const long long count = formulaEntryCount(list);
        if (*options.formula < 1 || *options.formula > count)
            throw UsageError("--formula must be between 1 and " + std::to_string(count));
    }
    if (options.material) {
        const auto names = s.materialsForMode(options.mode);
        if (std::find(names.begin(), names.end(), *options.material) == names.end())
            throw UsageError("no material \"" + *options.material + "\" in this mode");
    }
    return outcome;
}

void declareCalc(CLI::App& app) {
    addOption(app, "--province", "province")->required()->type_name("P");
    addOption(app, "--city", "city")->required()->type_name("C");
    addOption(app, "--formula", "the K-th entry of the city's formula list (1-based)")->type_name("K");
    addOption(app, "--mode", "1 屋面单斗重力流 (default), 2 屋面多斗重力流, 3 室外估算")->type_name("1|2|3");
    for (const auto& o : kTextOptions) {
        CLI::Option* opt = addOption(app, o.option, std::string(o.description) + " (default: the mode's)");
        if (o.field == InputField::FlowArea) opt->required()->description(o.description);
    }
    addOption(app, "--material", "material name (default: the mode's)")->type_name("NAME");
    CLI::Option* inner = addFlag(app, "--inner", "size by the inner diameter (the default)");
    addFlag(app, "--no-inner", "size by the nominal diameter")->excludes(inner);
    addFlag(app, "--main-formula-only", "总公式优先，取消自动选择");
    addFlag(app, "--checks", "规范校核: design checks after the report");
    addProgramFolderOption(app);
    addFlag(app, "--crlf", "CR LF line ends in the report");
}

int runCalc(const Args& args, bool json) {
    CalcOptions request;
    request.province = *args.text("--province");
    request.city = *args.text("--city");
    request.formula = args.integer("--formula");
    if (const auto modeNumber = args.integer("--mode")) {
        if (*modeNumber < 1 || *modeNumber > 3) throw UsageError("--mode must be 1, 2 or 3");
        request.mode = static_cast<CalcMode>(*modeNumber);
    }
    for (const auto& o : kTextOptions)
        if (auto v = args.text(o.option)) request.inputs.emplace_back(o.field, *v);
    request.material = args.text("--material");
    request.byInner = !args.flag("--no-inner");
    request.mainFormulaOnly = args.flag("--main-formula-only");
    request.designChecks = args.flag("--checks");
    request.programFolder = programFolderOption(args);
    const bool crlf = args.flag("--crlf");

    CalcSession s(openShippedDatabase());
    const CalcOutcome result = calculate(request, s);
    if (result.status == CalcStatus::InputError) throw CommandError(result.inputError->message);

    if (json) {
        Json out = Json::object();
        out["report"] = lineEnds(result.report, crlf);
        out["formula_entry"] = result.selectedEntryText();
        out["display"] = result.displayFormula;
        const Json record = recordJson(result.record);
        for (const auto& [key, value] : record.items()) out[key] = value;
        if (result.designChecks) {
            out["design_checks"] = designChecksJson(result.designChecks->findings);
            out["design_check_notes"] = result.designChecks->notes;
        }
        printResult(out, true);
    } else {
        std::cout << lineEnds(result.report, crlf);
        std::cout.flush();
    }
    if (result.status == CalcStatus::Failed) throw CommandError(result.errorMessage);
    if (result.status == CalcStatus::NoFormula) throw CommandError(kNoFormulaText);
    return 0;
}

const CommandRegistration regCalc{"calc", "the rain-flow calculation of the main window", declareCalc, runCalc};

}  // namespace
}  // namespace pluvora::cli
