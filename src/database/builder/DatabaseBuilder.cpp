#include "DatabaseBuilder.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "text/Number.h"

namespace pluvora::dbbuild {
namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

std::string quoteIdent(const std::string& name) {
    std::string out = "\"";
    for (char ch : name) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error("sqlite: " + msg);
    }
}

}  // namespace

void buildDatabase(const std::vector<TsvTable>& tables, const std::string& outPath, const std::string& password) {
    std::filesystem::remove(outPath);
    sqlite3* raw = nullptr;
    if (sqlite3_open(outPath.c_str(), &raw) != SQLITE_OK) {
        std::string msg = raw ? sqlite3_errmsg(raw) : "out of memory";
        sqlite3_close(raw);
        throw std::runtime_error("cannot create " + outPath + ": " + msg);
    }
    std::unique_ptr<sqlite3, DbCloser> db(raw);
    if (!password.empty()) {
        if (sqlite3_key(db.get(), password.data(), static_cast<int>(password.size())) != SQLITE_OK)
            throw std::runtime_error("cannot set the database key");
    }
    exec(db.get(), "BEGIN");
    for (const auto& t : tables) {
        std::string create = "CREATE TABLE " + quoteIdent(t.name) + " (";
        std::string insert = "INSERT INTO " + quoteIdent(t.name) + " VALUES (";
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            create += (i ? ", " : "") + quoteIdent(t.columns[i].name) + " " + t.columns[i].type;
            insert += i ? ", ?" : "?";
        }
        exec(db.get(), create + ")");
        sqlite3_stmt* rawStmt = nullptr;
        if (sqlite3_prepare_v2(db.get(), (insert + ")").c_str(), -1, &rawStmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db.get()));
        std::unique_ptr<sqlite3_stmt, StmtFinalizer> stmt(rawStmt);
        for (const auto& row : t.rows) {
            sqlite3_reset(stmt.get());
            for (std::size_t i = 0; i < row.size(); ++i) {
                int idx = static_cast<int>(i) + 1;
                const auto& cell = row[i];
                const auto& type = t.columns[i].type;
                if (!cell) {
                    sqlite3_bind_null(stmt.get(), idx);
                } else if (type == "INTEGER") {
                    std::size_t used = 0;
                    long long v = std::stoll(*cell, &used);
                    if (used != cell->size()) throw std::runtime_error(t.name + ": not a whole number: " + *cell);
                    sqlite3_bind_int64(stmt.get(), idx, v);
                } else if (type == "REAL") {
                    // A decimal point in every locale (std::stod would follow the process's).
                    const auto v = text::tryTextToFloat(*cell);
                    if (!v) throw std::runtime_error(t.name + ": not a number: " + *cell);
                    sqlite3_bind_double(stmt.get(), idx, *v);
                } else {
                    sqlite3_bind_text(stmt.get(), idx, cell->data(), static_cast<int>(cell->size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(stmt.get()) != SQLITE_DONE)
                throw std::runtime_error(t.name + ": " + sqlite3_errmsg(db.get()));
        }
    }
    // Lookup indices for the queries a calculation runs on every keystroke. The direct
    // intensity lookup searches several thousand substorm rows by city, return period and
    // duration; without an index a lookup that finds nothing reads the whole table.
    struct Index {
        const char* table;
        const char* name;
        const char* columns;
    };
    const Index indices[] = {
        {"substorm", "substorm_lookup", "autocityid, repeatyear, stormtime"},
        {"storm", "storm_city", "province, city"},
        {"autocity", "autocity_city", "province, city"},
    };
    for (const auto& index : indices) {
        bool present = false;
        for (const auto& t : tables) present = present || t.name == index.table;
        if (present)
            exec(db.get(), std::string("CREATE INDEX ") + index.name + " ON " + index.table + "(" + index.columns + ")");
    }
    exec(db.get(), "COMMIT");
}

std::vector<TsvTable> loadTablesFromFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    auto sortedTsvFiles = [](const fs::path& dir) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".tsv") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    };
    std::vector<TsvTable> tables;
    for (const auto& f : sortedTsvFiles(folder)) tables.push_back(readTsvFile(f.string()));
    // A sub-folder NAME/ holds table NAME split over several files (for example one file
    // per province); the parts are joined in file-name order and must share one header.
    std::vector<fs::path> dirs;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_directory()) dirs.push_back(e.path());
    std::sort(dirs.begin(), dirs.end());
    for (const auto& dir : dirs) {
        auto parts = sortedTsvFiles(dir);
        if (parts.empty()) continue;
        TsvTable joined;
        for (const auto& part : parts) {
            TsvTable t = readTsvFile(part.string());
            if (joined.columns.empty()) {
                joined.columns = t.columns;
            } else {
                bool same = t.columns.size() == joined.columns.size();
                for (std::size_t i = 0; same && i < t.columns.size(); ++i)
                    same = t.columns[i].name == joined.columns[i].name && t.columns[i].type == joined.columns[i].type;
                if (!same) throw std::runtime_error(part.string() + ": header differs from the other parts of its table");
            }
            for (auto& row : t.rows) joined.rows.push_back(std::move(row));
        }
        joined.name = dir.filename().string();
        for (const auto& t : tables)
            if (t.name == joined.name) throw std::runtime_error("table " + joined.name + " is both a file and a folder");
        tables.push_back(std::move(joined));
    }
    return tables;
}

void buildDatabaseFromFolder(const std::string& folder, const std::string& outPath, const std::string& password) {
    buildDatabase(loadTablesFromFolder(folder), outPath, password);
}

}  // namespace pluvora::dbbuild
