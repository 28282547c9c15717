// Builds an encrypted formula database (SQLCipher, AES-256 pages) from text tables.
// Used by tools/dbgen at build time and by tests that need their own fixture databases.
#pragma once

#include <string>
#include <vector>

#include "TsvTable.h"

namespace pluvora::dbbuild {

// Writes a new database at outPath (replacing any file there) holding the given tables,
// rows in the given order, encrypted with password. An empty password writes a plain
// SQLite file. Throws std::runtime_error on any failure.
void buildDatabase(const std::vector<TsvTable>& tables, const std::string& outPath, const std::string& password);

// Reads every "*.tsv" file of a folder (sorted by name) as one table each, and every
// sub-folder NAME/ as table NAME joined from its "*.tsv" parts, and builds the database.
std::vector<TsvTable> loadTablesFromFolder(const std::string& folder);
void buildDatabaseFromFolder(const std::string& folder, const std::string& outPath, const std::string& password);

}  // namespace pluvora::dbbuild
