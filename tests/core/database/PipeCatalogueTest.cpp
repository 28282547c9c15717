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

