// Inputs the fuzz targets (fuzz/) found, each kept with the behaviour it showed wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/UserFormulaFile.h"

using namespace pluvora::database;

namespace {

// A formula line whose quoted id reads as "//" (control characters count as blanks and are
// trimmed) was written back as "//|…": a comment, so the formula vanished from the file on
// the next save. A written formula line must read back as the same formula line.
TEST(FuzzFindings, AFormulaLineWrittenBackReadsBackAsTheSameLine) {
    const std::vector<std::string> lines = {
        std::string("\"//\x01\x00\x00\x02\"|40.7|||0.7||8/||3", 27),  // the line found
        "\"//\"|省|市|4369|1|1||1|1",
        "\"// 50001\"|省|市|4369|1|1||1|1",
        "50001|省|市|4369|1|1||1|1",       // an ordinary line
        "\"50002\"|\"省|份\"|市|4369|1|1||1|1",
    };
    int written = 0;
    for (const std::string& line : lines) {
        const auto parsed = parseFormulaLine(line);
        ASSERT_TRUE(parsed.has_value()) << line;
        std::string out;
        try {
            out = formatFormulaLine(*parsed);
        } catch (const UserFormulaFileError&) {
            continue;  // refused: nothing is written
        }
        ++written;
        const auto again = parseFormulaLine(out);
        ASSERT_TRUE(again.has_value()) << "written as " << out;
        EXPECT_EQ(again->id, parsed->id) << out;
        EXPECT_EQ(again->n, parsed->n) << out;
    }
    EXPECT_EQ(written, 1);  // only the ordinary line; the quoted "省|份" holds "|"
}

TEST(FuzzFindings, AnIdThatWouldMakeACommentOrADeletionLineIsRefused) {
    for (const char* id : {"//", "//50001", "0"}) {
        UserFormulaLine line{id, "省", "市", "4369", "1", "1", "", "1", "1"};
        EXPECT_THROW(formatFormulaLine(line), UserFormulaFileError) << id;
    }
    for (const char* id : {"50001", "/50001", "00", "0.0"}) {
        UserFormulaLine line{id, "省", "市", "4369", "1", "1", "", "1", "1"};
        EXPECT_EQ(formatFormulaLine(line), std::string(id) + "|省|市|4369|1|1||1|1");
    }
}

}  // namespace
