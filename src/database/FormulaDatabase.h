// The formula database: the shipped, encrypted SQLite file (SQLCipher, AES-256 pages)
// holding the storm-intensity formulas (table storm), the cities with automatic formula
// choice (autocity) and their direct intensity tables (substorm), the pipe catalogue
// (pipe), the riser capacity table (Table_G) and the database facts (options).
//
// The program only reads it (the lookup indices are built into the file by the database
// builder). One FormulaDatabase object is owned by the main window (or
// by a calculation session) for its whole life:
//   - construction writes the database bytes to a fresh unique temporary file
//     ("tmp" + a name the system picks, in the system temp folder) - the database copy;
//   - open() connects to the copy, checks the version and keeps the formula total and
//     the last-update date; it may be called again to reconnect;
//   - every query is one method returning plain values; names and numbers are always
//     bound as parameters, no cursor outlives a call;
//   - each query's SQL is compiled once per connection and kept (the statement is reset
//     and its parameters cleared when the call ends, so every call runs it afresh and reads
//     the rows as stored); close(), open() again and destruction finalize them;
//   - destruction closes the connection and deletes the copy.
// Two programs running at once each use their own copy.
//
// Not thread-safe: one thread (the user-interface thread) uses an object.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formula/TFormulaObject.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pluvora::database {

// A failing query (or a database that cannot be read); what() is SQLite's message.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shown (caption "信息", error icon) when the database copy is missing; the program ends.
inline constexpr const char* kDatabaseMissingMessage = "程序文件损坏，请重新下载新程序文件！";

enum class OpenStatus {
    Ok,
    MissingCopy,       // no file at the database path: show kDatabaseMissingMessage, end
    ConnectionFailed,  // wrong password, damaged or locked file: show "出错：" + message, end
    WrongVersion,      // the first options value is not exactly the program version: end silently
};

struct OpenResult {
    OpenStatus status = OpenStatus::Ok;
    std::string message;  // SQLite's message for ConnectionFailed, else empty
};

// A row of table storm as the lists read it.
struct CityIdRow {
    std::string city;  // as stored (callers trim)
    std::string id;    // formula id as text
};

// A row of table autocity in force for a city.
struct AutoCityRow {
    int calc_type = 0;   // 1 to 4
    int autocityid = 0;  // key into substorm
};

// A row of table substorm.
struct DirectIntensityRow {
    int type = 0;        // unit bits of storm
    double storm = 0;    // the intensity
};

// A row of table pipe.
struct PipeRow {
    std::string PipeName;
    std::string PipeType;
    std::string Diamter;       // nominal diameters joined by "|"
    std::string InnerDiamter;  // inner diameters joined by "|"
    std::string Prefix;
    double CrudeRadio = 0;        // roughness n (0 when NULL or not a number)
    std::string CrudeRadioText;   // the same value as text, for the pipe parameter editor
};

// A row of table Table_G.
struct RiserRow {
    double flow = 0;       // capacity in L/s
    std::string diameter;  // e.g. "110"
    std::string pre;       // diameter symbol, e.g. "dn"
};

// Where one formula comes from (columns source, via and checked of table storm).
struct FormulaProvenance {
    std::string id;
    std::string title;
    std::string source;   // the publication
    std::string via;      // the transcription it was read through; empty: the publication itself
    std::string checked;  // an independent second source giving the same coefficients; empty: none
};

// A published rain-peak coefficient r of a city's design storm (table stormpeak), with the
// storm durations it serves (min) and where it comes from.
struct StormPeakRow {
    double r = 0;
    double fromDuration_min = 0;
    double toDuration_min = 0;
    std::string source;
    std::string via;
};

class FormulaDatabase {
public:
    // Copies the shipped database (resource "STORM") to a new temporary file; the
    // password is the build setting. Throws platform::FileError when the copy cannot be
    // written (the program does not start).
    FormulaDatabase();
    // Copies the given database bytes to a new temporary file, to be opened with password.
    FormulaDatabase(std::string_view databaseBytes, std::string password);
    ~FormulaDatabase();  // closes the connection and deletes the copy
    FormulaDatabase(const FormulaDatabase&) = delete;
    FormulaDatabase& operator=(const FormulaDatabase&) = delete;

    const std::filesystem::path& path() const { return path_; }  // the database copy

    // Connects (or reconnects) to the copy with cache_size=100000 pages,
    // temp_store=MEMORY and locking_mode=EXCLUSIVE, reads the version (first options
    // row), the last-update date (second row) and the formula total (every storm row,
    // hidden rows included). Never throws for the three failure cases; any other SQLite error while
    // opening is reported as ConnectionFailed with its message.
    OpenResult open();
    bool isOpen() const { return db_ != nullptr; }
    void close();

    const std::string& version() const { return version_; }
    const std::string& lastUpdate() const { return lastUpdate_; }      // e.g. "2018-10-11"
    const std::string& formulaTotal() const { return formulaTotal_; }  // e.g. "1050"

    // The queries. Each throws DatabaseError (SQLite's message) when the database is not
    // open or the query fails.

    // Distinct provinces of the visible storm rows (hide NULL or empty), in result order.
    std::vector<std::string> provinces();
    // Distinct (city, id) pairs of the visible storm rows of a province.
    std::vector<CityIdRow> citiesOfProvince(const std::string& province);
    // Visible storm rows of a city, ascending prior, as formula records (id, type, the
    // five coefficient texts, area, source, title, condition; display texts empty).
    // Throws DatabaseError when a type value is no whole number.
    std::vector<TFormulaObject> formulasOfCity(const std::string& province, const std::string& city);
    // The autocity row in force (deleted NULL or empty) of a city, or nothing.
    std::optional<AutoCityRow> automaticCity(const std::string& province, const std::string& city);
    // The first substorm row of a city (autocityid), return period and duration, or nothing.
    std::optional<DirectIntensityRow> directIntensity(int autocityid, int repeatyear, int stormtime);
    // Every pipe row, in stored row order.
    std::vector<PipeRow> allPipes();
    // The rows of the three basic kinds "塑料管", "钢管", "铸铁管", in stored row order.
    std::vector<PipeRow> basicPipes();
    // The first pipe row of a name, or nothing.
    std::optional<PipeRow> pipe(const std::string& pipeName);
    // The smallest riser of a pipe kind whose flow is at least flowLs rounded half up to
    // two decimals, as the report prints the flow (ascending flow; first row), or nothing.
    std::optional<RiserRow> riserSize(const std::string& pipeType, double flowLs);

    // Where the visible formulas of a city come from, in list order (ascending prior):
    // the publication, the transcription it was read through and the independent check
    // (empty texts where the data names none).
    std::vector<FormulaProvenance> provenanceOfCity(const std::string& province, const std::string& city);

    // The rain-peak coefficients of a city, ascending duration; none when the database has no
    // table stormpeak (an older or a test database).
    std::vector<StormPeakRow> stormPeaksOfCity(const std::string& province, const std::string& city);

private:
    sqlite3* handle();
    // The kept statement of a query (an index into statements_), compiled on first use
    // on this connection. Throws DatabaseError when not open or the SQL does not compile.
    sqlite3_stmt* statement(std::size_t query);
    void finalizeStatements();

    std::filesystem::path path_;
    std::string password_;
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;  // by query; null until first used
    std::string version_;
    std::string lastUpdate_;
    std::string formulaTotal_;
};

}  // namespace pluvora::database
