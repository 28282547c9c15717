// Reading the reviewable text tables of resources/data.
//
// Format: UTF-8, one row per line, cells separated by TAB. The first line names the
// columns; a name may carry a declared SQL type after a colon ("id:INTEGER",
// "storm:REAL"); without one the column is TEXT. Lines starting with "#" are comments.
// In a cell, "\t", "\n" and "\\" stand for TAB, line feed and backslash, and a cell
// that is exactly "\N" is SQL NULL. An empty cell is the empty text for a TEXT column
// and NULL for a numeric one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pluvora::dbbuild {

struct TsvColumn {
    std::string name;
    std::string type;  // "TEXT", "INTEGER" or "REAL"
};

struct TsvTable {
    std::string name;  // table name: the file name without ".tsv"
    std::vector<TsvColumn> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;  // nullopt = NULL
};

// Parses the text of one table file; throws std::runtime_error naming the line on a
// malformed row (wrong cell count, unknown type, bad escape).
TsvTable parseTsv(const std::string& tableName, const std::string& text);
TsvTable readTsvFile(const std::string& path);

}  // namespace pluvora::dbbuild
