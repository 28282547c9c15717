// A formula record from any texts: its display and calculation texts are built, P and t
// written in and the result evaluated, as the main window does on every keystroke.
// Input: first line the type (a whole number), then a1, c, a1c, b and n, one a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFormula evaluator;
    const auto parts = fuzz::splitParts<6>(fuzz::bytes(data, size));
    TFormulaObject formula;
    formula.Formula_Type = static_cast<std::int32_t>(std::strtol(parts[0].c_str(), nullptr, 10));
    formula.a1 = parts[1];
    formula.c = parts[2];
    formula.a1c = parts[3];
    formula.b = parts[4];
    formula.n = parts[5];
    (void)BuildFormulaText(formula);
    (void)CleanUpCalcText(formula.A_显示公式);
    for (double P : {1.0, 0.25, 100.0})
        for (double t : {5.0, 120.0}) {
            try {
                (void)evaluator.Calc(WritePAndT(formula.A_计算公式, P, t));
            } catch (const FormulaError&) {
            }
        }
    return 0;
}
