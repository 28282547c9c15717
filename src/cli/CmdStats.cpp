// pluvora-cli stats: what the shipped formula database holds.
#include <sqlite3.h>

#include <memory>

#include "BuildSettings.h"
#include "cli/Cli.h"
#include "database/FormulaDatabase.h"

namespace pluvora::cli {
namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

long long count(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw CommandError(std::string("出错：") + sqlite3_errmsg(db));
    long long n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return n;
}

int runStats(const Args&, bool json) {
    // The database copy is a private temporary file, deleted with `copy`.
    database::FormulaDatabase copy;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(copy.path().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        throw CommandError(database::kDatabaseMissingMessage);
    }
    std::unique_ptr<sqlite3, Closer> db(raw);
    const std::string password = build::kDatabasePassword;
    sqlite3_key(db.get(), password.data(), static_cast<int>(password.size()));

    const char* visible = "(hide IS NULL OR hide='')";
    auto q = [&](const std::string& sql) { return count(db.get(), sql.c_str()); };
    Json out = Json::object();
    out["provinces"] = q(std::string("SELECT count(DISTINCT province) FROM storm WHERE ") + visible);
    out["cities"] = q(std::string("SELECT count(*) FROM (SELECT DISTINCT province, city FROM storm WHERE ") + visible + ")");
    out["formulas"] = q(std::string("SELECT count(*) FROM storm WHERE ") + visible);
    out["hidden"] = q(std::string("SELECT count(*) FROM storm WHERE NOT ") + visible);
    out["autocity"] = q("SELECT count(*) FROM autocity WHERE deleted IS NULL OR deleted=''");
    out["substorm"] = q("SELECT count(*) FROM substorm");
    out["materials"] = q("SELECT count(*) FROM pipe");
    out["risers"] = q("SELECT count(*) FROM Table_G");
    out["sources"] = q(std::string("SELECT count(DISTINCT source) FROM storm WHERE ") + visible);
    // Visible formulas an independent second source confirms (column checked).
    out["checked"] = q(std::string("SELECT count(*) FROM storm WHERE checked IS NOT NULL AND checked<>'' AND ") + visible);
    printResult(out, json);
    return 0;
}

const CommandRegistration regStats{"stats", "what the shipped formula database holds", [](CLI::App&) {}, runStats};

}  // namespace
}  // namespace pluvora::cli
