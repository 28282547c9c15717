// The expression evaluator on any text: a value or FormulaError, nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formula/UnitFormula.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFormula evaluator;
    try {
        (void)evaluator.Calc(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const FormulaError&) {
    }
    return 0;
}
