#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/PipeCatalogue.h"
#include "core/database/Fixture.h"
#include "platform/Encoding.h"
#include "platform/IniFile.h"
#include "tools/PipeInfoEdit.h"

using namespace pluvora::tools;
using pluvora::calc::kCustomPipeFileName;
using pluvora::calc::PipeCatalogue;

namespace {

pluvora::database::FormulaDatabase& shared() {
    static auto db = fixture::open();
    return *db;
}

std::vector<PipeInfoRow> rows(std::initializer_list<const char*> diameters) {
    std::vector<PipeInfoRow> out;
    for (const char* d : diameters) out.push_back({d, std::string(d) + "i"});
    return out;
}

PipeInfoForm form(std::vector<PipeInfoRow> r, std::string crudeRadio = "0.009") {
    PipeInfoForm f;
    f.prefix = "De";
    f.crudeRadio = std::move(crudeRadio);
    f.pipeType = "塑料管";
    f.rows = std::move(r);
    return f;
}

}  // namespace

TEST(PipeInfoEditTest, PipeTypeItemOrFirst) {
    EXPECT_EQ(pipeTypeIndex("塑料管"), 0);
    EXPECT_EQ(pipeTypeIndex("铸铁管"), 1);
    EXPECT_EQ(pipeTypeIndex("钢管"), 2);
    EXPECT_EQ(pipeTypeIndex(""), 0);
    EXPECT_EQ(pipeTypeIndex("钢管 "), 0);
    EXPECT_EQ(pipeTypeIndex("PVC"), 0);
}

TEST(PipeInfoEditTest, FormFromStoredTextsPairsTheLists) {
    pluvora::calc::MaterialTexts t;
    t.diamter = "50|75|110.0";
    t.innerDiamter = "46|70.4";  // shorter
    t.prefix = "dn";
    t.crudeRadio = "0.009";
    t.pipeType = "塑料管";
    const PipeInfoForm f = pipeInfoFromTexts(t);
    EXPECT_EQ(f.rows, (std::vector<PipeInfoRow>{{"50", "46"}, {"75", "70.4"}, {"110.0", ""}}));
    EXPECT_EQ(f.prefix, "dn");
    EXPECT_EQ(f.crudeRadio, "0.009");
    EXPECT_EQ(f.pipeType, "塑料管");
}

TEST(PipeInfoEditTest, RowButtons) {
    struct Case {
        const char* what;
        bool (*op)(std::vector<PipeInfoRow>&, int&);
        int current;
        bool done;
        std::vector<const char*> after;
        int currentAfter;
    };
    const Case cases[] = {
        {"up from the second", moveRowUp, 1, true, {"2", "1", "3"}, 0},
        {"up on the first", moveRowUp, 0, false, {"1", "2", "3"}, 0},
        {"up from the last", moveRowUp, 2, true, {"1", "3", "2"}, 1},
        {"down on the last", moveRowDown, 2, false, {"1", "2", "3"}, 2},
        {"down from the first", moveRowDown, 0, true, {"2", "1", "3"}, 1},
        {"down without a row", moveRowDown, -1, false, {"1", "2", "3"}, -1},
        {"delete the middle", deleteRow, 1, true, {"1", "3"}, 1},
        {"delete the last", deleteRow, 2, true, {"1", "2"}, 1},
        {"delete without a row", deleteRow, 3, false, {"1", "2", "3"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = rows({"1", "2", "3"});
        int current = c.current;
        EXPECT_EQ(c.op(r, current), c.done);
        std::vector<std::string> got;
        for (const auto& row : r) got.push_back(row.diameter);
        EXPECT_EQ(got, std::vector<std::string>(c.after.begin(), c.after.end()));
        for (const auto& row : r) EXPECT_EQ(row.inner, row.diameter + "i");  // rows move whole
        EXPECT_EQ(current, c.currentAfter);
    }
    auto one = rows({"1"});
    int current = 0;
    EXPECT_TRUE(deleteRow(one, current));
    EXPECT_TRUE(one.empty());
    EXPECT_EQ(current, -1);
    addRow(one, current);
    addRow(one, current);
    EXPECT_EQ(one, (std::vector<PipeInfoRow>{{}, {}}));
    EXPECT_EQ(current, 1);
}

TEST(PipeInfoEditTest, DeleteQuestionShowsBothCells) {
    EXPECT_EQ(deleteQuestion({"110", "103.6"}), "确定删除[直径-110 计算内径-103.6]吗？");
    EXPECT_EQ(deleteQuestion({"", ""}), "确定删除[直径- 计算内径-]吗？");
}

TEST(PipeInfoEditTest, UnusableEntriesNameTheFirstRowTheSearchesStopAt) {
    struct Case {
        std::vector<PipeInfoRow> rows;
        std::string crudeRadio;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {{{"50", "46"}, {"75", "70.4"}}, "0.009", {}},
        {{{"50", "46"}, {"75", "70.4"}, {"", ""}}, "0.009", {"第3行的管径\"\"不是大于0的数值：计算只会用到它前面的2个管径。"}},
        {{{"50", "46"}, {"75", ""}, {"x", "1"}}, "0.009", {"第2行的计算内径\"\"不是大于0的数值：计算只会用到它前面的1个管径。"}},
        {{{"dn50", "46"}}, "0.009", {"第1行的管径\"dn50\"不是大于0的数值：这种管材将无法计算。"}},
        {{{"50", "46"}, {"0", "0"}, {"75", "70"}}, "0.009", {"第2行的管径\"0\"不是大于0的数值：这一行在计算中无法使用。"}},
        {{{"50", "-46"}}, "0.009", {"第1行的计算内径\"-46\"不是大于0的数值：这一行在计算中无法使用。"}},
        {{{"0.001", "0.001"}}, "0.001", {}},  // just above 0
        {{}, "0.009", {"没有管径：这种管材将无法计算。"}},
        {{{"50", "46"}}, "", {"粗糙系数n\"\"不是大于0的数值：这种管材将无法计算。"}},
        {{{"50", "46"}}, "0", {"粗糙系数n\"0\"不是大于0的数值：这种管材将无法计算。"}},
        {{{"x", ""}}, "", {"第1行的管径\"x\"不是大于0的数值：这种管材将无法计算。",
                          "粗糙系数n\"\"不是大于0的数值：这种管材将无法计算。"}},
    };
    for (const Case& c : cases) {
        const auto found = unusableEntries(form(c.rows, c.crudeRadio));
        EXPECT_EQ(found, c.findings);
    }
    EXPECT_EQ(unusableEntriesQuestion({"a", "b"}), "a\nb\n仍然保存吗？");
}

TEST(PipeInfoEditTest, SavedMaterialIsReadBackByTheCatalogue) {
    fixture::TempFolder folder;
    const auto file = folder.path / kCustomPipeFileName;
    ASSERT_FALSE(std::filesystem::exists(file));
    PipeInfoForm f = form({{"50", "46"}, {"75", "70.4"}, {"110.0", "103.6"}});
    savePipeInfo(file, "甲管", f);
    ASSERT_TRUE(std::filesystem::exists(file));  // created
    const std::string bytes = folder.read(kCustomPipeFileName);
    EXPECT_NE(bytes.find(pluvora::platform::utf8ToGbk("[甲管]\r\nDiamter=50|75|110.0\r\n")), std::string::npos);

    PipeCatalogue catalogue(shared(), folder.path);
    const auto t = catalogue.readMaterialTexts("甲管");
    EXPECT_TRUE(t.custom);
    EXPECT_EQ(t.diamter, "50|75|110.0");
    EXPECT_EQ(t.innerDiamter, "46|70.4|103.6");
    EXPECT_EQ(t.prefix, "De");
    EXPECT_EQ(t.crudeRadio, "0.009");
    EXPECT_EQ(t.pipeType, "塑料管");
    EXPECT_EQ(pipeInfoFromTexts(t).rows, f.rows);

    // An added empty last row: the list ends with "|" and the searches use the rows before it.
    f.rows.push_back({});
    savePipeInfo(file, "甲管", f);
    EXPECT_EQ(catalogue.readMaterialTexts("甲管").diamter, "50|75|110.0|");
    EXPECT_EQ(catalogue.ReadMaterialRecord("甲管").nominalDiameters.size(), 3u);

    // Every row deleted: empty lists.
    f.rows.clear();
    savePipeInfo(file, "甲管", f);
    EXPECT_EQ(catalogue.readMaterialTexts("甲管").diamter, "");
    EXPECT_TRUE(catalogue.ReadMaterialRecord("甲管").nominalDiameters.empty());
}

TEST(PipeInfoEditTest, SavingADatabaseMaterialMakesItsOverride) {
    fixture::TempFolder folder;
    PipeCatalogue catalogue(shared(), folder.path);
    const auto fromDb = catalogue.readMaterialTexts("塑料管");
    ASSERT_FALSE(fromDb.custom);
    ASSERT_TRUE(fromDb.found);
    savePipeInfo(catalogue.customFilePath(), "塑料管", pipeInfoFromTexts(fromDb));
    const auto saved = catalogue.readMaterialTexts("塑料管");
    EXPECT_TRUE(saved.custom);
    EXPECT_EQ(saved.diamter, fromDb.diamter);
    EXPECT_EQ(saved.innerDiamter, fromDb.innerDiamter);
    EXPECT_EQ(saved.prefix, fromDb.prefix);
    EXPECT_EQ(saved.crudeRadio, fromDb.crudeRadio);
    EXPECT_EQ(saved.pipeType, fromDb.pipeType);
}

TEST(PipeInfoEditTest, SavingReplacesKeysInPlaceAndKeepsTheRest) {
    fixture::TempFolder folder;
    const std::string before =
        "; my pipes\r\n[乙管]\r\nDiamter=1\r\nNote=keep\r\nPipeType=钢管\r\n\r\n[other]\r\nx=1\r\n";
    folder.write(kCustomPipeFileName, pluvora::platform::utf8ToGbk(before));
    savePipeInfo(folder.path / kCustomPipeFileName, "乙管", form({{"200", "190"}}));
    const std::string after = pluvora::platform::gbkToUtf8(folder.read(kCustomPipeFileName));
    EXPECT_EQ(after,
              "; my pipes\r\n[乙管]\r\nDiamter=200\r\nNote=keep\r\nPipeType=塑料管\r\nInnerDiamter=190\r\n"
              "Prefix=De\r\nCrudeRadio=0.009\r\n\r\n[other]\r\nx=1\r\n");
}

TEST(PipeInfoEditTest, AFailingWriteThrows) {
    fixture::TempFolder folder;
    // A program folder that is gone: the file cannot be written, whoever runs the test.
    const auto file = folder.path / "gone" / kCustomPipeFileName;
    EXPECT_THROW(savePipeInfo(file, "a", form({{"2", "2"}})), pluvora::platform::IniFileError);
    EXPECT_FALSE(std::filesystem::exists(file));
}
