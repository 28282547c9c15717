// The installed-files list (resources/UpdateINI) on any bytes: its lines read and each one's path judged
// against a program folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "app/UpdateInstall.h"

namespace app = pluvora::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    try {
        lines = app::updateListLines(fuzz::bytes(data, size));
    } catch (const app::UpdateError&) {
        return 0;
    }
    for (const auto& line : lines) {
        const auto rel = app::relativeUpdatePath(line);
        if (!rel) continue;
        if (rel->is_absolute()) std::abort();
        for (const auto& part : *rel)
            if (part == "..") std::abort();
        (void)app::staysInside(fuzz::scratchFolder(), *rel);
        (void)app::isUserDataFile(*rel);
    }
    return 0;
}
