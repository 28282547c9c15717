// The ini reader (options.ini, the custom pipe file) on any bytes: every section and key
// read, then a value written into the first section and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "platform/IniFile.h"

using pluvora::platform::IniFile;
using pluvora::platform::IniFileError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::scratchFolder() / "fuzz.ini";
    fuzz::writeFile(path, fuzz::bytes(data, size));
    try {
        IniFile ini(path);
        const auto sections = ini.sections();
        for (const auto& s : sections) {
            if (!ini.sectionExists(s)) std::abort();
            for (const auto& k : ini.keys(s)) {
                if (!ini.valueExists(s, k)) std::abort();
                (void)ini.readString(s, k);
                (void)ini.readInteger(s, k, -1);
                (void)ini.readBool(s, k);
            }
        }
        if (!sections.empty()) {
            ini.writeString(sections.front(), "FuzzKey", "v1");
            if (ini.readString(sections.front(), "fuzzkey") != "v1") std::abort();
            ini.deleteKey(sections.front(), "FuzzKey");
            if (ini.valueExists(sections.front(), "FuzzKey")) std::abort();
            ini.eraseSection(sections.back());
        }
        ini.writeInteger("Fuzz Section", "n", 42);
        if (ini.readInteger("fuzz section", "N") != 42) std::abort();
    } catch (const IniFileError&) {
    }
    return 0;
}
