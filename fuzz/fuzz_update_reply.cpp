// The update script's reply on any bytes: read, and judged against the running version.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "app/UpdateCheck.h"

namespace app = pluvora::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body = fuzz::bytes(data, size);
    try {
        const app::UpdateReply reply = app::parseUpdateReply(body);
        (void)app::archiveAddressProblem(reply.archiveUrl, "https://example.cn/updates/");
        (void)app::updateAddressProblem(reply.archiveUrl);
    } catch (const app::UpdateError&) {
    }
    (void)app::judgeUpdateReply(body, "2.16", "https://example.cn/updates/");
    return 0;
}
