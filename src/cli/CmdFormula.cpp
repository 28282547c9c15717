// Commands of the formula engine:
//   eval EXPR                         the value of an expression (TFormula)
//   formula --type N --a1 X [...]     the display, calculation and label texts of a formula
//                                     record; with --P and --t also the storm intensity
#include <string>

#include "calc/Units.h"
#include "cli/Cli.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"

namespace pluvora::cli {
namespace {

double evaluate(const std::string& text) {
    try {
        return TFormula().Calc(text);
    } catch (const FormulaError& e) {
        throw CommandError(e.what());
    }
}

int runEval(Args& args, bool json) {
    args.finish(1, 1);
    Json out = Json::object();
    out.set("value", evaluate(args.positionals().front()));
    printResult(out, json);
    return 0;
}

int runFormula(Args& args, bool json) {
    TFormulaObject f;
    auto type = args.integer("type");
    if (!type) throw UsageError("option --type is required");
    f.Formula_Type = static_cast<std::int32_t>(*type);
    f.a1 = args.requiredOption("a1");
    f.c = args.option("c").value_or("");
    f.a1c = args.option("a1c").value_or("");
    f.b = args.option("b").value_or("");
    f.n = args.option("n").value_or("");
    auto P = args.number("P");
    auto t = args.number("t");
    if (P.has_value() != t.has_value()) throw UsageError("options --P and --t go together");
    args.finish(0, 0);

    FormulaLabels labels = BuildFormulaText(f);
    Json out = Json::object();
    out.set("display", f.A_显示公式);
    out.set("calc", f.A_计算公式);
    out.set("left", labels.left);
    out.set("top", labels.top);
    out.set("bottom1", labels.bottom1);
    out.set("bottom2", labels.bottom2);
    out.set("right", labels.right);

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
        out.set("q_Lsha", q);
        out.set("i_mmmin", iMin);
        out.set("i_mmh", iH);
    }
    printResult(out, json);
    return 0;
}

CommandRegistration evalCommand{Command{"eval", "eval EXPR [--json]", {}, runEval}};
CommandRegistration formulaCommand{Command{
    "formula",
    "formula --type N --a1 X [--c X] [--a1c X] [--b X] [--n X] [--P p --t t] [--json]",
    {},
    runFormula}};

}  // namespace
}  // namespace pluvora::cli
