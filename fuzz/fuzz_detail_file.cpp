// The detailed data file reader on any bytes: a file it takes writes back (the product's
// own text, UTF-8 with its mark) and reads back cell for cell, with the same nodes and
// ground elevations of a network.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "network/DetailFile.h"

namespace net = pluvora::network;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    net::SegmentTable table;
    try {
        net::loadDetailBytes(fuzz::bytes(data, size), table);
    } catch (const net::DetailFileError&) {
        return 0;
    }
    if (table.isEmpty()) return 0;
    const std::string text = "\xEF\xBB\xBF" + net::buildDetailFileText(table, "https://example.cn");
    net::SegmentTable again;
    net::loadDetailBytes(text, again);
    if (again.rowCount() != table.rowCount()) std::abort();
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < net::kSegmentColumns; ++c)
            if (again.cell(c, r) != table.cell(c, r)) std::abort();
    if (again.isPureChain() != table.isPureChain()) std::abort();
    if (again.groundElevations() != table.groundElevations()) std::abort();
    for (int r = 1; r < table.rowCount(); ++r) {
        if (!(again.segmentNodes(r) == table.segmentNodes(r))) std::abort();
    }
    return 0;
}
