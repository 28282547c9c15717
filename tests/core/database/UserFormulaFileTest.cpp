#include <gtest/gtest.h>

#include "Fixture.h"
#include "database/UserFormulaFile.h"
#include "platform/Encoding.h"

using namespace pluvora::database;
using pluvora::platform::TextEncoding;

TEST(UserFormulaLines, SplitAtBarsWithQuotedFields) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"50001|北京|北京|4369|a1|c||b|n", {"50001", "北京", "北京", "4369", "a1", "c", "", "b", "n"}},
        {"a|", {"a", ""}},
        {"|", {"", ""}},
        {" a | b ", {" a ", " b "}},                  // blanks are kept; readers trim
        {"a b|c", {"a b", "c"}},                      // only "|" separates
        {"\"x|y\"|z", {"x|y", "z"}},                  // "|" inside quotes
        {"\"a\"\"b\"|c", {"a\"b", "c"}},              // "" is one quote
        {"\"open|rest", {"open|rest"}},               // unclosed quote runs to the end
        {"\"ab\"cd|e", {"abcd", "e"}},                // text after the closing quote stays in the field
        {"x\"y|z", {"x\"y", "z"}},                    // a quote inside a field is plain text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitFields(c.line), c.fields) << c.line;
    }
}

TEST(UserFormulaLines, ClassifyAfterTrimming) {
    struct Case {
        const char* line;
        LineKind kind;
    };
    const Case cases[] = {
        {"// 注释", LineKind::Comment},      {"   //x|0|1", LineKind::Comment}, {"", LineKind::Blank},
        {" \t ", LineKind::Blank},           {"0|123|456", LineKind::Deletion}, {" 0 |123", LineKind::Deletion},
        {"0", LineKind::Deletion},           {"0123|北京|北京", LineKind::Formula}, {"/x|y", LineKind::Formula},
        {"50001|北京|北京|4369|a|b||c|d", LineKind::Formula},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyLine(c.line), c.kind) << c.line;
}

TEST(UserFormulaLines, FormulaLinesNeedNineFieldsAndAWholeNumberType) {
    auto f = parseFormulaLine(" 50001 | 北京 | 顺义 |4369| 2001 |0.811||8|0.711");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id, "50001");
    EXPECT_EQ(f->province, "北京");
    EXPECT_EQ(f->city, "顺义");
    auto rec = toFormulaObject(*f);
    EXPECT_EQ(rec.Formula_Type, 4369);
    EXPECT_EQ(rec.a1, "2001");
    EXPECT_EQ(rec.a1c, "");
    EXPECT_EQ(rec.A_title, "自定义");
    EXPECT_EQ(rec.A_Area, "");
    EXPECT_EQ(rec.A_source, "");
    EXPECT_EQ(rec.A_condition, "");

    EXPECT_FALSE(parseFormulaLine("50001|北京|顺义|4369|2001|0.811||8"));  // eight fields
    EXPECT_FALSE(parseFormulaLine("0|50001|北京|顺义|4369|2001|0.811||8|0.7"));
    EXPECT_FALSE(parseFormulaLine("//50001|北京|顺义|4369|2001|0.811||8|0.7"));
    for (const char* type : {"43a", "", "4369.5", "abc"}) {
        UserFormulaLine bad = *f;
        bad.type = type;
        EXPECT_THROW(toFormulaObject(bad), UserFormulaFileError) << type;
    }
}

TEST(UserFormulaLines, TypesWhoseBitsMakeNoFormulaAreRefused) {
    // side q 0x01 / i 0x02, unit 0x10 / 0x20 / both, style 0x100 / 0x200, logarithm
    // 0x1000 / 0x2000; the dialog writes 17 / 34 / 50 + 256 / 512 + 4096 / 8192
    struct Case {
        const char* type;
        bool formula;   // with coefficients a1, c, b, n
        bool freeForm;  // with a1 "@"
    };
    const Case cases[] = {
        {"4369", true, true},    {"4386", true, true},    {"4402", true, true},    // 17 / 34 / 50 + 256 + 4096
        {"8721", true, true},    {"8738", true, true},    {"8754", true, true},    // + 512 + 8192
        {"4625", true, true},    {"8465", true, true},                             // 17 + 512 + 4096, 17 + 256 + 8192
        {"8466", true, true},    {"4385", true, true},    // i in L/s·ha, q in mm/min: side and unit are apart
        {"17", false, true},     {"34", false, true},     {"4113", false, true},   // no style (and no logarithm)
        {"273", false, true},                                                      // no logarithm
        {"-4369", false, false}, {"-1", false, false},    {"0", false, false},
        {"4352", false, false},                           // neither side nor unit
        {"4353", false, false},  {"4354", false, false},  // q or i without a unit
        {"4368", false, false},                           // a unit without a side
        {"4371", false, false},                           // both q and i
        {"4881", false, false},                           // both styles (17 + 256 + 512 + 4096)
        {"12561", false, false},                          // both logarithms (17 + 256 + 4096 + 8192)
        {"4373", false, false},                           // an unknown bit (4)
        {"70929", false, false},                          // an unknown bit (65536)
        {"2147483647", false, false},
    };
    const UserFormulaLine base{"50001", "北京", "顺义", "", "2001", "0.811", "", "8", "0.711"};
    for (const auto& c : cases) {
        UserFormulaLine line = base;
        line.type = c.type;
        if (c.formula) {
            EXPECT_EQ(toFormulaObject(line).Formula_Type, std::stoi(c.type)) << c.type;
        } else {
            EXPECT_THROW(toFormulaObject(line), UserFormulaFileError) << c.type;
        }
        line.a1 = " @ ";
        if (c.freeForm) {
            EXPECT_EQ(toFormulaObject(line).Formula_Type, std::stoi(c.type)) << c.type << " free form";
        } else {
            EXPECT_THROW(toFormulaObject(line), UserFormulaFileError) << c.type << " free form";
        }
    }
}

TEST(UserFormulaLines, ARefusedTypeNamesTheLineTheIdAndTheType) {
    UserFormulaLine line{"50007", "北京", "顺义", "-4369", "2001", "0.811", "", "8", "0.711"};
    try {
        toFormulaObject(line, 12);
        FAIL() << "type -4369 must be refused";
    } catch (const UserFormulaFileError& e) {
        EXPECT_STREQ(e.what(), "自定义暴雨强度公式.txt第12行：自定义公式50007的类型\"-4369\"不是有效的公式类型，"
                               "请检查自定义暴雨强度公式.txt！");
    }
    line.type = "43x9";
    try {
        toFormulaObject(line, 3);
        FAIL() << "type 43x9 must be refused";
    } catch (const UserFormulaFileError& e) {
        EXPECT_STREQ(e.what(), "自定义暴雨强度公式.txt第3行：自定义公式50007的类型\"43x9\"不是整数，请检查自定义暴雨强度公式.txt！");
    }
}

TEST(UserFormulaLines, WrittenLinesReadBackAsWritten) {
    UserFormulaLine line{"50002", "北京", "顺义", "4369", "2001", "0.811", "", "8", "0.711"};
    std::string text = formatFormulaLine(line);
    EXPECT_EQ(text, "50002|北京|顺义|4369|2001|0.811||8|0.711");
    auto back = parseFormulaLine(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->city, "顺义");
    EXPECT_EQ(back->n, "0.711");

    for (auto mutate : std::vector<void (*)(UserFormulaLine&)>{
             [](UserFormulaLine& l) { l.city = "顺|义"; },
             [](UserFormulaLine& l) { l.province = "\"北京\""; },
             [](UserFormulaLine& l) { l.a1 = " 2001"; },
             [](UserFormulaLine& l) { l.n = "0.7\r\n"; },
         }) {
        UserFormulaLine bad = line;
        mutate(bad);
        EXPECT_THROW(formatFormulaLine(bad), UserFormulaFileError);
    }
}

// 适用范围 and 出处 of a user formula are fields 10 and 11 of its line, written only when one
// of them is given; a reader of nine fields sees the same nine fields as before.
TEST(UserFormulaLines, AreaAndSourceFollowTheNineFields) {
    const UserFormulaLine nine{"50002", "湖北", "武汉", "4369", "2001", "0.811", "", "8", "0.711"};
    const std::string plain = "50002|湖北|武汉|4369|2001|0.811||8|0.711";
    struct Case {
        std::string area, source, written;
    };
    const Case cases[] = {
        {"", "", plain},
        {"武汉市", "《武汉市暴雨强度公式》（2013年）", plain + "|武汉市|《武汉市暴雨强度公式》（2013年）"},
        {"", "自测资料", plain + "||自测资料"},
        {"全市", "", plain + "|全市"},
        // Texts with a bar or an opening quote are written quoted and read back as typed.
        {"汉口|汉阳", "\"报告\"第3页", plain + "|\"汉口|汉阳\"|\"\"\"报告\"\"第3页\""},
    };
    for (const auto& c : cases) {
        UserFormulaLine line = nine;
        line.area = c.area;
        line.source = c.source;
        const std::string text = formatFormulaLine(line);
        EXPECT_EQ(text, c.written);
        const auto back = parseFormulaLine(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->area, c.area) << text;
        EXPECT_EQ(back->source, c.source) << text;
        const TFormulaObject f = toFormulaObject(*back);
        EXPECT_EQ(f.A_Area, c.area);
        EXPECT_EQ(f.A_source, c.source);
        // The first nine fields are those of the plain line.
        const auto fields = splitFields(text);
        EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 9), splitFields(plain)) << text;
    }
    // A line break would end the line.
    UserFormulaLine broken = nine;
    broken.source = "第一行\n第二行";
    EXPECT_THROW(formatFormulaLine(broken), UserFormulaFileError);
    // A line of nine fields has neither.
    const auto old = parseFormulaLine(plain);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->area + old->source, "");
}

TEST(UserFormulaLines, FirstDeletionLineAndNextFreeId) {
    const std::vector<std::string> lines = {
        "// 0|999",
        "50001|北京|顺义|4369|1|2||3|4",
        " 0|123|456 ",
        "50002|北京|顺义|4369|1|2||3|4",
        "0|789",
        " 50004 |北京|顺义|4369|1|2||3|4",
        "abc|北京|顺义|4369|1|2||3|4",
    };
    EXPECT_EQ(deletedIds(lines), (std::vector<std::string>{"123", "456"}));
    EXPECT_TRUE(deletedIds({"// only", ""}).empty());
    EXPECT_EQ(nextFreeId(lines), 50003);
    EXPECT_EQ(nextFreeId({}), 50001);
    EXPECT_EQ(nextFreeId({"50001|a", "50002|b", "50003|c"}), 50004);
    EXPECT_EQ(nextFreeId({"0|50001", "//50001|x"}), 50001);  // ids on deletion and comment lines are not taken
    // an id is compared trimmed: written with blanks around it, it is still taken
    EXPECT_EQ(nextFreeId({" 50001 |北京|顺义|4369|1|2||3|4", "\t50002\t|x"}), 50003);
}

TEST(UserFormulaFileIo, RewriteKeepsEveryLineAndTheEncoding) {
    const std::string text =
        "// 自定义公式\r\n"
        "\r\n"
        "0|101\r\n"
        "50001|北京|顺义|4369|2001|0.811||8|0.711\r\n";
    struct Case {
        TextEncoding encoding;
        std::string bytes;
    };
    const Case cases[] = {
        {TextEncoding::Gbk, pluvora::platform::utf8ToGbk(text)},
        {TextEncoding::Utf8Bom, pluvora::platform::encodeText(text, TextEncoding::Utf8Bom)},
        {TextEncoding::Utf16LeBom, pluvora::platform::encodeText(text, TextEncoding::Utf16LeBom)},
        {TextEncoding::Gbk, pluvora::platform::utf8ToGbk("// a\n\n0|1\n50001|x|y|1|1|1||1|1")},  // LF, no final break
    };
    for (const auto& c : cases) {
        fixture::TempFolder folder;
        folder.write(kUserFormulaFileName, c.bytes);
        UserFormulaFile file(folder.path);
        file.load();
        EXPECT_EQ(file.encoding(), c.encoding);
        ASSERT_EQ(file.lines().size(), 4u);
        EXPECT_EQ(file.lines()[1], "");
        EXPECT_EQ(file.lines()[2].substr(0, 2), "0|");
        file.save();
        EXPECT_EQ(folder.read(kUserFormulaFileName), c.bytes);
    }
}

TEST(UserFormulaFileIo, AppendedLinesAndNewFiles) {
    fixture::TempFolder folder;
    UserFormulaFile file(folder.path);
    file.load();  // missing file: no lines
    EXPECT_TRUE(file.lines().empty());
    EXPECT_FALSE(file.exists());
    file.lines().push_back("50001|北京|顺义|4369|2001|0.811||8|0.711");
    file.save();
    EXPECT_EQ(folder.read(kUserFormulaFileName),
              pluvora::platform::utf8ToGbk("50001|北京|顺义|4369|2001|0.811||8|0.711\r\n"));

    folder.write(kUserFormulaFileName, "0|1\n// end");  // LF and no final break
    file.load();
    file.lines().push_back("50001|a|b|1|1|1||1|1");
    file.save();
    EXPECT_EQ(folder.read(kUserFormulaFileName), "0|1\n// end\n50001|a|b|1|1|1||1|1");
}

TEST(UserFormulaFileIo, UnreadableFileIsReportedAndNeverOverwritten) {
    const std::string cases[] = {
        std::string("50001|\x81"),                 // GBK lead byte without its trail byte
        std::string("\xEF\xBB\xBF") + "50001|\xC3",  // broken UTF-8 after a BOM
        std::string("\xFF\xFE") + "A",              // odd-length UTF-16
    };
    for (const auto& bytes : cases) {
        fixture::TempFolder folder;
        folder.write(kUserFormulaFileName, bytes);
        UserFormulaFile file(folder.path);
        EXPECT_THROW(file.load(), UserFormulaFileError);
        EXPECT_TRUE(file.lines().empty());
        file.lines().push_back("50001|北京|顺义|4369|2001|0.811||8|0.711");
        EXPECT_THROW(file.save(), UserFormulaFileError);
        EXPECT_EQ(folder.read(kUserFormulaFileName), bytes);
    }
}

TEST(UserFormulaFileIo, FailedWriteLeavesTheOldFile) {
    fixture::TempFolder folder;
    folder.write(kUserFormulaFileName, "// keep\r\n");
    UserFormulaFile file(folder.path);
    file.load();
    file.lines().push_back("50001|北京|😀|4369|1|1||1|1");  // no GBK form
    try {
        file.save();
        FAIL() << "saving a character without GBK form must fail";
    } catch (const UserFormulaFileError& e) {
        EXPECT_NE(std::string(e.what()).find(kUserFormulaFileName), std::string::npos);
    }
    EXPECT_EQ(folder.read(kUserFormulaFileName), "// keep\r\n");

    UserFormulaFile nowhere(folder.path / "missing-folder");
    nowhere.load();
    nowhere.lines().push_back("x");
    EXPECT_THROW(nowhere.save(), UserFormulaFileError);
}
