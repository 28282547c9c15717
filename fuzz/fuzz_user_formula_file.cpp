// The user formula file on any bytes: every line classified and read; a formula line made
// into a record, its texts built and evaluated; a line written back by the product reads
// back field for field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "database/UserFormulaFile.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"

namespace db = pluvora::database;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFormula evaluator;
    const auto folder = fuzz::scratchFolder();
    fuzz::writeFile(folder / db::kUserFormulaFileName, fuzz::bytes(data, size));
    db::UserFormulaFile file(folder);
    try {
        file.load();
    } catch (const db::UserFormulaFileError&) {
        return 0;
    }
    const auto& lines = file.lines();
    (void)db::deletedIds(lines);
    (void)db::nextFreeId(lines);
    int number = 0;
    for (const auto& line : lines) {
        ++number;
        (void)db::classifyLine(line);
        const auto parsed = db::parseFormulaLine(line);
        if (!parsed) continue;
        try {
            const std::string written = db::formatFormulaLine(*parsed);
            const auto again = db::parseFormulaLine(written);
            if (!again || again->id != parsed->id || again->a1 != parsed->a1 || again->n != parsed->n ||
                again->city != parsed->city || again->type != parsed->type)
                std::abort();
        } catch (const db::UserFormulaFileError&) {
        }
        try {
            TFormulaObject formula = db::toFormulaObject(*parsed, number);
            (void)BuildFormulaText(formula);
            (void)evaluator.Calc(WritePAndT(formula.A_计算公式, 2.0, 10.0));
        } catch (const db::UserFormulaFileError&) {
        } catch (const FormulaError&) {
        }
    }
    return 0;
}
