// The condition text of a formula: read, judged for some P and t, and its return period.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "formula/FormulaCondition.h"
#include "text/Number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::bytes(data, size);
    std::string error;
    const bool parses = conditionParses(text, &error);
    try {
        (void)parseCondition(text);
        if (!parses) std::abort();  // the check and the reading must agree
    } catch (const pluvora::text::ConversionError&) {
        if (parses) std::abort();
    }
    for (double P : {0.5, 1.0, 3.0, 100.0})
        for (double t : {1.0, 10.0, 120.0}) {
            try {
                (void)conditionHolds(text, P, t);
            } catch (const pluvora::text::ConversionError&) {
            }
        }
    try {
        (void)conditionReturnPeriod(text);
    } catch (const pluvora::text::ConversionError&) {
    }
    return 0;
}
