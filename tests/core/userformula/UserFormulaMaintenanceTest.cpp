#include <gtest/gtest.h>

#include <unistd.h>

#include "core/database/Fixture.h"
#include "database/CityFormulaList.h"
#include "database/FormulaDatabase.h"
#include "database/RegionLists.h"
#include "database/UserFormulaMaintenance.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"
#include "platform/Encoding.h"
#include "text/Text.h"

using namespace pluvora::database;
using pluvora::platform::TextEncoding;

namespace {

FormulaDatabase& shared() {
    static auto db = fixture::open();
    return *db;
}

const FormulaUnit kUnits[] = {FormulaUnit::Q_Lsha, FormulaUnit::I_MmMin, FormulaUnit::I_MmH};
const FormulaStyle kStyles[] = {FormulaStyle::One, FormulaStyle::Two};
const FormulaLog kLogs[] = {FormulaLog::Lg, FormulaLog::Ln};

FormulaFields fields(std::string province, std::string city, std::string a1 = "2001", std::string c = "0.811",
                     std::string b = "8", std::string n = "0.711") {
    return {std::move(province), std::move(city), std::move(a1), std::move(c), std::move(b), std::move(n)};
}

std::vector<std::string> ids(const CityFormulaList& list) {
    std::vector<std::string> out;
    for (const auto& f : list.formulas) out.push_back(f.id);
    return out;
}

std::string gbk(const std::string& utf8) { return pluvora::platform::utf8ToGbk(utf8); }

}  // namespace

TEST(FormulaDialogRules, TypeIsTheSumOfTheThreeCodes) {
    const int unitCodes[] = {17, 34, 50};
    const int styleCodes[] = {256, 512};
    const int logCodes[] = {4096, 8192};
    for (int u = 0; u < 3; ++u)
        for (int s = 0; s < 2; ++s)
            for (int l = 0; l < 2; ++l) {
                const FormulaChoices c{kUnits[u], kStyles[s], kLogs[l]};
                const int type = unitCodes[u] + styleCodes[s] + logCodes[l];
                EXPECT_EQ(typeCode(c), type);
                // Every type the dialog writes shows its own choices again, whatever was shown before.
                EXPECT_EQ(choicesFromType(type, {FormulaUnit::I_MmH, FormulaStyle::Two, FormulaLog::Ln}), c) << type;
                EXPECT_EQ(choicesFromType(type, {}), c) << type;
            }
    EXPECT_EQ(typeCode({}), 4369);  // the first entries: q, style one, lg
}

TEST(FormulaDialogRules, ChoicesWhoseBitsAreAbsentKeepThePreviousEntry) {
    const FormulaChoices previous{FormulaUnit::I_MmMin, FormulaStyle::Two, FormulaLog::Ln};
    struct Case {
        int type;
        FormulaChoices expected;
    };
    const Case cases[] = {
        {0, previous},
        {0x01, previous},                                                         // q without its unit bits
        {0x02 | 0x10, previous},                                                  // i with the L/s·ha bit
        {0x01 | 0x10, {FormulaUnit::Q_Lsha, FormulaStyle::Two, FormulaLog::Ln}},  // unit only
        {0x02 | 0x30, {FormulaUnit::I_MmH, FormulaStyle::Two, FormulaLog::Ln}},
        {0x100, {FormulaUnit::I_MmMin, FormulaStyle::One, FormulaLog::Ln}},       // style only
        {0x1000, {FormulaUnit::I_MmMin, FormulaStyle::Two, FormulaLog::Lg}},      // logarithm only
        {0x300 | 0x3000, {FormulaUnit::I_MmMin, FormulaStyle::Two, FormulaLog::Lg}},  // both bits: as the text builder reads them
    };
    for (const auto& c : cases) EXPECT_EQ(choicesFromType(c.type, previous), c.expected) << c.type;
}

TEST(FormulaDialogRules, PreviewPerChoice) {
    for (FormulaUnit u : kUnits)
        for (FormulaStyle s : kStyles)
            for (FormulaLog l : kLogs) {
                const FormulaPreview p = formulaPreview({u, s, l});
                const bool q = u == FormulaUnit::Q_Lsha, one = s == FormulaStyle::One;
                const std::string where = std::to_string(typeCode({u, s, l}));
                EXPECT_EQ(p.left, q ? "q=" : "i=") << where;
                EXPECT_EQ(p.bracketLeft, one ? "(1+" : " + ") << where;
                EXPECT_EQ(p.bracketRight, one ? ")" : "") << where;
                EXPECT_EQ(p.logLabel, l == FormulaLog::Lg ? "lgP" : "lnP") << where;
                EXPECT_EQ(p.a1Hint, q ? "167A1" : "A1") << where;
                EXPECT_EQ(p.cHint, q && !one ? "167A1C" : "C") << where;
                EXPECT_EQ(p.a1ToolTip, p.a1Hint) << where;
                EXPECT_EQ(p.cToolTip, p.cHint) << where;
            }
}

TEST(FormulaDialogRules, FieldsAreCheckedInOrder) {
    const FormulaPreview qTwo = formulaPreview({FormulaUnit::Q_Lsha, FormulaStyle::Two, FormulaLog::Lg});
    const FormulaPreview iOne = formulaPreview({FormulaUnit::I_MmH, FormulaStyle::One, FormulaLog::Lg});
    struct Case {
        FormulaFields f;
        const FormulaPreview& hints;
        FormulaField field;
        std::string message;
    };
    const Case cases[] = {
        {fields("", "", "", "", "", ""), qTwo, FormulaField::Province, "出错：[省/直辖市]数值有误，请检查！"},
        {fields(" \t", "x"), qTwo, FormulaField::Province, "出错：[省/直辖市]数值有误，请检查！"},
        {fields("北京", "  "), qTwo, FormulaField::City, "出错：[市/地]数值有误，请检查！"},
        {fields("北京", "顺义", ""), qTwo, FormulaField::A1, "出错：[167A1]数值有误，请检查！"},
        {fields("北京", "顺义", "", ""), iOne, FormulaField::A1, "出错：[A1]数值有误，请检查！"},
        {fields("北京", "顺义", "1", " "), qTwo, FormulaField::C, "出错：[167A1C]数值有误，请检查！"},
        {fields("北京", "顺义", "1", ""), iOne, FormulaField::C, "出错：[C]数值有误，请检查！"},
        {fields("北京", "顺义", "1", "2", ""), qTwo, FormulaField::B, "出错：[b]数值有误，请检查！"},
        {fields("北京", "顺义", "1", "2", "3", ""), qTwo, FormulaField::N, "出错：[n]数值有误，请检查！"},
        // Texts that would not read back as the same field.
        {fields("北|京", "顺义"), qTwo, FormulaField::Province, "出错：[省/直辖市]中不能包含“|”或换行，请检查！"},
        {fields("北京", "顺\n义"), qTwo, FormulaField::City, "出错：[市/地]中不能包含“|”或换行，请检查！"},
        {fields("北京", "顺义", "1\r2"), qTwo, FormulaField::A1, "出错：[167A1]中不能包含“|”或换行，请检查！"},
        {fields("北京", "顺义", "1", "2", "8|"), qTwo, FormulaField::B, "出错：[b]中不能包含“|”或换行，请检查！"},
        {fields("北京", "顺义", "1", "2", "3", " \"0.7"), qTwo, FormulaField::N, "出错：[n]不能以双引号开头，请检查！"},
        // An empty field before a refused one is reported first.
        {fields("北京", "", "1|2"), qTwo, FormulaField::City, "出错：[市/地]数值有误，请检查！"},
    };
    for (const auto& c : cases) {
        auto e = checkFormulaFields(c.f, c.hints);
        ASSERT_TRUE(e) << c.message;
        EXPECT_EQ(e->field, c.field) << c.message;
        EXPECT_EQ(e->message, c.message);
    }
    // Expressions are fine, and so are a quote inside a name and bars and quotes in area and source.
    FormulaFields fine = fields(" 北京 ", "顺\"义", "167*9.58", "0.5", "12.8P^0.231", "0.7");
    fine.area = "\"汉口|汉阳\"";
    fine.source = "a\"b|c";
    EXPECT_FALSE(checkFormulaFields(fine, qTwo));
    // A line break in area or source is refused at its edit.
    for (FormulaField which : {FormulaField::Area, FormulaField::Source}) {
        FormulaFields broken = fine;
        (which == FormulaField::Area ? broken.area : broken.source) = "一\n二";
        const auto e = checkFormulaFields(broken, qTwo);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->field, which);
        EXPECT_EQ(e->message, which == FormulaField::Area ? "出错：[适用范围]中不能包含换行，请检查！" : "出错：[出处]中不能包含换行，请检查！");
    }
}

// A coefficient is a number or an expression in P and t that the formula engine computes;
// anything else is refused at its field, before it is stored.
TEST(FormulaDialogRules, CoefficientsThatCannotBeComputedAreRefusedAtTheirField) {
    const FormulaPreview qOne = formulaPreview({});
    const FormulaPreview iTwo = formulaPreview({FormulaUnit::I_MmMin, FormulaStyle::Two, FormulaLog::Ln});
    const FormulaPreview free = formulaPreview({FormulaUnit::Q_Lsha, FormulaStyle::Free, FormulaLog::Lg});
    struct Case {
        FormulaFields f;
        const FormulaPreview& hints;
        FormulaField field;
        std::string message;
    };
    const Case cases[] = {
        {fields("北京", "顺义", "abc"), qOne, FormulaField::A1, "出错：[167A1]不是数值或可计算的表达式，请检查！"},
        {fields("北京", "顺义", "abc"), iTwo, FormulaField::A1, "出错：[A1]不是数值或可计算的表达式，请检查！"},
        {fields("北京", "顺义", "2001", "0,811"), qOne, FormulaField::C, "出错：[C]不是数值或可计算的表达式，请检查！"},
        {fields("北京", "顺义", "2001", "(0.8"), iTwo, FormulaField::C, "出错：[C]不是数值或可计算的表达式，请检查！"},
        {fields("北京", "顺义", "2001", "0.8", "8)"), qOne, FormulaField::B, "出错：[b]不是数值或可计算的表达式，请检查！"},
        {fields("北京", "顺义", "2001", "0.8", "8", "0.7x"), qOne, FormulaField::N, "出错：[n]不是数值或可计算的表达式，请检查！"},
        {fields("北京", "顺义", "", "885*(1+x)", "(t+6)^0.6", ""), free, FormulaField::C, "出错：[分子]不是数值或可计算的表达式，请检查！"},
        {fields("北京", "顺义", "", "885", ")t+6(", ""), free, FormulaField::B, "出错：[分母]不是数值或可计算的表达式，请检查！"},
        {fields("北京", "顺义", "", "885", "", ""), free, FormulaField::B, "出错：[分母]数值有误，请检查！"},
        // Computable alone, but not once written into the formula: a sign after an operator.
        {fields("北京", "顺义", "2001", "-0.5"), qOne, FormulaField::C, "出错：[C]写入公式后无法计算，请检查！"},
        {fields("北京", "顺义", "2001", "0.5", "8", "-0.7"), iTwo, FormulaField::N, "出错：[n]写入公式后无法计算，请检查！"},
    };
    for (const auto& c : cases) {
        auto e = checkFormulaFields(c.f, c.hints);
        ASSERT_TRUE(e) << c.message;
        EXPECT_EQ(e->field, c.field) << c.message;
        EXPECT_EQ(e->message, c.message);
    }
    // Numbers, signs, expressions in P and t, logarithms and the constants pass; a
    // free-form formula has no A1 and no n.
    EXPECT_FALSE(checkFormulaFields(fields("北京", "顺义", "167*9.58", "0.5", "-2", "0.6+0.01*lgP"), qOne));
    EXPECT_FALSE(checkFormulaFields(fields("北京", "顺义", "1E3", "e", "12.8P^0.231", "0.7"), iTwo));
    EXPECT_FALSE(checkFormulaFields(fields("北京", "顺义", "", "885*(1+1.58*lg(P+0.66))", "(t+6.37)^0.604", ""), free));
    // Refused texts are not stored.
    fixture::TempFolder folder;
    const auto out = storeFormula(folder.path, {}, {fields("北京", "顺义", "abc"), {}, std::nullopt});
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.errorMessage, "[167A1]不是数值或可计算的表达式，请检查！");
    EXPECT_FALSE(std::filesystem::exists(folder.path / kUserFormulaFileName));
}

TEST(FormulaDialogRules, PreparingForAddAndModify) {
    const DialogPreparation add = prepareForAdd();
    EXPECT_EQ(add.title, "添加");
    EXPECT_TRUE(add.regionEditable);
    EXPECT_EQ(add.choices, FormulaChoices{});
    EXPECT_EQ(add.fields.province + add.fields.city + add.fields.a1 + add.fields.c + add.fields.b + add.fields.n, "");

    TFormulaObject styleTwo;
    styleTwo.Formula_Type = 50 + 512 + 8192;
    styleTwo.a1 = "20.1";
    styleTwo.c = "unused";
    styleTwo.a1c = "0.66";
    styleTwo.b = "-2";
    styleTwo.n = "0.7";
    const DialogPreparation m = prepareForModify(styleTwo, "湖北", "武汉", {});
    EXPECT_EQ(m.title, "修改");
    EXPECT_FALSE(m.regionEditable);
    EXPECT_EQ(m.choices, (FormulaChoices{FormulaUnit::I_MmH, FormulaStyle::Two, FormulaLog::Ln}));
    EXPECT_EQ(m.fields.province, "湖北");
    EXPECT_EQ(m.fields.city, "武汉");
    EXPECT_EQ(m.fields.a1, "20.1");
    EXPECT_EQ(m.fields.c, "0.66");  // a1c of a style-two formula
    EXPECT_EQ(m.fields.b, "-2");
    EXPECT_EQ(m.fields.n, "0.7");

    TFormulaObject styleOne = styleTwo;
    styleOne.Formula_Type = 4369;
    EXPECT_EQ(prepareForModify(styleOne, "湖北", "武汉", {}).fields.c, "unused");
}

TEST(FormulaDialogRules, DeleteQuestion) {
    EXPECT_EQ(deleteQuestion("北京", "北京", "公式一 总公式", "q=2001(1+0.811lgP)/(t+8)^0.711 (L/s.ha)"),
              "即将删除\"北京-北京 公式一 总公式\"\r\nq=2001(1+0.811lgP)/(t+8)^0.711 (L/s.ha)\r\n是否确定？");
}

TEST(UserFormulaLineChanges, AddTakesTheFirstFreeIdAndStoresTrimmedFields) {
    std::vector<std::string> lines;
    EXPECT_EQ(addFormulaLine(lines, fields(" 北京 ", " 顺义 ", " 2001 ", " 0.811 ", " 8 ", " 0.711 "), {}), 50001);
    EXPECT_EQ(lines, (std::vector<std::string>{"50001|北京|顺义|4369|2001|0.811||8|0.711"}));

    // Style two puts Edit_c_1 into a1c.
    std::vector<std::string> two = {"50001|a|b|1|1|1||1|1", "// 50002|x", "0|50002", "abc|a|b|1|1|1||1|1",
                                    "50003|a|b|1|1|1||1|1"};
    const FormulaChoices mmh{FormulaUnit::I_MmH, FormulaStyle::Two, FormulaLog::Ln};
    EXPECT_EQ(addFormulaLine(two, fields("湖北", "武汉", "20", "0.6", "9", "0.7"), mmh), 50002);  // the gap
    EXPECT_EQ(two.back(), "50002|湖北|武汉|" + std::to_string(50 + 512 + 8192) + "|20||0.6|9|0.7");
    EXPECT_EQ(addFormulaLine(two, fields("湖北", "武汉"), {}), 50004);
    EXPECT_EQ(two.size(), 7u);
}

TEST(UserFormulaLineChanges, ModifyRemovesEveryLineOfTheIdAndAppends) {
    std::vector<std::string> lines = {
        "// 50001|注释|保留|1|1|1||1|1",
        " 50001 |北京|顺义|4369|1|1||1|1",
        "",
        "0|50001",
        "50002|北京|顺义|4369|2|2||2|2",
        "50001|北京|顺义|4369|3|3||3|3",
        "x50001|北京|顺义|4369|4|4||4|4",
    };
    modifyFormulaLine(lines, 50001, fields("北京", "顺义", "9"), {});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "// 50001|注释|保留|1|1|1||1|1",
                         "",
                         "0|50001",
                         "50002|北京|顺义|4369|2|2||2|2",
                         "x50001|北京|顺义|4369|4|4||4|4",
                         "50001|北京|顺义|4369|9|0.811||8|0.711",
                     }));
}

TEST(UserFormulaLineChanges, DeleteRemovesTheFirstLineAndRecordsDatabaseIds) {
    struct Case {
        std::vector<std::string> before;
        std::string id;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        // A user formula: its line goes, the deletion line stays as it was.
        {{"0|101", "50001|a|b|1|1|1||1|1", "50001|a|b|1|2|2||2|2"}, "50001", {"0|101", "50001|a|b|1|2|2||2|2"}},
        // A database formula without a deletion line.
        {{"// c", "", "50001|a|b|1|1|1||1|1"}, "123", {"// c", "", "50001|a|b|1|1|1||1|1", "0|123"}},
        // The first deletion line gets the id; a second one is left alone.
        {{"0|123", "0|999"}, "456", {"0|123|456", "0|999"}},
        // A modified database formula: its user line goes and its row is hidden.
        {{"0|7", "123|北京|北京|4369|1|1||1|1"}, "123", {"0|7|123"}},
        // 49999 is a database id, 50000 is not.
        {{}, "49999", {"0|49999"}},
        {{"0|1"}, "50000", {"0|1"}},
    };
    for (const auto& c : cases) {
        auto lines = c.before;
        deleteFormulaLines(lines, c.id);
        EXPECT_EQ(lines, c.after) << c.id;
    }
    std::vector<std::string> twice;
    deleteFormulaLines(twice, "123");
    deleteFormulaLines(twice, "456");
    EXPECT_EQ(twice, (std::vector<std::string>{"0|123|456"}));
}

TEST(UserFormulaLineChanges, ModifiedDatabaseFormulaReplacesItsRowInTheCityList) {
    const auto before = buildCityFormulaList(shared(), {}, "北京", "北京", false);
    ASSERT_EQ(ids(before), (std::vector<std::string>{"101", "102"}));

    std::vector<std::string> lines = {"// 用户公式"};
    const TFormulaObject& row = before.formulas[0];
    const auto prep = prepareForModify(row, "北京", "北京", {});
    FormulaFields changed = prep.fields;
    changed.a1 = "2100";
    modifyFormulaLine(lines, std::stoi(row.id), changed, prep.choices);
    // The row's 适用范围 and 出处 (全市, 测试数据甲) come along with the modified coefficients.
    EXPECT_EQ(lines.back(), "101|北京|北京|4369|2100|0.811||8|0.711|全市|测试数据甲");

    const auto after = buildCityFormulaList(shared(), lines, "北京", "北京", false);
    EXPECT_EQ(ids(after), (std::vector<std::string>{"102", "101"}));
    EXPECT_EQ(after.formulas[1].A_title, "自定义");
    EXPECT_EQ(after.formulas[1].a1, "2100");

    // Deleting it then hides the row as well; deleting the other formula empties the city.
    deleteFormulaLines(lines, "101");
    EXPECT_EQ(lines, (std::vector<std::string>{"// 用户公式", "0|101"}));
    EXPECT_EQ(ids(buildCityFormulaList(shared(), lines, "北京", "北京", false)), (std::vector<std::string>{"102"}));
    deleteFormulaLines(lines, "102");
    EXPECT_EQ(lines.back(), "0|101|102");
    const auto cities = buildCityList(shared(), lines, "北京").names();
    EXPECT_EQ(std::count(cities.begin(), cities.end(), "北京"), 0);
    EXPECT_EQ(std::count(cities.begin(), cities.end(), "延庆"), 1);
}

TEST(UserFormulaFileChanges, FirstAddCreatesTheFileWith50001) {
    fixture::TempFolder folder;
    const auto out = storeFormula(folder.path, {}, {fields("河南", "郑州"), {}, std::nullopt});
    ASSERT_TRUE(out.saved) << out.errorMessage;
    EXPECT_EQ(out.id, 50001);
    EXPECT_EQ(folder.read(kUserFormulaFileName), gbk("50001|河南|郑州|4369|2001|0.811||8|0.711\r\n"));
    EXPECT_EQ(out.lines, (std::vector<std::string>{"50001|河南|郑州|4369|2001|0.811||8|0.711"}));
    // The new province and city are listed from the file.
    UserFormulaFile file(folder.path);
    file.load();
    EXPECT_TRUE(buildProvinceList(shared(), file.lines()).contains("河南"));
    EXPECT_TRUE(buildCityList(shared(), file.lines(), "河南").contains("郑州"));
}

TEST(UserFormulaFileChanges, CommentsBlanksAndEncodingSurviveEveryOperation) {
    const std::string head = "// 我的公式\r\n\r\n0|101\r\n";
    for (TextEncoding encoding : {TextEncoding::Gbk, TextEncoding::Utf8Bom}) {
        fixture::TempFolder folder;
        folder.write(kUserFormulaFileName, pluvora::platform::encodeText(head, encoding));
        UserFormulaFile file(folder.path);
        file.load();

        auto added = storeFormula(folder.path, file.lines(), {fields("北京", "顺义"), {}, std::nullopt});
        ASSERT_TRUE(added.saved) << added.errorMessage;
        auto modified = storeFormula(folder.path, added.lines, {fields("北京", "顺义", "2222"), {}, "50001"});
        ASSERT_TRUE(modified.saved) << modified.errorMessage;
        auto deleted = deleteFormula(folder.path, modified.lines, "102");
        ASSERT_TRUE(deleted.saved) << deleted.errorMessage;

        const std::string expected = "// 我的公式\r\n\r\n0|101|102\r\n50001|北京|顺义|4369|2222|0.811||8|0.711\r\n";
        EXPECT_EQ(folder.read(kUserFormulaFileName), pluvora::platform::encodeText(expected, encoding));
    }
}

TEST(UserFormulaFileChanges, MillimetresPerHourRoundTrip) {
    fixture::TempFolder folder;
    const FormulaChoices mmh{FormulaUnit::I_MmH, FormulaStyle::One, FormulaLog::Lg};
    auto stored = storeFormula(folder.path, {}, {fields("四川", "成都", "44.6", "0.8", "12", "0.75"), mmh, std::nullopt});
    ASSERT_TRUE(stored.saved);
    const auto line = parseFormulaLine(stored.lines.back());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->type, std::to_string(50 + 256 + 4096));
    TFormulaObject record = toFormulaObject(*line);
    EXPECT_EQ(BuildFormulaText(record).right, "(mm/h)");

    // Opening modify on it and confirming without changes stores the same line again.
    const auto prep = prepareForModify(record, line->province, line->city, {});
    EXPECT_EQ(prep.choices, mmh);
    auto again = storeFormula(folder.path, stored.lines, {prep.fields, prep.choices, record.id});
    ASSERT_TRUE(again.saved);
    EXPECT_EQ(again.lines, stored.lines);
}

TEST(UserFormulaFileChanges, NothingIsWrittenWhenTheFileCannotTakeTheChange) {
    fixture::TempFolder folder;
    const std::string before = gbk("// 保留\r\n50001|北京|顺义|4369|1|1||1|1\r\n");
    folder.write(kUserFormulaFileName, before);
    UserFormulaFile file(folder.path);
    file.load();
    const auto lines = file.lines();

    // A character without GBK form cannot go into a GBK file.
    auto noGbk = storeFormula(folder.path, lines, {fields("북京", "顺义"), {}, std::nullopt});
    EXPECT_FALSE(noGbk.saved);
    EXPECT_NE(noGbk.errorMessage.find(kUserFormulaFileName), std::string::npos) << noGbk.errorMessage;
    EXPECT_EQ(noGbk.lines, lines);
    // A refused field, and a modify of an id that is no number.
    auto bar = storeFormula(folder.path, lines, {fields("北京", "顺|义"), {}, std::nullopt});
    EXPECT_FALSE(bar.saved);
    EXPECT_EQ(bar.errorMessage, "[市/地]中不能包含“|”或换行，请检查！");
    auto badId = storeFormula(folder.path, lines, {fields("北京", "顺义"), {}, "abc"});
    EXPECT_FALSE(badId.saved);
    EXPECT_EQ(badId.lines, lines);
    EXPECT_EQ(folder.read(kUserFormulaFileName), before);

    // An unreadable file is never overwritten.
    const std::string broken = "50001|\x81";
    folder.write(kUserFormulaFileName, broken);
    auto del = deleteFormula(folder.path, lines, "101");
    EXPECT_FALSE(del.saved);
    EXPECT_EQ(del.lines, lines);
    EXPECT_EQ(folder.read(kUserFormulaFileName), broken);
}

TEST(UserFormulaFileChanges, ReadOnlyProgramFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the super-user";
    fixture::TempFolder folder;
    const std::string before = gbk("50001|北京|顺义|4369|1|1||1|1\r\n");
    folder.write(kUserFormulaFileName, before);
    std::filesystem::permissions(folder.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The file of a read-only program folder moves to the per-user data folder: here one
    // inside the read-only folder, so that the write fails too.
    ::setenv("XDG_DATA_HOME", (folder.path / "data").c_str(), 1);
    auto out = storeFormula(folder.path, {"50001|北京|顺义|4369|1|1||1|1"}, {fields("北京", "延庆"), {}, std::nullopt});
    ::unsetenv("XDG_DATA_HOME");
    std::filesystem::permissions(folder.path, std::filesystem::perms::owner_all);
    EXPECT_FALSE(out.saved);
    EXPECT_NE(out.errorMessage.find("无法写入"), std::string::npos) << out.errorMessage;
    EXPECT_EQ(folder.read(kUserFormulaFileName), before);
}

namespace {

// The value of a formula record at P and t, through its calculation text.
double evaluate(TFormulaObject f, double P, double t) {
    BuildFormulaText(f);
    WritePAndT(f, P, t);
    return TFormula().Calc(f.A_计算公式);
}

const TFormulaObject* formulaWithId(const CityFormulaList& list, const std::string& id) {
    for (const auto& f : list.formulas)
        if (f.id == id) return &f;
    return nullptr;
}

}  // namespace

// 武汉 公式二 (id 21003) is written free-form: q = 885(1+1.58·lg(P+0.66)) / (t+6.37)^0.604
// (《武汉市排水防涝系统规划设计标准》, 2013). Opening modify on it and confirming without
// changes must store a line that reads back to the same formula. Values by hand:
//   P 0.5, t 5:   885·(1+1.58·lg 1.16)/11.37^0.604  = 224.5866
//   P 2,   t 10:  885·(1+1.58·lg 2.66)/16.37^0.604  = 273.3478
//   P 10,  t 120: 885·(1+1.58·lg 10.66)/126.37^0.604 = 124.8793
//   P 5,   t 30:  885·(1+1.58·lg 5.66)/36.37^0.604  = 221.1003
TEST(UserFormulaFileChanges, FreeFormFormulaModifiedWithoutChangesStaysTheSameFormula) {
    FormulaDatabase db;
    ASSERT_EQ(db.open().status, OpenStatus::Ok);
    const auto before = buildCityFormulaList(db, {}, "湖北", "武汉", false);
    const TFormulaObject* shipped = formulaWithId(before, "21003");
    ASSERT_NE(shipped, nullptr);
    ASSERT_EQ(pluvora::text::TrimView(shipped->a1), "@");

    const auto prep = prepareForModify(*shipped, "湖北", "武汉", {});
    EXPECT_EQ(prep.choices.style, FormulaStyle::Free);
    // The dialog holds what the formula has: numerator and denominator, nothing else.
    EXPECT_EQ(prep.fields.c, shipped->c);
    EXPECT_EQ(prep.fields.b, shipped->a1c);
    EXPECT_EQ(prep.fields.a1 + prep.fields.n, "");
    EXPECT_FALSE(checkFormulaFields(prep.fields, formulaPreview(prep.choices)));

    fixture::TempFolder folder;
    const auto stored = storeFormula(folder.path, {}, {prep.fields, prep.choices, shipped->id});
    ASSERT_TRUE(stored.saved) << stored.errorMessage;
    const auto line = parseFormulaLine(stored.lines.back());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->a1, "@");
    EXPECT_EQ(line->type, "17");  // q in L/s·ha, as the shipped row

    const auto after = buildCityFormulaList(db, stored.lines, "湖北", "武汉", false);
    const TFormulaObject* mine = formulaWithId(after, "21003");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->A_title, "自定义");
    // Its 出处 and 适用范围 go with it.
    EXPECT_FALSE(shipped->A_source.empty());
    EXPECT_EQ(mine->A_source, shipped->A_source);
    EXPECT_EQ(mine->A_Area, shipped->A_Area);
    const struct {
        double P, t, q;
    } points[] = {{0.5, 5, 224.5866}, {2, 10, 273.3478}, {10, 120, 124.8793}, {5, 30, 221.1003}};
    for (const auto& p : points) {
        EXPECT_NEAR(evaluate(*mine, p.P, p.t), p.q, 5e-4) << p.P << " " << p.t;
        EXPECT_NEAR(evaluate(*shipped, p.P, p.t), p.q, 5e-4) << p.P << " " << p.t;
    }
}
