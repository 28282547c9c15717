// The database builder reads the numbers of its text tables the same way in every locale.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <clocale>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fixture.h"
#include "database/builder/DatabaseBuilder.h"

using namespace pluvora::dbbuild;

namespace {

// Sets a locale for the lifetime of the object and returns to "C" afterwards.
struct LocaleScope {
    bool set;
    explicit LocaleScope(const char* name) : set(std::setlocale(LC_ALL, name) != nullptr) {}
    ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
};

TsvTable realTable(const std::vector<std::string>& cells) {
    TsvTable t{"t", {{"v", "REAL"}}, {}};
    for (const auto& c : cells) t.rows.push_back({c});
    return t;
}

// The REAL column of table t as stored, in row order.
std::vector<double> storedValues(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) throw std::runtime_error("cannot open the built database");
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT v FROM t ORDER BY rowid", -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.get()));
    std::vector<double> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) out.push_back(sqlite3_column_double(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}

}  // namespace

TEST(DatabaseBuilder, DecimalNumbersReadTheSameUnderADecimalCommaLocale) {
    fixture::TempFolder folder;
    const auto file = folder.path / "t.db";
    const std::vector<std::string> cells = {"0.013", "2.5e-3", "-1.25", "7", ".5"};
    const std::vector<double> expected = {0.013, 2.5e-3, -1.25, 7, 0.5};

    LocaleScope comma("de_DE.UTF-8");
    ASSERT_TRUE(comma.set) << "the decimal-comma locale is not installed";
    buildDatabase({realTable(cells)}, file.string(), "");
    EXPECT_EQ(storedValues(file), expected);

    // What is no decimal number with a point is refused in every locale, the comma too.
    for (const char* bad : {"1,5", "abc", "nan", "inf", "0.5x", "1e999"}) {
        SCOPED_TRACE(bad);
        try {
            buildDatabase({realTable({"1", bad})}, file.string(), "");
            ADD_FAILURE() << "the cell must be refused";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("t: not a number: ") + bad);
        }
    }
}

// The fixture tables (pipe roughness, flows of the riser table) build under the comma locale
// into the same values as under C.
TEST(DatabaseBuilder, FixtureTablesBuildUnderADecimalCommaLocale) {
    const auto underC = fixture::open();
    const auto plastic = underC->pipe("塑料管");
    ASSERT_TRUE(plastic);

    LocaleScope comma("de_DE.UTF-8");
    ASSERT_TRUE(comma.set) << "the decimal-comma locale is not installed";
    std::unique_ptr<pluvora::database::FormulaDatabase> underComma;
    ASSERT_NO_THROW(underComma = fixture::open());
    const auto again = underComma->pipe("塑料管");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->CrudeRadioText, plastic->CrudeRadioText);
    EXPECT_EQ(again->CrudeRadioText, "0.009");
}
