#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "network/DetailFile.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

using namespace pluvora::network;
namespace fs = std::filesystem;
using pluvora::platform::utf8ToGbk;

namespace {

class DetailFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = pluvora::platform::createUniqueTempFolder("detailfile"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path dir_;
};

SegmentTable oneChannelRow() {
    SegmentTable t;
    t.setCell(kColNumber, 1, "1-2");
    t.setCell(kColLength, 1, "30.00");
    t.setCell(kColArea, 1, "0.1000");
    t.setCell(kColReturnPeriod, 1, "3.0");
    t.setCell(kColRunoff, 1, "0.650");
    t.setCell(kColExtraFlow, 1, "0.00");
    t.setCell(kColMaterial, 1, "梯形明沟 n=0.013 m=2");
    t.setCell(kColDiameter, 1, "0.4");
    t.setCell(kColInner, 1, "0.4×0.05");
    t.setCell(kColSlope, 1, "3.0");
    return t;
}

std::string gbkLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return utf8ToGbk(text);
}

}  // namespace

TEST(DetailLine, FieldsSplitAndJoin) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"管段编号,1-2,2-3", {"管段编号", "1-2", "2-3"}},
        {"管内时间min,,", {"管内时间min", "", ""}},
        {"a,,b", {"a", "", "b"}},
        {"  a , b ,c", {"a", "b", "c"}},
        {"\"梯形明沟 n=0.013 m=2\",x", {"梯形明沟 n=0.013 m=2", "x"}},
        {"\"say \"\"hi\"\", ok\",y", {"say \"hi\", ok", "y"}},
        {"a b", {"a", "b"}},  // an unquoted blank ends a field
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitDetailLine(c.line), c.fields) << c.line;

    // Every field that needs quotes survives a round trip; the others are written bare.
    std::vector<std::string> fields = {"管(沟)材质", "", "矩形明沟 n=0.013", "a,b", "q\"q", "tab\there", ""};
    std::string line = joinDetailFields(fields);
    EXPECT_EQ(line, "管(沟)材质,,\"矩形明沟 n=0.013\",\"a,b\",\"q\"\"q\",\"tab\there\",");
    EXPECT_EQ(splitDetailLine(line), fields);
}

TEST_F(DetailFileTest, SaveWritesGbkCrLfVersion110AndReadsBack) {
    SegmentTable t = oneChannelRow();
    fs::path saved = saveDetailFile(t, dir_ / "data.dat", "https://maker.example");
    EXPECT_EQ(saved, dir_ / "data.txt");
    EXPECT_FALSE(fs::exists(dir_ / "data.dat"));

    std::string bytes = pluvora::platform::readFileBytes(saved);
    std::string text = pluvora::platform::gbkToUtf8(bytes);
    EXPECT_EQ(text.rfind("室外详细计算文件，版本号1.10，https://maker.example\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\n管(沟)材质,\"梯形明沟 n=0.013 m=2\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n管内时间min,\r\n"), std::string::npos);  // an empty cell
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::size_t lines = 0;
    for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
    EXPECT_EQ(lines, 21u);
    EXPECT_EQ(text.find('\n', 0), text.find("\r\n") + 1);  // no bare LF anywhere first

    SegmentTable back;
    back.totalPipeLength = "12.00";
    loadDetailFile(saved, back);
    ASSERT_EQ(back.rowCount(), 2);
    for (int c = 0; c < kSegmentColumns; ++c)
        for (int r = 0; r < 2; ++r) EXPECT_EQ(back.cell(c, r), t.cell(c, r)) << c << "," << r;
    // The totals are the file's at once, not those of the table before: 30.00 m, 0.1000 ha.
    EXPECT_EQ(back.totalPipeLength, "30.00");
    EXPECT_EQ(back.totalAreaNum, "0.1000");
}

// A data file an editor saved as UTF-8, with or without a byte-order mark, reads like the
// GBK file the program writes.
TEST_F(DetailFileTest, Utf8FilesWithAndWithoutAMarkReadLikeGbk) {
    SegmentTable t = oneChannelRow();
    t.setSegmentNodes(1, "甲", "乙");
    t.setGroundElevation("甲", "12.5");
    const std::string utf8 = buildDetailFileText(t, "https://maker.example");
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8}) {
        SCOPED_TRACE(bytes.size());
        SegmentTable back;
        loadDetailFile(write("utf8.txt", bytes), back);
        ASSERT_EQ(back.rowCount(), 2);
        for (int c = 0; c < kTableColumns; ++c) EXPECT_EQ(back.cell(c, 1), t.cell(c, 1)) << c;
        EXPECT_EQ(back.groundText("甲"), "12.5");
    }
    // Neither GBK nor UTF-8 text with the mark: still no data file.
    SegmentTable kept = oneChannelRow();
    EXPECT_THROW(loadDetailFile(write("latin.txt", "\xE9t\xE9\r\n"), kept), DetailFileError);
    EXPECT_EQ(kept.cell(kColNumber, 1), "1-2");
}

// The segment numbers a 1.20 file saved are loaded as saved, not rebuilt from the nodes:
// a hand-edited "干1" stays "干1".
TEST_F(DetailFileTest, ANetworkFilesSavedSegmentNumbersAreKept) {
    SegmentTable t = oneChannelRow();
    t.setSegmentNodes(1, "A", "B");
    ASSERT_EQ(t.cell(kColNumber, 1), "A-B");
    t.setCell(kColNumber, 1, "干1");
    SegmentTable back;
    loadDetailFile(saveDetailFile(t, dir_ / "named.txt"), back);
    EXPECT_EQ(back.cell(kColNumber, 1), "干1");
    EXPECT_EQ(back.segmentNodes(1), (SegmentNodes{"A", "B"}));
}

TEST_F(DetailFileTest, EmptyTableIsNotSaved) {
    SegmentTable t;
    try {
        saveDetailFile(t, dir_ / "x.txt", "h");
        FAIL() << "saved an empty table";
    } catch (const DetailFileError& e) {
        EXPECT_STREQ(e.what(), "没有数据可以保存！");
        EXPECT_EQ(e.caption(), "提示");
    }
    EXPECT_FALSE(fs::exists(dir_ / "x.txt"));
}

TEST_F(DetailFileTest, ColumnsMatchedByHeaderInAnyOrder) {
    std::string bytes = gbkLines({"室外详细计算文件，版本号1.10，host", "管段长度m,50.00,60.00", "未知列,zz,zz",
                                  "管段编号,1-2,2-3", "管(沟)材质,铸铁管,\"矩形明沟 n=0.014\""});
    SegmentTable t;
    loadDetailFile(write("order.txt", bytes), t);
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.cell(kColNumber, 2), "2-3");
    EXPECT_EQ(t.cell(kColLength, 1), "50.00");
    EXPECT_EQ(t.cell(kColMaterial, 2), "矩形明沟 n=0.014");
}

TEST_F(DetailFileTest, Version100GetsZeroAdditionalFlow) {
    std::vector<std::string> lines = {"室外详细计算文件，版本号1.00，host"};
    for (int c = 0; c < kSegmentColumns; ++c) {
        if (c == kColExtraFlow) continue;
        std::string l(kSegmentHeaders[c]);
        for (int r = 1; r <= 3; ++r) l += "," + (c == 0 ? std::to_string(r) + "-" + std::to_string(r + 1) : "v" + std::to_string(c));
        lines.push_back(l);
    }
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    // Both encodings a reader may meet: GBK without a mark, and UTF-8 with one.
    for (const std::string& bytes : {utf8ToGbk(text), "\xEF\xBB\xBF" + text}) {
        SegmentTable t;
        loadDetailFile(write("v100.txt", bytes), t);
        ASSERT_EQ(t.rowCount(), 4);
        for (int r = 1; r <= 3; ++r) EXPECT_EQ(t.cell(kColExtraFlow, r), "0");
        EXPECT_EQ(t.cell(kColExtraFlow, 0), "附加流量L/s");
        EXPECT_EQ(t.cell(kColSlope, 3), "v16");
        EXPECT_EQ(t.cell(kColNumber, 3), "3-4");
    }
}

TEST_F(DetailFileTest, BadFilesAreRefusedWithWhatIsWrongAndLeaveTheTable) {
    const std::string header = "室外详细计算文件，版本号1.10，host";
    const std::string notADataFile = "该文件不是室外详细计算数据文件！！";
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        // No header mark (or no text at all): not a data file.
        {"empty file", "", notADataFile},
        {"header without the mark", gbkLines({"另一个文件", "管段编号,1-2"}), notADataFile},
        {"binary bytes", std::string("\x00\x01\x02\xff\xfe\x81", 6), notADataFile},
        {"NUL after the header", utf8ToGbk(header) + std::string("\r\n\x00\x00", 4), notADataFile},
        {"truncated inside a GBK character", utf8ToGbk(header + "\r\n管段编号,1-2") + "\xB9", notADataFile},
        // A data file whose lines do not fit together: the line and the field counts.
        {"column lines of different lengths", gbkLines({header, "管段编号,1-2,2-3", "未知列,x", "管段长度m,30.00"}),
         "数据文件有误：第4行\"管段长度m\"有2个字段，第2行\"管段编号\"有3个字段，各列的字段数应相同！"},
        {"column line without rows", gbkLines({header, "管段编号"}), "数据文件有误：第2行\"管段编号\"只有列名，没有数据！"},
        // The header alone, or lines no column knows: no segment to load.
        {"header only", gbkLines({header}), "数据文件有误：文件中没有管段数据！"},
        {"header and unknown lines", gbkLines({header, "未知列,x,y", ""}), "数据文件有误：文件中没有管段数据！"},
        // A node listed twice with two elevations (blanks around a name do not count).
        {"node listed twice",
         gbkLines({"室外详细计算文件，版本号1.20，host", "管段编号,1-2,2-3", "起点,1,2", "终点,2,3", "节点,1,2, 1",
                   "地面标高m,20.00,19.00,18.00"}),
         "数据文件有误：第5行\"节点\"中节点\"1\"出现了不止一次，每个节点只能有一个地面标高！"},
        {"version 1.00 with two lines", gbkLines({"室外详细计算文件，版本号1.00，host", "管段编号,1-2"}),
         "数据文件有误：版本1.00的文件至少有3行，此文件只有2行！"},
    };
    for (const Case& c : cases) {
        SegmentTable t = oneChannelRow();
        try {
            loadDetailFile(write("bad.txt", c.bytes), t);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DetailFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            EXPECT_EQ(e.caption(), "错误");
        }
        EXPECT_EQ(t.rowCount(), 2) << c.what;
        EXPECT_EQ(t.cell(kColMaterial, 1), "梯形明沟 n=0.013 m=2") << c.what;
    }

    // A file that is not there, and a folder, say so with the path.
    fs::create_directory(dir_ / "folder.txt");
    const struct {
        fs::path path;
        std::string message;
    } paths[] = {
        {dir_ / "missing.txt", "文件不存在：" + (dir_ / "missing.txt").string() + "（" + std::strerror(ENOENT) + "）"},
        {dir_ / "folder.txt", "这是文件夹，不是文件：" + (dir_ / "folder.txt").string() + "（" + std::strerror(EISDIR) + "）"},
    };
    for (const auto& c : paths) {
        SegmentTable t = oneChannelRow();
        try {
            loadDetailFile(c.path, t);
            ADD_FAILURE() << c.path << ": accepted";
        } catch (const DetailFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.caption(), "错误");
        }
        EXPECT_EQ(t.rowCount(), 2) << c.path;
    }
}

TEST_F(DetailFileTest, ACharacterGbkLacksIsNamedWithItsCellAndTheOldFileIsKept) {
    const fs::path target = dir_ / "data.txt";
    const std::string old = utf8ToGbk("室外详细计算文件，版本号1.10，old\r\n");
    std::ofstream(target, std::ios::binary) << old;
    SegmentTable t = oneChannelRow();
    t.setRowCount(3);
    t.setCell(kColNumber, 2, "2-3");
    t.setCell(kColMaterial, 2, "塑料管 5m²");  // loaded from a UTF-8 file, say
    try {
        saveDetailFile(t, target, "host");
        ADD_FAILURE() << "saved";
    } catch (const DetailFileError& e) {
        EXPECT_EQ(std::string(e.what()), "数据未保存：管段\"2-3\"的\"" + std::string(kSegmentHeaders[kColMaterial]) +
                                             "\"中的字符\"²\"（U+00B2）不能用GBK编码保存，原文件未改动！");
        EXPECT_EQ(e.caption(), "错误");
    }
    EXPECT_EQ(pluvora::platform::readFileBytes(target), old);
    std::size_t files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(DetailFileTest, ANameWithoutAFileNameIsRefused) {
    fs::create_directory(dir_ / "out");
    const std::string folder = (dir_ / "out").string();
    for (const std::string& chosen : {folder + "/", folder + "/.", folder + "/..", folder + "/   "}) {
        try {
            saveDetailFile(oneChannelRow(), chosen, "host");
            ADD_FAILURE() << chosen << ": saved";
        } catch (const DetailFileError& e) {
            EXPECT_EQ(std::string(e.what()), "没有给出文件名：" + chosen);
            EXPECT_EQ(e.caption(), "错误");
        }
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 1u);  // no ".txt" beside the folder either
    // A name that only looks odd is a name.
    EXPECT_EQ(saveDetailFile(oneChannelRow(), dir_ / "out" / "..data", "host"), dir_ / "out" / "..txt");
}
