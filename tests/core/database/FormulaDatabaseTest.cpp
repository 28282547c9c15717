#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "BuildSettings.h"
#include "Fixture.h"
#include "platform/FileIo.h"
#include "platform/Resources.h"
#include "platform/TempFiles.h"
#include "text/Number.h"

using namespace pluvora::database;
namespace fs = std::filesystem;

namespace {

FormulaDatabase& shared() {
    static auto db = fixture::open();
    return *db;
}

std::vector<pluvora::dbbuild::TsvTable> withVersion(const std::vector<std::string>& values) {
    auto ts = fixture::tables();
    auto& options = fixture::table(ts, "options");
    options.rows.clear();
    for (const auto& v : values) options.rows.push_back({std::string("row"), v});
    return ts;
}

}  // namespace

TEST(FormulaDatabaseOpen, KeepsVersionDateAndTotalCountingHiddenRows) {
    auto& db = shared();
    EXPECT_EQ(db.version(), "2.16");
    EXPECT_EQ(db.lastUpdate(), "2018-10-11");
    EXPECT_EQ(db.formulaTotal(), "18");  // 18 rows, the 2 hidden ones included
}

TEST(FormulaDatabaseOpen, OnlyExactVersionOpens) {
    struct Case {
        std::vector<std::string> options;
        OpenStatus expected;
        std::string date;
    };
    const Case cases[] = {
        {{"2.16", "2020-01-02"}, OpenStatus::Ok, "2020-01-02"},
        {{"2.16"}, OpenStatus::Ok, ""},
        {{"2.15", "2020-01-02"}, OpenStatus::WrongVersion, ""},
        {{"2.16 ", "2020-01-02"}, OpenStatus::WrongVersion, ""},
        {{" 2.16"}, OpenStatus::WrongVersion, ""},
        {{}, OpenStatus::WrongVersion, ""},
    };
    for (const auto& c : cases) {
        FormulaDatabase db(fixture::databaseBytes(withVersion(c.options)), fixture::kPassword);
        auto r = db.open();
        EXPECT_EQ(r.status, c.expected) << (c.options.empty() ? "(no rows)" : c.options[0]);
        EXPECT_EQ(db.isOpen(), c.expected == OpenStatus::Ok);
        EXPECT_EQ(db.lastUpdate(), c.date);
    }
}

TEST(FormulaDatabaseOpen, ConnectionFailuresAreReportedWithTheirMessage) {
    const std::string good = fixture::databaseBytes(fixture::tables());
    struct Case {
        const char* what;
        std::string bytes;
        std::string password;
    };
    const Case cases[] = {
        {"wrong password", good, "another password"},
        {"damaged file", std::string(4096, 'x'), fixture::kPassword},
        {"truncated file", good.substr(0, 1500), fixture::kPassword},
        {"unencrypted reader", good, ""},
    };
    for (const auto& c : cases) {
        FormulaDatabase db(c.bytes, c.password);
        auto r = db.open();
        EXPECT_EQ(r.status, OpenStatus::ConnectionFailed) << c.what;
        EXPECT_FALSE(r.message.empty()) << c.what;
        EXPECT_FALSE(db.isOpen());
        EXPECT_THROW(db.provinces(), DatabaseError) << c.what;
    }
}

TEST(FormulaDatabaseOpen, MissingCopyIsItsOwnCase) {
    FormulaDatabase db(fixture::databaseBytes(fixture::tables()), fixture::kPassword);
    fs::remove(db.path());
    EXPECT_EQ(db.open().status, OpenStatus::MissingCopy);
}

TEST(FormulaDatabaseOpen, CopyIsPrivateLockedAndDeletedAtTheEnd) {
    fs::path first, second;
    {
        auto a = fixture::open();
        auto b = fixture::open();
        first = a->path();
        second = b->path();
        EXPECT_NE(first, second);
        EXPECT_EQ(first.filename().string().rfind(std::string(pluvora::platform::kTempMark) + "tmp", 0), 0u);
        EXPECT_EQ(first.parent_path(), fs::temp_directory_path());

        // The copy is held in exclusive locking mode: the lock taken by the first read is
        // never released, so another connection cannot change the file.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(first.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_key(other, fixture::kPassword, static_cast<int>(std::string(fixture::kPassword).size()));
        sqlite3_busy_timeout(other, 0);
        EXPECT_EQ(sqlite3_exec(other, "CREATE TABLE intruder(x)", nullptr, nullptr, nullptr), SQLITE_BUSY);
        sqlite3_close(other);

        // Opening again (after a formula change) reconnects and reads the facts again.
        EXPECT_EQ(a->open().status, OpenStatus::Ok);
        EXPECT_EQ(a->formulaTotal(), "18");
        EXPECT_FALSE(a->provinces().empty());
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

TEST(FormulaDatabaseOpen, FileWithoutDirectIntensityTableStillOpens) {
    auto ts = fixture::tables();
    ts.erase(std::remove_if(ts.begin(), ts.end(), [](const auto& t) { return t.name == "substorm"; }), ts.end());
    FormulaDatabase db(fixture::databaseBytes(ts), fixture::kPassword);
    ASSERT_EQ(db.open().status, OpenStatus::Ok);
    EXPECT_EQ(db.formulaTotal(), "18");
    EXPECT_EQ(db.automaticCity("广东", "广州")->autocityid, 2);
    EXPECT_THROW(db.directIntensity(2, 2, 10), DatabaseError);  // the query's own failure
}

TEST(FormulaDatabaseOpen, ShippedDatabaseOpensWithTheBuildPassword) {
    ASSERT_FALSE(pluvora::platform::resource("STORM").empty());
    FormulaDatabase db;
    auto r = db.open();
    EXPECT_EQ(r.status, OpenStatus::Ok) << r.message;
    EXPECT_EQ(db.version(), pluvora::build::kVersion);

    // It holds what the shipped tables hold: the provinces of the visible formula rows and
    // every pipe row in stored order.
    const auto tables = pluvora::dbbuild::loadTablesFromFolder(std::string(PLUVORA_SOURCE_DIR) + "/resources/data");
    auto tableNamed = [&](const std::string& name) -> const pluvora::dbbuild::TsvTable& {
        auto it = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.name == name; });
        if (it == tables.end()) throw std::runtime_error("no table " + name);
        return *it;
    };
    auto column = [](const pluvora::dbbuild::TsvTable& t, const std::string& name) {
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].name == name) return i;
        throw std::runtime_error("no column " + name);
    };
    const auto& storm = tableNamed("storm");
    const std::size_t province = column(storm, "province"), hide = column(storm, "hide");
    std::vector<std::string> expectedProvinces;
    for (const auto& row : storm.rows)
        if (!row[hide] || row[hide]->empty()) expectedProvinces.push_back(row[province].value_or(""));
    std::sort(expectedProvinces.begin(), expectedProvinces.end());
    expectedProvinces.erase(std::unique(expectedProvinces.begin(), expectedProvinces.end()), expectedProvinces.end());
    auto provinces = db.provinces();
    std::sort(provinces.begin(), provinces.end());
    EXPECT_EQ(provinces, expectedProvinces);

    const auto& pipe = tableNamed("pipe");
    const auto pipes = db.allPipes();
    ASSERT_EQ(pipes.size(), pipe.rows.size());
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        const auto& row = pipe.rows[i];
        EXPECT_EQ(pipes[i].PipeName, row[column(pipe, "PipeName")].value_or("")) << i;
        EXPECT_EQ(pipes[i].Diamter, row[column(pipe, "Diamter")].value_or("")) << i;
        EXPECT_EQ(pipes[i].InnerDiamter, row[column(pipe, "InnerDiamter")].value_or("")) << i;
        EXPECT_EQ(pipes[i].CrudeRadio, pluvora::text::textToFloat(row[column(pipe, "CrudeRadio")].value_or(""))) << i;
    }
}

TEST(FormulaDatabaseOpen, ReadingNeverChangesTheCopy) {
    FormulaDatabase db;
    ASSERT_EQ(db.open().status, OpenStatus::Ok);
    for (const auto& province : db.provinces())
        for (const auto& row : db.citiesOfProvince(province)) {
            db.formulasOfCity(province, row.city);
            if (auto a = db.automaticCity(province, row.city)) db.directIntensity(a->autocityid, 5, 10);
        }
    db.riserSize("塑料管", 10);
    db.close();
    EXPECT_EQ(pluvora::platform::readFileBytes(db.path()), std::string(pluvora::platform::resource("STORM")));
}

TEST(FormulaDatabaseQueries, HiddenRowsStayOutOfEveryList) {
    auto& db = shared();
    auto provinces = db.provinces();
    std::sort(provinces.begin(), provinces.end());
    std::vector<std::string> expected = {"上海", "北京", "广东", "江苏", "河北", "测\"试省", "重庆"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(provinces, expected);  // 西藏 has only a hidden row

    auto cities = db.citiesOfProvince("北京");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& c : cities) pairs.emplace_back(c.city, c.id);
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::pair<std::string, std::string>> expectedPairs = {
        {"北京", "101"}, {"北京", "102"}, {"延庆", "104"}, {"怀柔", "105"}, {"怀柔", "106"}};
    std::sort(expectedPairs.begin(), expectedPairs.end());
    EXPECT_EQ(pairs, expectedPairs);

    auto formulas = db.formulasOfCity("北京", "北京");
    ASSERT_EQ(formulas.size(), 2u);  // hide NULL and hide "" are shown, hide "1" is not
    EXPECT_EQ(formulas[0].id, "101");
    EXPECT_EQ(formulas[1].id, "102");
}

TEST(FormulaDatabaseQueries, FormulasComeInPriorOrderWithEveryField) {
    auto formulas = shared().formulasOfCity("江苏", "南京");
    ASSERT_EQ(formulas.size(), 3u);
    EXPECT_EQ(formulas[0].id, "502");
    EXPECT_EQ(formulas[1].id, "501");
    EXPECT_EQ(formulas[2].id, "503");
    const auto& f = formulas[1];
    EXPECT_EQ(f.Formula_Type, 4369);
    EXPECT_EQ(f.a1, "1300");
    EXPECT_EQ(f.c, "0");
    EXPECT_EQ(f.a1c, "");
    EXPECT_EQ(f.b, "10");
    EXPECT_EQ(f.n, "0.7");
    EXPECT_EQ(f.A_source, "测试数据戊");
    EXPECT_EQ(f.A_title, "三年一遇");
    EXPECT_EQ(f.A_condition, "P=3.0");
}

TEST(FormulaDatabaseQueries, NamesAreBoundNotPastedIntoTheQuery) {
    auto& db = shared();
    auto quoted = db.formulasOfCity("测\"试省", "新\"区");
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_EQ(quoted[0].id, "801");
    EXPECT_EQ(db.citiesOfProvince("测\"试省").size(), 1u);
    for (const std::string attack : {"北京\" OR \"1\"=\"1", "北京' OR '1'='1", "北京\"; DROP TABLE storm; --"}) {
        EXPECT_TRUE(db.formulasOfCity(attack, "北京").empty()) << attack;
        EXPECT_TRUE(db.citiesOfProvince(attack).empty()) << attack;
        EXPECT_FALSE(db.pipe(attack).has_value()) << attack;
    }
    EXPECT_EQ(db.formulasOfCity("北京", "北京").size(), 2u);
}

TEST(FormulaDatabaseQueries, AutomaticCityAndDirectIntensity) {
    auto& db = shared();
    struct Case {
        const char* province;
        const char* city;
        int calcType;  // 0: no row in force
        int id;
    };
    const Case cases[] = {
        {"上海", "上海", 2, 1}, {"广东", "广州", 3, 2}, {"江苏", "南京", 4, 3},
        {"河北", "石家庄", 1, 4}, {"北京", "怀柔", 0, 0}, {"北京", "北京", 0, 0},
    };
    for (const auto& c : cases) {
        auto row = db.automaticCity(c.province, c.city);
        EXPECT_EQ(row.has_value(), c.calcType != 0) << c.city;
        if (row) {
            EXPECT_EQ(row->calc_type, c.calcType) << c.city;
            EXPECT_EQ(row->autocityid, c.id) << c.city;
        }
    }
    auto v = db.directIntensity(2, 2, 10);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, 17);
    EXPECT_DOUBLE_EQ(v->storm, 250.25);  // the first of two matching rows
    EXPECT_DOUBLE_EQ(db.directIntensity(2, 5, 5)->storm, 400);
    EXPECT_FALSE(db.directIntensity(2, 5, 10));
    EXPECT_FALSE(db.directIntensity(9, 2, 5));
}

TEST(FormulaDatabaseQueries, PipesInStoredOrder) {
    auto& db = shared();
    std::vector<std::string> names;
    for (const auto& p : db.allPipes()) names.push_back(p.PipeName);
    EXPECT_EQ(names, (std::vector<std::string>{"塑料管", "钢管", "混凝土管", "HDPE管", "铸铁管", "钢管"}));
    names.clear();
    for (const auto& p : db.basicPipes()) names.push_back(p.PipeName);
    EXPECT_EQ(names, (std::vector<std::string>{"塑料管", "钢管", "HDPE管", "铸铁管", "钢管"}));

    auto steel = db.pipe("钢管");  // the first row of a repeated name
    ASSERT_TRUE(steel);
    EXPECT_EQ(steel->Diamter, "100|150");
    EXPECT_EQ(steel->InnerDiamter, "98|148");
    EXPECT_EQ(steel->Prefix, "DN");
    EXPECT_DOUBLE_EQ(steel->CrudeRadio, 0.012);
    EXPECT_EQ(steel->CrudeRadioText, "0.012");
    EXPECT_EQ(steel->PipeType, "钢管");
    EXPECT_FALSE(db.pipe("铜管"));
}

TEST(FormulaDatabaseQueries, RiserIsTheSmallestThatCarriesTheRoundedFlow) {
    auto& db = shared();
    struct Case {
        const char* type;
        double flow;
        const char* diameter;  // nullptr: none
        double capacity;
    };
    const Case cases[] = {
        {"塑料管", 0, "75", 5.5},
        {"塑料管", 5.5, "75", 5.5},      // equal flow: that row
        {"塑料管", 5.504, "75", 5.5},    // rounded to 5.50
        {"塑料管", 5.506, "110", 12.8},  // rounded to 5.51
        {"塑料管", 12.8, "110", 12.8},
        {"塑料管", 30, "160", 30},
        {"塑料管", 30.004, "160", 30},
        {"塑料管", 30.01, nullptr, 0},   // above every row
        {"钢管", 1, "100", 10},
        {"混凝土管", 1, nullptr, 0},
        {"", 1, nullptr, 0},
    };
    for (const auto& c : cases) {
        auto r = db.riserSize(c.type, c.flow);
        EXPECT_EQ(r.has_value(), c.diameter != nullptr) << c.type << " " << c.flow;
        if (r && c.diameter) {
            EXPECT_EQ(r->diameter, c.diameter) << c.flow;
            EXPECT_DOUBLE_EQ(r->flow, c.capacity) << c.flow;
        }
    }
    EXPECT_EQ(db.riserSize("钢管", 1)->pre, "DN");
}

// The riser takes the flow as the report prints it, rounded half up to two decimals: with
// q = 200 L/s·ha on F = 1735.25 m² the flow is 34.705 L/s, printed 34.71, so the shipped
// 塑料管 row of 34.70 L/s is too small and the 35.50 L/s row (dn160 as well) carries it.
TEST(FormulaDatabaseQueries, ShippedRiserTakesTheFlowAsTheReportPrintsIt) {
    FormulaDatabase db;
    auto opened = db.open();
    ASSERT_EQ(opened.status, OpenStatus::Ok) << opened.message;
    const double flow = 200.0 * 1735.25 / 10000;
    ASSERT_EQ(pluvora::text::FormatFixed(2, flow), "34.71");
    const struct {
        double flow;
        double capacity;  // the first row whose flow is at least the printed flow
    } cases[] = {
        {34.70, 34.70},   // exactly the row's flow
        {34.704, 34.70},  // printed 34.70
        {flow, 35.50},    // printed 34.71
        {34.706, 35.50},
        {35.50, 35.50},
    };
    for (const auto& c : cases) {
        auto r = db.riserSize("塑料管", c.flow);
        ASSERT_TRUE(r) << c.flow;
        EXPECT_DOUBLE_EQ(r->flow, c.capacity) << c.flow;
        EXPECT_EQ(r->diameter, "160") << c.flow;
    }
}

TEST(FormulaDatabaseQueries, TypeThatIsNoWholeNumberIsAnError) {
    auto ts = fixture::tables();
    auto& storm = fixture::table(ts, "storm");
    storm.columns[3].type = "TEXT";
    storm.rows[0][3] = "4369x";
    auto db = fixture::open(ts);
    EXPECT_THROW(db->formulasOfCity("北京", "北京"), DatabaseError);
    EXPECT_EQ(db->formulasOfCity("上海", "上海").size(), 3u);  // rows stored as text digits still read
}

TEST(FormulaDatabaseOpen, CopyThatCannotBeWrittenIsAnError) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    fixture::TempFolder folder;
    const auto missing = folder.path / "no-such-folder";
    const std::string bytes = fixture::databaseBytes(fixture::tables());
    setenv("TMPDIR", missing.c_str(), 1);
    EXPECT_THROW(FormulaDatabase db(bytes, fixture::kPassword), pluvora::platform::FileError);
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_FALSE(fs::exists(missing));
}

// The queries are compiled once per connection and run afresh on every call: repeated and
// interleaved calls, calls cut short after their first row and calls ended by an error all
// leave the next call its full, fresh result.
TEST(FormulaDatabaseQueries, RepeatedCallsRunAfresh) {
    auto ts = fixture::tables();
    auto& storm = fixture::table(ts, "storm");
    storm.columns[3].type = "TEXT";
    storm.rows[0][3] = "4369x";
    auto db = fixture::open(ts);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto first = db->directIntensity(2, 2, 10);  // two rows match: the first, every time
        ASSERT_TRUE(first);
        EXPECT_DOUBLE_EQ(first->storm, 250.25);
        EXPECT_FALSE(db->directIntensity(2, 5, 10));
        EXPECT_DOUBLE_EQ(db->directIntensity(2, 5, 5)->storm, 400);

        EXPECT_EQ(db->pipe("钢管")->Diamter, "100|150");
        EXPECT_FALSE(db->pipe("铜管"));
        EXPECT_EQ(db->pipe("塑料管")->PipeName, "塑料管");

        EXPECT_THROW(db->formulasOfCity("北京", "北京"), DatabaseError);  // ends on a bad row
        EXPECT_EQ(db->formulasOfCity("江苏", "南京").size(), 3u);
        EXPECT_EQ(db->allPipes().size(), 6u);
        EXPECT_EQ(db->riserSize("塑料管", 5.506)->diameter, "110");
        EXPECT_EQ(db->riserSize("塑料管", 0)->diameter, "75");
    }
}

// close() and open() again give a new connection: the queries are compiled again on it and
// read the file as it is now.
TEST(FormulaDatabaseOpen, ReconnectingReadsTheFileAsItIsNow) {
    auto db = fixture::open();
    ASSERT_EQ(db->allPipes().size(), 6u);
    ASSERT_FALSE(db->pipe("铜管"));

    db->close();
    EXPECT_FALSE(db->isOpen());
    EXPECT_THROW(db->pipe("钢管"), DatabaseError);
    EXPECT_THROW(db->allPipes(), DatabaseError);

    // Change the copy while no connection holds it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db->path().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_key(other, fixture::kPassword, static_cast<int>(std::string(fixture::kPassword).size()));
    EXPECT_EQ(sqlite3_exec(other,
                           "INSERT INTO pipe(PipeName, PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio) "
                           "VALUES ('铜管', '钢管', '15|20', '14|19', 'DN', 0.01)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);

    ASSERT_EQ(db->open().status, OpenStatus::Ok);
    EXPECT_EQ(db->allPipes().size(), 7u);
    auto copper = db->pipe("铜管");
    ASSERT_TRUE(copper);
    EXPECT_EQ(copper->InnerDiamter, "14|19");
    EXPECT_EQ(db->formulasOfCity("江苏", "南京").size(), 3u);

    // Opening again without closing first works the same.
    ASSERT_EQ(db->open().status, OpenStatus::Ok);
    EXPECT_EQ(db->allPipes().size(), 7u);
    EXPECT_DOUBLE_EQ(db->directIntensity(2, 5, 5)->storm, 400);
}
