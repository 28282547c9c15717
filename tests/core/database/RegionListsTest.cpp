#include <gtest/gtest.h>

#include "Fixture.h"
#include "database/RegionLists.h"

using namespace pluvora::database;

TEST(InitialsKey, LettersFromGbkCodes) {
    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {"北京", "BJ"},
        {"重庆", "CQ"},          // whole name only
        {"重庆北碚", "ZQBB"},    // longer names are keyed character by character
        {"上海", "SH"},
        {"长沙", "CS"},
        {"参", "S"},             // B2CE lies in the C range but gives S
        {"啊", "A"},             // B0A1, first of level 1
        {"座", "Z"},             // D7F9, near the end of level 1
        {"亳州", "BZ"},          // level 2 (D9F1), from the table
        {"亍", "C"},             // D8A1, first entry of the table
        {"饣", " "},             // E2BB: a blank in the table
        {"盄", "B"},             // B140: GBK extension in a row wholly within B
        {"睝x", "x"},            // B240: extension in a row that spans letters: none
        {"[测试]", "CS"},        // brackets removed
        {"abc区", "abcQ"},       // ASCII kept as typed
        {"A1-区", "A1-Q"},
        {"，。", ""},            // full-width punctuation gives no letter
        {"", ""},
        {"丂", "丂"},            // 8140: lead byte below A0 is kept with its trail byte
    };
    for (const auto& c : cases) EXPECT_EQ(initialsKey(c.name), c.key) << c.name;
}

TEST(InitialsKey, FirstAndLastCharacterOfEveryLevelOneLetter) {
    // Level 1 runs by pinyin; each pair is the first and the last character of a letter's
    // range (no level-1 reading begins with I, U or V).
    struct Case {
        const char* first;
        const char* last;
        const char* letter;
    };
    const Case cases[] = {
        {"啊", "澳", "A"}, {"芭", "怖", "B"}, {"擦", "错", "C"}, {"搭", "堕", "D"}, {"蛾", "贰", "E"},
        {"发", "咐", "F"}, {"噶", "过", "G"}, {"哈", "祸", "H"}, {"击", "骏", "J"}, {"喀", "阔", "K"},
        {"垃", "络", "L"}, {"妈", "穆", "M"}, {"拿", "诺", "N"}, {"哦", "沤", "O"}, {"啪", "瀑", "P"},
        {"期", "群", "Q"}, {"然", "弱", "R"}, {"撒", "所", "S"}, {"塌", "唾", "T"}, {"挖", "误", "W"},
        {"昔", "迅", "X"}, {"压", "孕", "Y"}, {"匝", "座", "Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(initialsKey(c.first), c.letter) << c.first;
        EXPECT_EQ(initialsKey(c.last), c.letter) << c.last;
    }
}

TEST(InitialsKey, TypedTextIsTrimmedAndUpperCased) {
    EXPECT_EQ(typedKey(" bj "), "BJ");
    EXPECT_EQ(typedKey("北"), "B");
    EXPECT_EQ(typedKey("cq"), "CQ");
    EXPECT_EQ(typedKey("重庆"), "CQ");
}

TEST(RegionList, SortedByKeyThenNameWithoutDuplicates) {
    RegionList list;
    for (const char* name : {"上海", "北京", "重庆", "北京", "保定", "重庆北碚", "b区", "B区", "安徽", "[北]京", "北"})
        list.add(name);
    // A shorter key comes before its extensions (B before BD); 北京 and [北]京 share the
    // key BJ and follow their names' GBK bytes ("[" is 0x5B, 北 is 0xB1B1); "b区" and
    // "B区" are equal without regard to case, so the second is not added.
    EXPECT_EQ(list.names(), (std::vector<std::string>{"安徽", "北", "保定", "[北]京", "北京", "b区", "重庆", "上海",
                                                      "重庆北碚"}));
    EXPECT_TRUE(list.contains("重庆"));
    EXPECT_FALSE(list.contains("重 庆"));
}

TEST(RegionList, DistinctNamesAreNeverTakenForDuplicates) {
    // 孉 (8C41) and 宎 (8C61) differ only in a trail byte that is an ASCII letter's code;
    // 𠀀 and 𠀁 have no GBK form. Each pair is two names and both are listed.
    for (const auto& [a, b] : {std::pair<std::string, std::string>{"孉市", "宎市"}, {"𠀀市", "𠀁市"}}) {
        RegionList list;
        list.add(a);
        list.add(b);
        list.add(a);
        EXPECT_EQ(list.names().size(), 2u) << a << " " << b;
        EXPECT_TRUE(list.contains(a)) << a;
        EXPECT_TRUE(list.contains(b)) << b;
    }
}

TEST(RegionList, TypedSearchMatchesKeyPrefixes) {
    RegionList list;
    for (const char* name : {"北京", "保定", "重庆", "重庆北碚", "上海", "沈阳", "ab区"}) list.add(name);
    struct Case {
        const char* typed;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"bj", {"北京"}},
        {"b", {"保定", "北京"}},
        {"北", {"保定", "北京"}},
        {"cq", {"重庆"}},
        {"zq", {"重庆北碚"}},
        {" s ", {"上海", "沈阳"}},
        {"ab", {}},  // the key "abQ" keeps lower case; typed text is upper-cased
        {"x", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(list.filter(c.typed), c.names) << c.typed;
}

TEST(RegionList, ProvincesMergeDatabaseAndUserFile) {
    auto db = fixture::open();
    const std::vector<std::string> lines = {
        "// 50009|注释省|x|1|1|1||1|1",
        "",
        "50001| 河北 |保定|4369|1|1||1|1",
        "50002|河北|廊坊|4369|1|1||1|1",
        "50003|河北",
        "50004|安徽",  // two fields are enough for a province
        "50005",       // one field: nothing
        "0|601|安徽省",
        "\"50006|青海\"",  // the quoted field swallows the bar: one field, no province
    };
    auto list = buildProvinceList(*db, lines);
    EXPECT_EQ(list.names(), (std::vector<std::string>{"安徽", "北京", "测\"试省", "重庆", "广东", "河北", "江苏", "上海"}));
}

TEST(RegionList, CitiesHonourTheFirstDeletionLine) {
    auto db = fixture::open();
    const std::vector<std::string> lines = {
        "0|104|105",  // 延庆 loses its only formula, 怀柔 keeps 106
        "0|106",      // a second deletion line has no effect
        "50001|北京|顺义|4369|1|1||1|1",
        "50002| 北京 | 密云 ",
        "50003|北京",  // no city field
        "50004|河北|保定|4369|1|1||1|1",
    };
    auto list = buildCityList(*db, lines, "北京");
    EXPECT_EQ(list.names(), (std::vector<std::string>{"北京", "怀柔", "密云", "顺义"}));
    EXPECT_EQ(buildCityList(*db, {}, "北京").names(), (std::vector<std::string>{"北京", "怀柔", "延庆"}));
    EXPECT_EQ(buildCityList(*db, {}, "重庆").names(), (std::vector<std::string>{"重庆", "重庆北碚"}));
    EXPECT_TRUE(buildCityList(*db, {}, "西藏").empty());  // only hidden rows
}

TEST(RegionList, EmptyDatabaseAndEmptyFileGiveEmptyLists) {
    auto ts = fixture::tables();
    fixture::table(ts, "storm").rows.clear();
    auto db = fixture::open(ts);
    EXPECT_TRUE(buildProvinceList(*db, {}).empty());
    EXPECT_TRUE(buildCityList(*db, {}, "北京").empty());
}
