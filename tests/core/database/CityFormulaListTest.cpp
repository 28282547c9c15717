#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "Fixture.h"
#include "database/CityFormulaList.h"
#include "database/UserFormulaFile.h"

using namespace pluvora::database;

namespace {

FormulaDatabase& shared() {
    static auto db = fixture::open();
    return *db;
}

std::vector<std::string> texts(const CityFormulaList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.entries) out.push_back(e.text);
    return out;
}

std::vector<std::string> ids(const CityFormulaList& list) {
    std::vector<std::string> out;
    for (const auto& f : list.formulas) out.push_back(f.id);
    return out;
}

}  // namespace

TEST(ChineseNumeralTest, PositionsUpTo99) {
    struct Case {
        int k;
        const char* text;
    };
    const Case cases[] = {{1, "一"},    {9, "九"},       {10, "十"},     {11, "十一"},   {19, "十九"},
                          {20, "二十"}, {21, "二十一"},  {23, "二十三"}, {30, "三十"},   {45, "四十五"},
                          {90, "九十"}, {99, "九十九"},  {100, "100"}};
    for (const auto& c : cases) EXPECT_EQ(ChineseNumeral(c.k), c.text) << c.k;
}

TEST(CityFormulaListTest, DatabaseRowsOfACityInPriorOrder) {
    auto list = buildCityFormulaList(shared(), {}, "北京", "北京", false);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"101", "102"}));  // 103 is hidden
    EXPECT_EQ(texts(list), (std::vector<std::string>{"公式一 总公式", "公式二 城区公式"}));
    EXPECT_EQ(list.entries[1].formula, 1);
    EXPECT_EQ(list.notice, "[北京-北京] 共包括2个公式");
    EXPECT_FALSE(list.automatic);
    EXPECT_EQ(list.calc_type, 0);
    EXPECT_TRUE(list.listEnabled);
    EXPECT_TRUE(list.modifyEnabled);
    EXPECT_FALSE(list.showReturnPeriods);
    EXPECT_TRUE(list.calculate());
    EXPECT_EQ(list.formulas[0].A_source, "测试数据甲");
}

TEST(CityFormulaListTest, UserFormulasReplaceAppendAndDelete) {
    const std::vector<std::string> lines = {
        "// 101|北京|北京|4369|9|9||9|9",
        "101|北京|北京|4369|3000|0.5||10|0.8",       // replaces database formula 101, moves to the end
        "50001| 北京 | 北京 |8466|40|0.7||9|0.6",   // new formula of the city (fields trimmed)
        "50002|北京|顺义|4369|1|1||1|1",             // another city
        "50003|北京|北京|4369|1|1||1",               // eight fields: skipped
        "0|102",
        "0|50001",                                   // second deletion line: no effect
    };
    auto list = buildCityFormulaList(shared(), lines, "北京", "北京", false);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"101", "50001"}));
    EXPECT_EQ(texts(list), (std::vector<std::string>{"公式一 自定义", "公式二 自定义"}));
    EXPECT_EQ(list.formulas[0].a1, "3000");
    EXPECT_EQ(list.formulas[0].A_source, "");
    EXPECT_EQ(list.formulas[1].Formula_Type, 8466);
    EXPECT_EQ(list.notice, "[北京-北京] 共包括2个公式");

    auto replacedOnly = buildCityFormulaList(shared(), {"101|北京|北京|4369|3000|0.5||10|0.8"}, "北京", "北京", false);
    EXPECT_EQ(ids(replacedOnly), (std::vector<std::string>{"102", "101"}));

    // The deletion ids are compared as written.
    auto spaced = buildCityFormulaList(shared(), {"0| 102"}, "北京", "北京", false);
    EXPECT_EQ(ids(spaced), (std::vector<std::string>{"101", "102"}));
}

TEST(CityFormulaListTest, TwentyThreeFormulasAreNumberedInChinese) {
    std::vector<std::string> lines;
    for (int i = 0; i < 23; ++i) lines.push_back(std::to_string(50001 + i) + "|北京|顺义|4369|1|1||1|1");
    auto list = buildCityFormulaList(shared(), lines, "北京", "顺义", false);
    ASSERT_EQ(list.entries.size(), 23u);
    EXPECT_EQ(list.entries[9].text, "公式十 自定义");
    EXPECT_EQ(list.entries[10].text, "公式十一 自定义");
    EXPECT_EQ(list.entries[19].text, "公式二十 自定义");
    EXPECT_EQ(list.entries[22].text, "公式二十三 自定义");
    EXPECT_EQ(list.notice, "[北京-顺义] 共包括23个公式");
}

TEST(CityFormulaListTest, AutomaticChoiceAddsTheTemporaryEntryAndLocksTheList) {
    auto list = buildCityFormulaList(shared(), {}, "上海", "上海", false);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"公式一 上海总公式", "公式二 分区公式", "公式三 P相关总公式", "临时"}));
    EXPECT_EQ(list.entries.back().formula, -1);
    EXPECT_EQ(list.formulas.size(), 3u);
    EXPECT_EQ(list.notice, "[上海-上海] 共包括3个公式 [按P-t自动选择]");
    EXPECT_TRUE(list.automatic);
    EXPECT_EQ(list.calc_type, 2);
    EXPECT_EQ(list.autocityid, 1);
    EXPECT_FALSE(list.listEnabled);
    EXPECT_FALSE(list.modifyEnabled);
    EXPECT_TRUE(list.calculate());

    // A deleted autocity row does not count.
    auto huairou = buildCityFormulaList(shared(), {}, "北京", "怀柔", false);
    EXPECT_FALSE(huairou.automatic);
    EXPECT_TRUE(huairou.modifyEnabled);
}

TEST(CityFormulaListTest, MainFormulaFilter) {
    // Only the entries with "总公式" stay, but not those whose n depends on P.
    auto shanghai = buildCityFormulaList(shared(), {}, "上海", "上海", true);
    EXPECT_EQ(texts(shanghai), (std::vector<std::string>{"公式一 上海总公式"}));
    EXPECT_EQ(shanghai.entries[0].formula, 0);
    EXPECT_EQ(shanghai.formulas.size(), 3u);  // the records stay for the choice
    EXPECT_TRUE(shanghai.listEnabled);
    EXPECT_FALSE(shanghai.modifyEnabled);
    EXPECT_FALSE(shanghai.cancelMainOnly);
    EXPECT_TRUE(shanghai.calculate());

    // Without any "总公式" entry, only the P-dependent ones and "临时" go; here nothing is left.
    auto guangzhou = buildCityFormulaList(shared(), {}, "广东", "广州", true);
    EXPECT_TRUE(guangzhou.nothingLeft);
    EXPECT_TRUE(guangzhou.entries.empty());
    EXPECT_EQ(guangzhou.notice, "[广东-广州] 共包括1个公式 [按P-t自动选择]");
    EXPECT_FALSE(guangzhou.calculate());

    // Cities without automatic choice ignore the box.
    auto beijing = buildCityFormulaList(shared(), {}, "北京", "北京", true);
    EXPECT_EQ(texts(beijing), (std::vector<std::string>{"公式一 总公式", "公式二 城区公式"}));
    EXPECT_FALSE(beijing.cancelMainOnly);
}

TEST(CityFormulaListTest, MainFormulaBoxCancelsItselfForCalcTypes1And4) {
    struct Case {
        const char* province;
        const char* city;
        int calcType;
    };
    for (const auto& c : {Case{"河北", "石家庄", 1}, Case{"江苏", "南京", 4}}) {
        auto list = buildCityFormulaList(shared(), {}, c.province, c.city, true);
        EXPECT_TRUE(list.cancelMainOnly) << c.city;
        EXPECT_EQ(list.mainOnlyWarning, std::string(c.province) + "-" + c.city + " 不包含总公式!\n总公式优先选项已取消！");
        EXPECT_EQ(list.calc_type, c.calcType);
        EXPECT_EQ(list.entries.back().text, "临时");  // the list of the unticked box
        EXPECT_FALSE(list.listEnabled);
        EXPECT_TRUE(list.calculate());
    }
}

// A look-up city (calc_type 3) whose formulas each hold for one return period has no total
// formula: the box gives way to the automatic choice instead of offering the P=1 formula
// for every P. A formula that holds for any P (no "P=" piece) stays a total formula.
TEST(CityFormulaListTest, MainFormulaBoxCancelsItselfWhereEveryFormulaHoldsForOneReturnPeriod) {
    struct Case {
        const char* name;
        std::vector<std::vector<const char*>> rows;  // id, title, condition (广州, n without P)
        bool cancelled;
        std::vector<std::string> entries;  // when not cancelled
    };
    const Case cases[] = {
        {"per return period", {{"402", "一年一遇", "P=1"}, {"403", "三年一遇", "P=3|T≤180"}}, true, {}},
        {"one of them without P", {{"402", "一年一遇", "P=1"}, {"403", "短历时", "T≤180"}}, false,
         {"公式二 一年一遇", "公式三 短历时"}},
        {"a range of P is no single period", {{"402", "一至十年", "P≥1|P≤10"}}, false, {"公式二 一至十年"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ts = fixture::tables();
        auto& storm = fixture::table(ts, "storm");
        const auto column = [&](const char* name) {
            for (std::size_t i = 0; i < storm.columns.size(); ++i)
                if (storm.columns[i].name == name) return i;
            throw std::runtime_error(std::string("no column ") + name);
        };
        const auto guangzhou = *std::find_if(storm.rows.begin(), storm.rows.end(),
                                             [&](const auto& row) { return row[column("id")] == "401"; });
        int prior = 1;
        for (const auto& r : c.rows) {
            auto row = guangzhou;
            row[column("id")] = r[0];
            row[column("n")] = "0.6";
            row[column("title")] = r[1];
            row[column("condition")] = r[2];
            row[column("prior")] = std::to_string(++prior);
            storm.rows.push_back(row);
        }
        auto db = fixture::open(ts);
        const auto list = buildCityFormulaList(*db, {}, "广东", "广州", true);
        EXPECT_EQ(list.cancelMainOnly, c.cancelled);
        if (c.cancelled) {
            EXPECT_EQ(list.mainOnlyWarning, "广东-广州 不包含总公式!\n总公式优先选项已取消！");
            EXPECT_EQ(list.entries.back().text, "临时");  // the list of the unticked box
            EXPECT_FALSE(list.listEnabled);
            EXPECT_EQ(list.calc_type, 3);
        } else {
            // 401 (公式一, n in P) is filtered; the entries keep their numbers of the full list.
            EXPECT_EQ(texts(list), c.entries);
            EXPECT_TRUE(list.listEnabled);
        }
        EXPECT_TRUE(list.calculate());
    }
}

TEST(CityFormulaListTest, CalcType4ListsTheReturnPeriods) {
    auto list = buildCityFormulaList(shared(), {}, "江苏", "南京", false);
    EXPECT_TRUE(list.showReturnPeriods);
    EXPECT_EQ(list.returnPeriods, (std::vector<std::string>{"2", "3", "5"}));  // "P=3.0" is written as 3
    EXPECT_EQ(ids(list), (std::vector<std::string>{"502", "501", "503"}));

    // A user formula has no condition: its return period is no number.
    EXPECT_THROW(buildCityFormulaList(shared(), {"50001|江苏|南京|4369|1|1||1|1"}, "江苏", "南京", false),
                 std::runtime_error);
}

// A stored coefficient that the formula engine cannot compute leaves its formula out of
// the list; the notice names the line and the field, once, instead of an error at every
// calculation. Only the fields the formula's shape uses count.
TEST(CityFormulaListTest, UserFormulasWithValuesThatCannotBeComputedAreLeftOutAndNamed) {
    const std::vector<std::string> lines = {
        "// 注释",
        "50001|北京|北京|4369|abc|0.5||10|0.8",
        "50002|北京|北京|4369|3000|0.5||10|0.8",
        "50003|北京|北京|8721|40|unused|0.7|9|0.6",     // style two: c is not used
        "50004|北京|北京|17|@|885*(1+0.5P)|(t+6|||",         // free form: the denominator is open
        "50005|北京|北京|17|@|885*(1+0.5P)|(t+6)^0.6|x|x",   // free form: b and n are not used
        "50006|北京|北京|4369|3000|-0.5||10|0.8",        // 1+-0.5*lgP: a sign after an operator
    };
    const auto list = buildCityFormulaList(shared(), lines, "北京", "北京", false);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"101", "102", "50002", "50003", "50005"}));
    EXPECT_EQ(list.notice,
              "[北京-北京] 共包括5个公式；自定义暴雨强度公式.txt第2行第5栏(a1)\"abc\"不是数值或可计算的表达式，"
              "自定义公式50001未列出；自定义暴雨强度公式.txt第5行第7栏(a1c)\"(t+6\"不是数值或可计算的表达式，"
              "自定义公式50004未列出；自定义暴雨强度公式.txt第7行第6栏(c)\"-0.5\"写入公式后无法计算，自定义公式50006未列出");
    // A city left without formulas says so in the same words.
    const auto alone = buildCityFormulaList(shared(), {"50001|测试省|甲市|4369|2001|0.8||8|0.7x"}, "测试省", "甲市", false);
    EXPECT_TRUE(alone.formulas.empty());
    EXPECT_EQ(alone.notice, "[测试省-甲市] 共包括0个公式；自定义暴雨强度公式.txt第1行第9栏(n)\"0.7x\"不是数值或可计算的表达式，"
                            "自定义公式50001未列出");
}

TEST(CityFormulaListTest, EmptySelectionAndBadUserTypes) {
    EXPECT_TRUE(buildCityFormulaList(shared(), {}, "", "北京", false).empty);
    EXPECT_TRUE(buildCityFormulaList(shared(), {}, "北京", "", false).empty);
    EXPECT_FALSE(buildCityFormulaList(shared(), {}, "北京", "", false).calculate());

    const std::vector<std::string> lines = {"50001|北京|北京|43x9|1|1||1|1", "50002|河北|保定|abc|1|1||1|1"};
    EXPECT_THROW(buildCityFormulaList(shared(), lines, "北京", "北京", false), UserFormulaFileError);
    // A type whose bits make no formula is refused with its line, the others still count.
    const std::vector<std::string> negative = {"// 注释", "50001|北京|北京|4369|1|1||1|1", "50002|北京|北京|-4369|1|1||1|1"};
    try {
        buildCityFormulaList(shared(), negative, "北京", "北京", false);
        ADD_FAILURE() << "type -4369 must be refused";
    } catch (const UserFormulaFileError& e) {
        EXPECT_EQ(std::string(e.what()).find("自定义暴雨强度公式.txt第3行："), 0u) << e.what();
    }
    EXPECT_EQ(buildCityFormulaList(shared(), negative, "河北", "石家庄", false).formulas.size(), 1u);
    auto other = buildCityFormulaList(shared(), lines, "河北", "石家庄", false);  // lines of other cities do not matter
    EXPECT_EQ(other.formulas.size(), 1u);

    auto quoted = buildCityFormulaList(shared(), {}, "测\"试省", "新\"区", false);
    EXPECT_EQ(texts(quoted), (std::vector<std::string>{"公式一 引号公式"}));
}
