// Commands of the formula engine:
//   eval EXPR                         the value of an expression (TFormula)
//   formula --type N --a1 X [...]     the display, calculation and label texts of a formula
//                                     record; with --P and --t also the storm intensity
#include <string>

#include "calc/Units.h"
#include "calc/FormulaErrorText.h"
#include "cli/Cli.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"

namespace pluvora::cli {
namespace {

double evaluate(const std::string& text) {
    try {
        return TFormula().Calc(text);
    } catch (const FormulaError& e) {
        throw CommandError(calc::formulaErrorText(e.what()));
    }
}

void declareEval(CLI::App& app) {
    addOption(app, "EXPR", "the expression (after -- when it starts with a minus sign and no digit)")->required();
}

int runEval(const Args& args, bool json) {
    Json out = Json::object();
    out["value"] = evaluate(*args.text("EXPR"));
    printResult(out, json);
    return 0;
}

void declareFormula(CLI::App& app) {
    addOption(app, "--type", "the formula type (its bits)")->required()->type_name("N");
    addOption(app, "--a1", "A1")->required()->type_name("X");
    addOption(app, "--c", "C")->type_name("X");
    addOption(app, "--a1c", "A1·C")->type_name("X");
    addOption(app, "--b", "b")->type_name("X");
    addOption(app, "--n", "n")->type_name("X");
    addOption(app, "--P", "return period: with --t, also the storm intensity")->type_name("p");
    addOption(app, "--t", "storm duration in minutes, with --P")->type_name("t");
}

int runFormula(const Args& args, bool json) {
    TFormulaObject f;
    f.Formula_Type = static_cast<std::int32_t>(*args.integer("--type"));
    f.a1 = *args.text("--a1");
    f.c = args.text("--c").value_or("");
    f.a1c = args.text("--a1c").value_or("");
    f.b = args.text("--b").value_or("");
    f.n = args.text("--n").value_or("");
    auto P = args.number("--P");
    auto t = args.number("--t");
    if (P.has_value() != t.has_value()) throw UsageError("options --P and --t go together");

    FormulaLabels labels = BuildFormulaText(f);
    Json out = Json::object();
    out["display"] = f.A_显示公式;
    out["calc"] = f.A_计算公式;
    out["left"] = labels.left;
    out["top"] = labels.top;
    out["bottom1"] = labels.bottom1;
    out["bottom2"] = labels.bottom2;
    out["right"] = labels.right;

    if (P) {
        WritePAndT(f, *P, *t);
        double value = evaluate(f.A_计算公式);
        // The value is in the formula's unit; a record without unit bits counts as L/s·ha.
        double q = 0, iMin = 0, iH = 0;
        const std::int32_t unit = f.Formula_Type & FormulaBits::UnitMask;
        if (unit == FormulaBits::UnitMask)
            iH = value;
        else if (unit == FormulaBits::UnitMmMin)
            iMin = value;
        else
            q = value;
        pluvora::calc::ConvertIntensityUnits(q, iMin, iH);
        out["q_Lsha"] = q;
        out["i_mmmin"] = iMin;
        out["i_mmh"] = iH;
    }
    printResult(out, json);
    return 0;
}

const CommandRegistration regEval{"eval", "the value of an expression", declareEval, runEval};
const CommandRegistration regFormula{
    "formula", "the display, calculation and label texts of a formula record; with --P and --t its intensity",
    declareFormula, runFormula};

}  // namespace
}  // namespace pluvora::cli
