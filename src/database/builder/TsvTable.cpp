#include "TsvTable.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pluvora::dbbuild {
namespace {

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::string::size_type start = 0;
    while (true) {
        auto tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return cells;
}

std::string unescape(const std::string& cell, int lineNo) {
    std::string out;
    out.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\') {
            out += cell[i];
            continue;
        }
        if (i + 1 >= cell.size()) throw std::runtime_error("line " + std::to_string(lineNo) + ": trailing backslash");
        char e = cell[++i];
        switch (e) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case '\\': out += '\\'; break;
            default: throw std::runtime_error("line " + std::to_string(lineNo) + ": unknown escape \\" + e);
        }
    }
    return out;
}

}  // namespace

TsvTable parseTsv(const std::string& tableName, const std::string& text) {
    TsvTable table;
    table.name = tableName;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool haveHeader = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (line.empty() || line[0] == '#') continue;
        auto cells = splitTabs(line);
        if (!haveHeader) {
            for (const auto& h : cells) {
                TsvColumn col;
                auto colon = h.find(':');
                col.name = h.substr(0, colon);
                col.type = colon == std::string::npos ? "TEXT" : h.substr(colon + 1);
                if (col.name.empty()) throw std::runtime_error(tableName + ": empty column name");
                if (col.type != "TEXT" && col.type != "INTEGER" && col.type != "REAL")
                    throw std::runtime_error(tableName + ": unknown column type " + col.type);
                table.columns.push_back(col);
            }
            haveHeader = true;
            continue;
        }
        if (cells.size() != table.columns.size())
            throw std::runtime_error(tableName + " line " + std::to_string(lineNo) + ": " + std::to_string(cells.size()) +
                                     " cells, header has " + std::to_string(table.columns.size()));
        std::vector<std::optional<std::string>> row;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] == "\\N" || (cells[i].empty() && table.columns[i].type != "TEXT"))
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(unescape(cells[i], lineNo));
        }
        table.rows.push_back(std::move(row));
    }
    if (!haveHeader) throw std::runtime_error(tableName + ": no header line");
    return table;
}

TsvTable readTsvFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << f.rdbuf();
    auto slash = path.find_last_of('/');
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".tsv") == 0) base.resize(base.size() - 4);
    return parseTsv(base, ss.str());
}

}  // namespace pluvora::dbbuild
