// The custom pipe file on any bytes: the material list, each custom material's texts, its
// first fault and its record with numbers, and a riser for it, over the shipped database.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "calc/PipeCatalogue.h"
#include "database/FormulaDatabase.h"
#include "platform/IniFile.h"

namespace calc = pluvora::calc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static pluvora::database::FormulaDatabase db;
    static const bool opened = (db.open(), true);
    (void)opened;
    const auto folder = fuzz::scratchFolder();
    calc::PipeCatalogue catalogue(db, folder);
    fuzz::writeFile(catalogue.customFilePath(), fuzz::bytes(data, size));
    const calc::MaterialList list = catalogue.LoadPipeMaterials();
    if (!list.customFileError.empty() && list.names.empty()) return 0;
    try {
        // The custom sections come last in the list; a handful of them is enough per input.
        std::size_t looked = 0;
        for (auto it = list.names.rbegin(); it != list.names.rend() && looked < 8; ++it, ++looked) {
            const calc::MaterialTexts texts = catalogue.readMaterialTexts(*it);
            if (const auto fault = calc::findMaterialFault(texts)) (void)calc::describeMaterialFault(*it, *fault);
            (void)catalogue.ReadMaterialRecord(*it);
            (void)catalogue.FindRiserSize(*it, 3.5);
        }
    } catch (const pluvora::platform::IniFileError&) {
    }
    return 0;
}
