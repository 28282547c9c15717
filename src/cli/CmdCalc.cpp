// The rain-flow calculation of the main window, from the command line:
//   calc --province P --city C [--formula K] [--mode 1|2|3] [--P p] [--t t] --area F
//        [--psi v] [--pipes n] [--slope s] [--hanging-slope s] [--k v] [--material NAME]
//        [--inner | --no-inner] [--width B] [--roughness n] [--side-slope m]
//        [--main-formula-only] [--program-folder DIR] [--crlf] [--json]
// Options left out take the mode's defaults; --formula K picks the K-th entry of the city's
// formula list (1-based). Prints the report as the result area shows it (LF line ends, or
// CR LF with --crlf); with --json the report, the formula selector's text, the current
// formula's display text and every field of the calculation record.
// Exit 1 on an input error (the balloon text on stderr) or a calculation error ("出错：" +
// message on stderr, the report so far on stdout).
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "calc/CalcSession.h"
#include "cli/Cli.h"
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
#define PLUVORA_FIELD(name) o.set(#name, d.name)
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

int runCalc(Args& args, bool json) {
    const std::string province = args.requiredOption("province");
    const std::string city = args.requiredOption("city");
    const auto formula = args.integer("formula");
    const auto modeNumber = args.integer("mode");
    struct TextOption {
        const char* name;
        InputField field;
    };
    const TextOption textOptions[] = {
        {"P", InputField::RepeatYear},         {"t", InputField::StormTime},
        {"area", InputField::FlowArea},        {"psi", InputField::RunoffCoefficient},
        {"pipes", InputField::PipeNum},        {"slope", InputField::HengGuanPoDu},
        {"hanging-slope", InputField::XuanDiaoGuanPoDu}, {"k", InputField::FlowK},
        {"width", InputField::GouKuan},        {"roughness", InputField::GouCuCaoXiShu},
        {"side-slope", InputField::BianPoXiShu},
    };
    std::vector<std::pair<InputField, std::string>> typed;
    for (const auto& o : textOptions)
        if (auto v = args.option(o.name)) typed.emplace_back(o.field, *v);
    const bool areaGiven = args.option("area").has_value();
    const auto material = args.option("material");
    const bool inner = args.flag("inner");
    const bool noInner = args.flag("no-inner");
    const bool mainOnly = args.flag("main-formula-only");
    const bool crlf = args.flag("crlf");
    const std::filesystem::path programFolder = programFolderOption(args);
    args.finish(0, 0);

    if (!areaGiven) throw UsageError("option --area is required");
    if (inner && noInner) throw UsageError("--inner and --no-inner exclude each other");
    CalcMode mode = CalcMode::RoofSingle;
    if (modeNumber) {
        if (*modeNumber < 1 || *modeNumber > 3) throw UsageError("--mode must be 1, 2 or 3");
        mode = static_cast<CalcMode>(*modeNumber);
    }

    CalcSession s(openShippedDatabase());
    loadUserFiles(s, programFolder);
    s.setMode(mode);
    s.calcByInner = !noInner;
    s.showMainFormulaOnly = mainOnly;
    try {
        if (auto warning = s.selectCity(province, city); !warning.empty()) std::cerr << warning << "\n";
    } catch (const std::exception& e) {
        throw CommandError(std::string("出错：") + e.what());
    }
    const auto& list = s.cityFormulaList();
    if (list.formulas.empty() || list.nothingLeft) throw CommandError(list.notice);
    if (formula) {
        const auto count = static_cast<long long>(list.entries.size()) - (list.automatic ? 1 : 0);
        if (*formula < 1 || *formula > count)
            throw UsageError("--formula must be between 1 and " + std::to_string(count));
        s.selectFormulaEntry(static_cast<int>(*formula - 1));
    }
    if (material) {
        const auto& names = s.materials();
        auto it = std::find(names.begin(), names.end(), *material);
        if (it == names.end()) throw UsageError("no material \"" + *material + "\" in this mode");
        s.selectMaterial(static_cast<int>(it - names.begin()));
    }
    for (auto& [field, text] : typed) s.inputs()[field] = text;

    s.setStartupFlag(false);
    CalcResult result = s.MyCalcFuncMain();
    if (result.status == CalcStatus::InputError) throw CommandError(result.inputError->message);

    if (json) {
        Json out = Json::object();
        out.set("report", lineEnds(result.report, crlf));
        out.set("formula_entry", s.selectedFormulaEntryText());
        const TFormulaObject* current = s.currentFormula();
        out.set("display", current && s.display().partsVisible ? current->A_显示公式 : std::string());
        const Json record = recordJson(s.data());
        for (const auto& [key, value] : record.asObject()) out.set(key, value);
        printResult(out, true);
    } else {
        std::cout << lineEnds(result.report, crlf);
        std::cout.flush();
    }
    if (result.status == CalcStatus::Failed) throw CommandError(result.errorMessage);
    return 0;
}

const CommandRegistration regCalc{Command{
    "calc",
    "calc --province P --city C [--formula K] [--mode 1|2|3] [--P p] [--t t] --area F [--psi v] "
    "[--pipes n] [--slope s] [--hanging-slope s] [--k v] [--material NAME] [--inner | --no-inner] "
    "[--width B] [--roughness n] [--side-slope m] [--main-formula-only] [--program-folder DIR] [--crlf] "
    "[--json]",
    {"inner", "no-inner", "main-formula-only", "crlf"},
    runCalc}};

}  // namespace
}  // namespace pluvora::cli
