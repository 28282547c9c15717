// Small fixture databases built from the tables in fixture/, and temporary folders.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/FormulaDatabase.h"
#include "database/builder/DatabaseBuilder.h"
#include "platform/FileIo.h"

namespace fixture {

inline constexpr const char* kPassword = "测试口令test-password-0123456789";

inline std::vector<pluvora::dbbuild::TsvTable> tables() {
    std::vector<pluvora::dbbuild::TsvTable> out;
    for (const char* name : {"storm", "autocity", "substorm", "pipe", "Table_G", "options"})
        out.push_back(pluvora::dbbuild::readTsvFile(std::string(PLUVORA_SOURCE_DIR) + "/tests/core/database/fixture/" +
                                                    name + ".tsv"));
    return out;
}

inline pluvora::dbbuild::TsvTable& table(std::vector<pluvora::dbbuild::TsvTable>& ts, const std::string& name) {
    for (auto& t : ts)
        if (t.name == name) return t;
    throw std::runtime_error("no table " + name);
}

// The encrypted database file's bytes.
inline std::string databaseBytes(const std::vector<pluvora::dbbuild::TsvTable>& ts,
                                 const std::string& password = kPassword) {
    auto path = pluvora::platform::createUniqueTempFile("fixture");
    pluvora::dbbuild::buildDatabase(ts, path.string(), password);
    std::string bytes = pluvora::platform::readFileBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

// An opened database copy of the fixture (or of the given tables).
inline std::unique_ptr<pluvora::database::FormulaDatabase> open(const std::vector<pluvora::dbbuild::TsvTable>& ts = tables()) {
    auto db = std::make_unique<pluvora::database::FormulaDatabase>(databaseBytes(ts), kPassword);
    auto r = db->open();
    if (r.status != pluvora::database::OpenStatus::Ok) throw std::runtime_error("fixture did not open: " + r.message);
    return db;
}

// A temporary folder removed at the end of the test.
struct TempFolder {
    std::filesystem::path path = pluvora::platform::createUniqueTempFolder("pluvora-db-test");
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void write(const std::string& name, const std::string& bytes) const {
        pluvora::platform::writeFileAtomically(path / name, bytes);
    }
    std::string read(const std::string& name) const { return pluvora::platform::readFileBytes(path / name); }
};

}  // namespace fixture
