#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "Fixture.h"
#include "calc/PipeCatalogue.h"
#include "platform/Encoding.h"

using namespace pluvora::calc;

namespace {

pluvora::database::FormulaDatabase& shared() {
    static auto db = fixture::open();
    return *db;
}

// A custom pipe file as the editor writes it (GBK, CR LF).
void writeCustom(const fixture::TempFolder& folder, const std::string& utf8) {
    folder.write(kCustomPipeFileName, pluvora::platform::utf8ToGbk(utf8));
}

const std::vector<std::string> kDatabaseNames = {"塑料管", "钢管", "混凝土管", "HDPE管", "铸铁管", "钢管"};

}  // namespace

TEST(PipeCatalogueTest, MaterialListDatabaseThenCustomSectionsLastToFirst) {
    fixture::TempFolder folder;
    PipeCatalogue catalogue(shared(), folder.path);
    auto plain = catalogue.LoadPipeMaterials();
    EXPECT_EQ(plain.names, kDatabaseNames);  // stored order; a repeated database name stays
    EXPECT_TRUE(plain.customFileError.empty());

    writeCustom(folder,
                "[甲管]\r\nDiamter=100\r\n"
                "[乙管]\r\nDiamter=100\r\n"
                "[塑料管]\r\nDiamter=50|63\r\n"     // overrides a database material: no new entry
                "[hdpe管]\r\nDiamter=50\r\n"        // differs only in letter case: no new entry
                "[甲管]\r\nDiamter=1\r\n");         // a repeated section is listed once
    auto merged = catalogue.LoadPipeMaterials();
    auto expected = kDatabaseNames;
    expected.insert(expected.end(), {"乙管", "甲管"});
    EXPECT_EQ(merged.names, expected);
}

TEST(PipeCatalogueTest, CustomSectionOfTheExactNameWins) {
    fixture::TempFolder folder;
    writeCustom(folder,
                "[塑料管]\r\nDiamter=50|63|75\r\nInnerDiamter=46|58.2|69.8\r\nPrefix=De\r\nCrudeRadio=0.0095\r\n"
                "PipeType=塑料管\r\n"
                "[hdpe管]\r\nDiamter=1\r\nInnerDiamter=1\r\nPrefix=x\r\nCrudeRadio=1\r\nPipeType=钢管\r\n");
    PipeCatalogue catalogue(shared(), folder.path);

    auto custom = catalogue.ReadMaterialRecord("塑料管");
    EXPECT_EQ(custom.name, "塑料管");
    EXPECT_EQ(custom.nominalDiameters, (std::vector<double>{50, 63, 75}));
    EXPECT_EQ(custom.innerDiameters, (std::vector<double>{46, 58.2, 69.8}));
    EXPECT_EQ(custom.prefix, "De");
    EXPECT_DOUBLE_EQ(custom.roughness, 0.0095);
    EXPECT_EQ(custom.pipeType, "塑料管");
    EXPECT_TRUE(catalogue.readMaterialTexts("塑料管").custom);

    auto database = catalogue.ReadMaterialRecord("HDPE管");  // case-sensitive: not the hdpe管 section
    EXPECT_EQ(database.nominalDiameters, (std::vector<double>{110, 200}));
    EXPECT_EQ(database.innerDiameters, (std::vector<double>{100, 190}));
    EXPECT_EQ(database.prefix, "dn");
    EXPECT_DOUBLE_EQ(database.roughness, 0.01);
    EXPECT_EQ(database.pipeType, "塑料管");
    EXPECT_EQ(catalogue.ReadMaterialRecord("hdpe管").pipeType, "钢管");

    auto steel = catalogue.readMaterialTexts("钢管");
    EXPECT_FALSE(steel.custom);
    EXPECT_EQ(steel.diamter, "100|150");
    EXPECT_EQ(steel.crudeRadio, "0.012");

    auto none = catalogue.ReadMaterialRecord("铜管");
    EXPECT_TRUE(none.nominalDiameters.empty());
    EXPECT_TRUE(none.innerDiameters.empty());
    EXPECT_EQ(none.prefix, "");
    EXPECT_EQ(none.pipeType, "");
    EXPECT_EQ(none.roughness, 0);
    EXPECT_FALSE(catalogue.readMaterialTexts("铜管").found);
}

// Manning's n for the grade line and the model: the fixture's stored roughness (HDPE管 0.01,
// 钢管 0.012), a custom section's CrudeRadio, none for a material in neither source or with a
// roughness of 0; read through the function's own copy after the catalogue is gone.
TEST(PipeCatalogueTest, ManningRoughnessOfAMaterial) {
    fixture::TempFolder folder;
    writeCustom(folder, "[甲管]\r\nDiamter=100\r\nInnerDiamter=96\r\nCrudeRadio=0.0095\r\n"
                        "[乙管]\r\nDiamter=100\r\nInnerDiamter=96\r\nCrudeRadio=0\r\n");
    std::function<std::optional<double>(const std::string&)> n;
    {
        PipeCatalogue catalogue(shared(), folder.path);
        n = manningRoughness(catalogue);
    }
    EXPECT_EQ(n("HDPE管"), std::optional(0.01));
    EXPECT_EQ(n("钢管"), std::optional(0.012));
    EXPECT_EQ(n("甲管"), std::optional(0.0095));
    EXPECT_EQ(n("乙管"), std::nullopt);
    EXPECT_EQ(n("铜管"), std::nullopt);
}

TEST(PipeCatalogueTest, IncompleteOrBadCustomSections) {
    fixture::TempFolder folder;
    writeCustom(folder,
                "[缺糙率]\r\nDiamter=100|200\r\nInnerDiamter=98|197\r\nPrefix=dn\r\nPipeType=塑料管\r\n"
                "[糙率非数]\r\nDiamter=100\r\nInnerDiamter=98\r\nCrudeRadio=abc\r\n"
                "[空]\r\n"
                "[引号]\r\nDiamter=\"\"\r\nInnerDiamter=\"\"\r\n"
                "[非数]\r\nDiamter=100|2OO\r\nInnerDiamter=98|197\r\n"
                "[带引号]\r\nDiamter=\"1 0\"|200\r\nInnerDiamter=98|197\r\n"
                "[个数不同]\r\nDiamter=100|200\r\nInnerDiamter=98\r\n"
                "[内径多]\r\nDiamter=100\r\nInnerDiamter=98|97\r\n");
    PipeCatalogue catalogue(shared(), folder.path);

    auto noRoughness = catalogue.ReadMaterialRecord("缺糙率");
    EXPECT_EQ(noRoughness.roughness, 0);
    EXPECT_EQ(noRoughness.nominalDiameters, (std::vector<double>{100, 200}));
    EXPECT_EQ(catalogue.ReadMaterialRecord("糙率非数").roughness, 0);

    auto empty = catalogue.ReadMaterialRecord("空");  // missing keys read as empty text
    EXPECT_TRUE(empty.nominalDiameters.empty());
    EXPECT_EQ(empty.prefix, "");
    EXPECT_TRUE(catalogue.ReadMaterialRecord("引号").nominalDiameters.empty());

    // A search converts the entries in list order and fails when it reaches one that is no
    // number or has no inner diameter; the record therefore holds the entries before it.
    struct Case {
        const char* name;
        std::vector<double> nominal, inner;
    } cases[] = {
        {"非数", {100}, {98}},      // 100|2OO: the letter O
        {"带引号", {}, {}},         // "1 0"|200: quotes are not removed, so the first is no number
        {"个数不同", {100}, {98}},  // inner list shorter: 200 has no inner diameter
        {"内径多", {100}, {98}},    // a surplus inner diameter is never reached
    };
    for (const auto& c : cases) {
        auto r = catalogue.ReadMaterialRecord(c.name);
        EXPECT_EQ(r.nominalDiameters, c.nominal) << c.name;
        EXPECT_EQ(r.innerDiameters, c.inner) << c.name;
    }
}

TEST(PipeCatalogueTest, EntriesNoSearchCanUseAreFound) {
    // Every diameter entry and the roughness must be a finite decimal number above 0.
    struct Case {
        const char* diamter;
        const char* inner;
        const char* crudeRadio;  // nullptr: the key is missing
        const char* key;         // nullptr: no fault
        std::size_t position;
        const char* entry;
        bool missing;
    };
    const Case cases[] = {
        {"110|160", "103.6|152", "0.009", nullptr, 0, "", false},
        {"0.001", "0.001", "0.001", nullptr, 0, "", false},            // the smallest in use: above 0
        {"110", "103.6|nan", "0.009", nullptr, 0, "", false},          // a surplus inner diameter is not used
        {"nan|inf", "103.6|152", "0.009", "Diamter", 1, "nan", false},
        {"110|inf", "103.6|152", "0.009", "Diamter", 2, "inf", false},
        {"110|0", "103.6|152", "0.009", "Diamter", 2, "0", false},
        {"110|-160", "103.6|152", "0.009", "Diamter", 2, "-160", false},
        {"110|1e999", "103.6|152", "0.009", "Diamter", 2, "1e999", false},  // beyond a double
        {"110|", "103.6|152", "0.009", "Diamter", 2, "", false},
        {"110|160", "103.6|NaN", "0.009", "InnerDiamter", 2, "NaN", false},
        {"110|160", "0|152", "0.009", "InnerDiamter", 1, "0", false},
        {"110|160", "103.6", "0.009", "InnerDiamter", 2, "", true},
        {"110|160", "103.6|152", "nan", "CrudeRadio", 0, "nan", false},
        {"110|160", "103.6|152", "0", "CrudeRadio", 0, "0", false},
        {"110|160", "103.6|152", "-0.009", "CrudeRadio", 0, "-0.009", false},
        {"110|160", "103.6|152", "inf", "CrudeRadio", 0, "inf", false},
        {"110|160", "103.6|152", nullptr, "CrudeRadio", 0, "", true},
        {"110|nan", "0|152", "0", "Diamter", 2, "nan", false},      // Diamter first, then the inner list,
        {"110|160", "0|152", "0", "InnerDiamter", 1, "0", false},  // then the roughness
    };
    for (const auto& c : cases) {
        MaterialTexts t;
        t.diamter = c.diamter;
        t.innerDiamter = c.inner;
        t.crudeRadio = c.crudeRadio ? c.crudeRadio : "";
        const auto where = testing::Message() << c.diamter << " / " << c.inner << " / " << (c.crudeRadio ? c.crudeRadio : "-");
        auto fault = findMaterialFault(t);
        ASSERT_EQ(fault.has_value(), c.key != nullptr) << where;
        if (!fault) continue;
        EXPECT_EQ(fault->key, c.key) << where;
        EXPECT_EQ(fault->position, c.position) << where;
        EXPECT_EQ(fault->entry, c.entry) << where;
        EXPECT_EQ(fault->missing, c.missing) << where;
    }
}

TEST(PipeCatalogueTest, FaultsAreWordedByMaterialKeyAndPosition) {
    struct Case {
        MaterialFault fault;
        const char* text;
    };
    const Case cases[] = {
        {{"Diamter", 3, "nan", false}, "管材[甲管]的Diamter第3项\"nan\"不是大于0的数值"},
        {{"InnerDiamter", 1, "0", false}, "管材[甲管]的InnerDiamter第1项\"0\"不是大于0的数值"},
        {{"InnerDiamter", 2, "", true}, "管材[甲管]缺少InnerDiamter第2项（公称直径与计算内径个数不一致）"},
        {{"CrudeRadio", 0, "-0.01", false}, "管材[甲管]的粗糙系数CrudeRadio\"-0.01\"不是大于0的数值"},
        {{"CrudeRadio", 0, "", true}, "管材[甲管]缺少粗糙系数CrudeRadio"},
    };
    for (const auto& c : cases) EXPECT_EQ(describeMaterialFault("甲管", c.fault), c.text);
    // A long entry is quoted at a readable length.
    const std::string longEntry(100, '9');
    EXPECT_EQ(describeMaterialFault("甲管", {"Diamter", 1, "x" + longEntry, false}),
              "管材[甲管]的Diamter第1项\"x" + longEntry.substr(0, 39) + "…\"不是大于0的数值");
}

TEST(PipeCatalogueTest, TheMaterialListNamesTheFirstFaultyCustomSection) {
    fixture::TempFolder folder;
    writeCustom(folder,
                "[好管]\r\nDiamter=110|160\r\nInnerDiamter=103.6|152\r\nCrudeRadio=0.009\r\n"
                "[坏管一]\r\nDiamter=110|nan\r\nInnerDiamter=103.6|152\r\nCrudeRadio=0.009\r\n"
                "[坏管二]\r\nDiamter=110\r\nInnerDiamter=103.6\r\nCrudeRadio=0\r\n");
    PipeCatalogue catalogue(shared(), folder.path);
    auto list = catalogue.LoadPipeMaterials();
    EXPECT_EQ(list.customFileError, "自定义管道.ini中管材[坏管一]的Diamter第2项\"nan\"不是大于0的数值，请检查！");
    // Still listed, so that the pipe parameter editor can mend them.
    auto expected = kDatabaseNames;
    expected.insert(expected.end(), {"坏管二", "坏管一", "好管"});
    EXPECT_EQ(list.names, expected);
    // The searches use the usable entries before the bad one.
    EXPECT_EQ(catalogue.ReadMaterialRecord("坏管一").nominalDiameters, (std::vector<double>{110}));

    writeCustom(folder, "[好管]\r\nDiamter=110\r\nInnerDiamter=103.6\r\nCrudeRadio=0.009\r\n");
    EXPECT_EQ(catalogue.LoadPipeMaterials().customFileError, "");
}

TEST(PipeCatalogueTest, UnreadableCustomFileIsReportedAndKeptAsIs) {
    fixture::TempFolder folder;
    const std::string bytes = "[\xFF]\r\nDiamter=1\r\n";  // not GBK
    folder.write(kCustomPipeFileName, bytes);
    PipeCatalogue catalogue(shared(), folder.path);
    auto list = catalogue.LoadPipeMaterials();
    EXPECT_EQ(list.names, kDatabaseNames);
    EXPECT_FALSE(list.customFileError.empty());
    EXPECT_THROW(catalogue.ReadMaterialRecord("塑料管"), std::runtime_error);
    EXPECT_EQ(folder.read(kCustomPipeFileName), bytes);
}

TEST(PipeCatalogueTest, RiserByTheDatabasePipeTypeOfTheMaterial) {
    fixture::TempFolder folder;
    writeCustom(folder, "[自制管]\r\nPipeType=塑料管\r\n[钢管]\r\nPipeType=塑料管\r\n");
    PipeCatalogue catalogue(shared(), folder.path);
    struct Case {
        const char* material;
        double flow;
        const char* text;  // nullptr: none
        double capacity;
    };
    const Case cases[] = {
        {"塑料管", 3, "dn75", 5.5},
        {"HDPE管", 6, "dn110", 12.8},   // a material of kind 塑料管
        {"HDPE管", 12.8, "dn110", 12.8},
        {"HDPE管", 31, nullptr, 0},     // larger than every riser
        {"钢管", 9.999, "DN100", 10},   // the database kind, not the custom section's
        {"自制管", 1, nullptr, 0},      // not in table pipe
        {"混凝土管", 1, nullptr, 0},    // no riser of that kind
    };
    for (const auto& c : cases) {
        auto r = catalogue.FindRiserSize(c.material, c.flow);
        EXPECT_EQ(r.has_value(), c.text != nullptr) << c.material << " " << c.flow;
        if (r && c.text) {
            EXPECT_EQ(r->text, c.text);
            EXPECT_DOUBLE_EQ(r->capacityLs, c.capacity);
        }
    }
}

TEST(PipeCatalogueTest, SplitList) {
    EXPECT_TRUE(splitList("").empty());
    EXPECT_EQ(splitList("1"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(splitList("1||2|"), (std::vector<std::string>{"1", "", "2", ""}));
    EXPECT_EQ(splitList("\"1|2\""), (std::vector<std::string>{"\"1", "2\""}));  // quotes are not removed
}

// The custom pipe file is edited while the program runs: whatever the change, the next
// lookup sees it, also when the file had been read (and its contents kept) long after its
// last change, and when the change keeps the size and sets the modification time back.
TEST(PipeCatalogueTest, CustomFileChangedBetweenTwoLookupsIsSeenByTheSecond) {
    namespace fs = std::filesystem;
    const std::string before = "[塑料管]\r\nDiamter=50|63\r\nInnerDiamter=46|58\r\nPrefix=De\r\n";
    const std::string sameSize = "[塑料管]\r\nDiamter=60|73\r\nInnerDiamter=56|68\r\nPrefix=De\r\n";
    auto rewriteInPlace = [](const fs::path& p, const std::string& utf8) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << pluvora::platform::utf8ToGbk(utf8);
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::vector<double> nominal;  // 塑料管 after the change
        bool newSection;              // 新管 listed after the change
    };
    const std::vector<Case> cases = {
        {"rewritten in place, same size, time set back",
         [&](const fs::path& p) {
             auto t = fs::last_write_time(p);
             rewriteInPlace(p, sameSize);
             fs::last_write_time(p, t);
         },
         {60, 73}, false},
        {"replaced by a file of the same size, time set back",
         [&](const fs::path& p) {
             auto t = fs::last_write_time(p);
             pluvora::platform::writeFileAtomically(p, pluvora::platform::utf8ToGbk(sameSize));
             fs::last_write_time(p, t);
         },
         {60, 73}, false},
        {"section added",
         [&](const fs::path& p) { rewriteInPlace(p, before + "[新管]\r\nDiamter=1\r\nInnerDiamter=1\r\n"); },
         {50, 63}, true},
        {"removed", [](const fs::path& p) { fs::remove(p); }, {75, 110, 160}, false},  // the database row again
    };

    std::vector<std::unique_ptr<fixture::TempFolder>> folders;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        folders.push_back(std::make_unique<fixture::TempFolder>());
        writeCustom(*folders.back(), before);
    }
    // Let the files settle, so that their first reads may be kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        PipeCatalogue catalogue(shared(), folders[i]->path);
        EXPECT_EQ(catalogue.ReadMaterialRecord("塑料管").nominalDiameters, (std::vector<double>{50, 63}));
        EXPECT_EQ(catalogue.ReadMaterialRecord("塑料管").prefix, "De");  // unchanged: the same again
        EXPECT_EQ(catalogue.LoadPipeMaterials().names, kDatabaseNames);

        c.change(catalogue.customFilePath());

        auto after = catalogue.ReadMaterialRecord("塑料管");
        EXPECT_EQ(after.nominalDiameters, c.nominal);
        EXPECT_EQ(after.innerDiameters.size(), c.nominal.size());
        auto names = catalogue.LoadPipeMaterials().names;
        EXPECT_EQ(std::find(names.begin(), names.end(), "新管") != names.end(), c.newSection);
        EXPECT_EQ(catalogue.readMaterialTexts("新管").found, c.newSection);
    }
}

