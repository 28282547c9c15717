#include "database/FormulaDatabase.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <system_error>

#include "BuildSettings.h"
#include "platform/FileIo.h"
#include "platform/Resources.h"
#include "text/Number.h"

namespace pluvora::database {
namespace fs = std::filesystem;
namespace {

// One run of a statement within one call. A statement made here for a single use
// (opening) is finalized at the end; a kept statement (the queries) is reset and its
// parameters cleared at the end, so no cursor or bound value outlives the call.
class Statement {
public:
    // Compiles sql for this run only.
    Statement(sqlite3* db, const char* sql) : db_(db), owned_(true) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(db);
            sqlite3_finalize(stmt_);
            throw DatabaseError(msg);
        }
    }
    // Runs a kept statement of the connection.
    explicit Statement(sqlite3_stmt* kept) : db_(sqlite3_db_handle(kept)), stmt_(kept), owned_(false) {}
    ~Statement() {
        if (owned_) {
            sqlite3_finalize(stmt_);
        } else {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& text) {
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, int value) {
        check(sqlite3_bind_int(stmt_, index, value));
        return *this;
    }
    Statement& bind(int index, double value) {
        check(sqlite3_bind_double(stmt_, index, value));
        return *this;
    }
    // Advances to the next row; false at the end. Throws DatabaseError on failure.
    bool next() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw DatabaseError(sqlite3_errmsg(db_));
    }
    std::string text(int col) const {
        const unsigned char* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    // A whole number column: NULL reads as 0; a text that is no whole number throws.
    int integer(int col, const char* name) const {
        switch (sqlite3_column_type(stmt_, col)) {
            case SQLITE_NULL: return 0;
            case SQLITE_INTEGER: return sqlite3_column_int(stmt_, col);
            case SQLITE_FLOAT: {
                double v = sqlite3_column_double(stmt_, col);
                if (v == std::floor(v) && std::fabs(v) < 2147483648.0) return static_cast<int>(v);
                break;
            }
            default: {
                std::string t = text(col);
                int v = 0;
                auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
                if (ec == std::errc() && ptr == t.data() + t.size() && !t.empty()) return v;
                break;
            }
        }
        throw DatabaseError("'" + text(col) + "' is not a valid integer value (" + name + ")");
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool owned_;
};

// The queries, each kept compiled for the connection's life.
enum Query : std::size_t {
    kProvinces,
    kCitiesOfProvince,
    kFormulasOfCity,
    kAutomaticCity,
    kDirectIntensity,
    kAllPipes,
    kBasicPipes,
    kPipe,
    kRiserSize,
    kQueryCount
};

#define PLUVORA_PIPE_COLUMNS "SELECT PipeName, PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio FROM pipe "

constexpr const char* kQuerySql[kQueryCount] = {
    "SELECT DISTINCT province FROM storm WHERE (hide IS NULL OR hide='')",
    "SELECT DISTINCT city, id FROM storm WHERE province=?1 AND (hide IS NULL OR hide='')",
    "SELECT id, type, a1, c, a1c, b, n, area, source, title, condition FROM storm "
    "WHERE city=?1 AND province=?2 AND (hide IS NULL OR hide='') ORDER BY prior, rowid",
    "SELECT calc_type, autocityid FROM autocity "
    "WHERE city=?1 AND province=?2 AND (deleted IS NULL OR deleted='') ORDER BY rowid",
    "SELECT type, storm FROM substorm WHERE autocityid=?1 AND repeatyear=?2 AND stormtime=?3 ORDER BY rowid",
    PLUVORA_PIPE_COLUMNS "ORDER BY rowid",
    PLUVORA_PIPE_COLUMNS "WHERE PipeType='塑料管' OR PipeType='钢管' OR PipeType='铸铁管' ORDER BY rowid",
    PLUVORA_PIPE_COLUMNS "WHERE PipeName=?1 ORDER BY rowid LIMIT 1",
    "SELECT flow, diameter, pre FROM Table_G WHERE pipename=?1 AND flow>=?2 ORDER BY flow, rowid LIMIT 1",
};

#undef PLUVORA_PIPE_COLUMNS

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw DatabaseError(msg);
    }
}

PipeRow readPipe(const Statement& s) {
    PipeRow row;
    row.PipeName = s.text(0);
    row.PipeType = s.text(1);
    row.Diamter = s.text(2);
    row.InnerDiamter = s.text(3);
    row.Prefix = s.text(4);
    row.CrudeRadio = s.real(5);
    row.CrudeRadioText = s.text(5);
    return row;
}

// Writes the database bytes to a new unique temporary file; any failure is a FileError.
std::string writeCopy(std::string_view bytes) {
    fs::path p;
    try {
        p = platform::createUniqueTempFile("tmp");
        platform::writeFileAtomically(p, bytes);
    } catch (const std::exception& e) {
        std::error_code ec;
        if (!p.empty()) fs::remove(p, ec);
        if (dynamic_cast<const platform::FileError*>(&e)) throw;
        throw platform::FileError(std::string("无法写入公式数据库的临时副本（") + e.what() + "）");
    }
    return p.string();
}

}  // namespace

FormulaDatabase::FormulaDatabase() : FormulaDatabase(platform::resource("STORM"), build::kDatabasePassword) {}

FormulaDatabase::FormulaDatabase(std::string_view databaseBytes, std::string password)
    : path_(writeCopy(databaseBytes)), password_(std::move(password)) {}

FormulaDatabase::~FormulaDatabase() {
    close();
    std::error_code ec;
    fs::remove(path_, ec);
}

void FormulaDatabase::finalizeStatements() {
    for (sqlite3_stmt*& stmt : statements_) {
        sqlite3_finalize(stmt);  // harmless on null
        stmt = nullptr;
    }
}

void FormulaDatabase::close() {
    finalizeStatements();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

OpenResult FormulaDatabase::open() {
    close();
    version_.clear();
    lastUpdate_.clear();
    formulaTotal_.clear();
    std::error_code ec;
    if (!fs::is_regular_file(path_, ec)) return {OpenStatus::MissingCopy, {}};

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        sqlite3_close_v2(raw);
        return {OpenStatus::ConnectionFailed, msg};
    }
    try {
        if (!password_.empty() &&
            sqlite3_key(raw, password_.data(), static_cast<int>(password_.size())) != SQLITE_OK)
            throw DatabaseError(sqlite3_errmsg(raw));
        exec(raw, "PRAGMA cache_size=100000");
        exec(raw, "PRAGMA temp_store=MEMORY");
        exec(raw, "PRAGMA locking_mode=EXCLUSIVE");
        // The first read decrypts page 1: a wrong password or a damaged file fails here,
        // and the exclusive lock is taken here.
        exec(raw, "SELECT count(*) FROM sqlite_master");
    } catch (const DatabaseError& e) {
        sqlite3_close_v2(raw);
        return {OpenStatus::ConnectionFailed, e.what()};
    }
    db_ = raw;
    try {
        {
            Statement s(db_, "SELECT value FROM options ORDER BY rowid");
            if (s.next()) version_ = s.text(0);
            if (version_ != build::kVersion) {
                close();
                return {OpenStatus::WrongVersion, {}};
            }
            if (s.next()) lastUpdate_ = s.text(0);
        }
        {
            Statement s(db_, "SELECT count(*) FROM storm");
            if (s.next()) formulaTotal_ = s.text(0);
        }
    } catch (const DatabaseError& e) {
        close();
        return {OpenStatus::ConnectionFailed, e.what()};
    }
    return {};
}

sqlite3* FormulaDatabase::handle() {
    if (!db_) throw DatabaseError("database not open");
    return db_;
}

sqlite3_stmt* FormulaDatabase::statement(std::size_t query) {
    sqlite3* db = handle();
    if (statements_.size() != kQueryCount) statements_.assign(kQueryCount, nullptr);
    sqlite3_stmt*& kept = statements_[query];
    if (!kept) {
        sqlite3_stmt* made = nullptr;
        if (sqlite3_prepare_v2(db, kQuerySql[query], -1, &made, nullptr) != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(db);
            sqlite3_finalize(made);
            throw DatabaseError(msg);
        }
        kept = made;
    }
    return kept;
}

std::vector<std::string> FormulaDatabase::provinces() {
    Statement s(statement(kProvinces));
    std::vector<std::string> out;
    while (s.next()) out.push_back(s.text(0));
    return out;
}

std::vector<CityIdRow> FormulaDatabase::citiesOfProvince(const std::string& province) {
    Statement s(statement(kCitiesOfProvince));
    s.bind(1, province);
    std::vector<CityIdRow> out;
    while (s.next()) out.push_back({s.text(0), s.text(1)});
    return out;
}

std::vector<TFormulaObject> FormulaDatabase::formulasOfCity(const std::string& province, const std::string& city) {
    Statement s(statement(kFormulasOfCity));
    s.bind(1, city).bind(2, province);
    std::vector<TFormulaObject> out;
    while (s.next()) {
        TFormulaObject f;
        f.id = s.text(0);
        f.Formula_Type = s.integer(1, "type");
        f.a1 = s.text(2);
        f.c = s.text(3);
        f.a1c = s.text(4);
        f.b = s.text(5);
        f.n = s.text(6);
        f.A_Area = s.text(7);
        f.A_source = s.text(8);
        f.A_title = s.text(9);
        f.A_condition = s.text(10);
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<AutoCityRow> FormulaDatabase::automaticCity(const std::string& province, const std::string& city) {
    Statement s(statement(kAutomaticCity));
    s.bind(1, city).bind(2, province);
    if (!s.next()) return std::nullopt;
    return AutoCityRow{s.integer(0, "calc_type"), s.integer(1, "autocityid")};
}

std::optional<DirectIntensityRow> FormulaDatabase::directIntensity(int autocityid, int repeatyear, int stormtime) {
    Statement s(statement(kDirectIntensity));
    s.bind(1, autocityid).bind(2, repeatyear).bind(3, stormtime);
    if (!s.next()) return std::nullopt;
    return DirectIntensityRow{s.integer(0, "type"), s.real(1)};
}

std::vector<PipeRow> FormulaDatabase::allPipes() {
    Statement s(statement(kAllPipes));
    std::vector<PipeRow> out;
    while (s.next()) out.push_back(readPipe(s));
    return out;
}

std::vector<PipeRow> FormulaDatabase::basicPipes() {
    Statement s(statement(kBasicPipes));
    std::vector<PipeRow> out;
    while (s.next()) out.push_back(readPipe(s));
    return out;
}

std::optional<PipeRow> FormulaDatabase::pipe(const std::string& pipeName) {
    Statement s(statement(kPipe));
    s.bind(1, pipeName);
    if (!s.next()) return std::nullopt;
    return readPipe(s);
}

std::optional<RiserRow> FormulaDatabase::riserSize(const std::string& pipeType, double flowLs) {
    // The flow enters the comparison as the report prints it: FormatFixed(2, flow) is the
    // text of this value.
    const double rounded = text::RoundHalfUp(2, flowLs);
    Statement s(statement(kRiserSize));
    s.bind(1, pipeType).bind(2, rounded);
    if (!s.next()) return std::nullopt;
    return RiserRow{s.real(0), s.text(1), s.text(2)};
}

std::vector<FormulaProvenance> FormulaDatabase::provenanceOfCity(const std::string& province, const std::string& city) {
    Statement s(handle(),
                "SELECT id, title, source, via, checked FROM storm "
                "WHERE city=?1 AND province=?2 AND (hide IS NULL OR hide='') ORDER BY prior, rowid");
    s.bind(1, city).bind(2, province);
    std::vector<FormulaProvenance> out;
    while (s.next()) out.push_back({s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)});
    return out;
}

std::vector<StormPeakRow> FormulaDatabase::stormPeaksOfCity(const std::string& province, const std::string& city) {
    {
        Statement table(handle(), "SELECT 1 FROM sqlite_master WHERE type='table' AND name='stormpeak'");
        if (!table.next()) return {};
    }
    Statement s(handle(),
                "SELECT r, tmin, tmax, source, via FROM stormpeak "
                "WHERE city=?1 AND province=?2 ORDER BY tmin, tmax, rowid");
    s.bind(1, city).bind(2, province);
    std::vector<StormPeakRow> out;
    while (s.next()) out.push_back({s.real(0), s.real(1), s.real(2), s.text(3), s.text(4)});
    return out;
}

}  // namespace pluvora::database
