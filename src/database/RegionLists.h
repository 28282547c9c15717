// Province and city lists with their initial-letter search.
//
// Every name gets an initials key: the upper-case first letters of the pinyin readings
// of its Chinese characters, found from the name's GBK bytes (level-1 characters by code
// range, level-2 characters by table), other characters kept, "[" and "]" removed; the
// whole name "重庆" is "CQ". A list holds key=name entries sorted by key (compared without
// regard to ASCII case, a key before its longer extensions), then by name (GBK bytes),
// and ignores an entry equal to one already present.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace pluvora::database {

class FormulaDatabase;

// The initials key of a text (e.g. "北京" -> "BJ", "重庆" -> "CQ").
std::string initialsKey(std::string_view utf8);
// The key of text typed into a drop-down: trimmed, ASCII letters upper-cased, then keyed.
std::string typedKey(std::string_view typed);

struct RegionEntry {
    std::string key;
    std::string name;
};

class RegionList {
public:
    // Adds the entry key=name unless an equal one is present.
    void add(const std::string& name);
    void clear() {
        entries_.clear();
        sortKeys_.clear();
    }

    const std::vector<RegionEntry>& entries() const { return entries_; }
    std::vector<std::string> names() const;  // in list order
    bool contains(std::string_view name) const;
    bool empty() const { return entries_.empty(); }
    // Names whose key begins with typedKey(typed), in list order.
    std::vector<std::string> filter(std::string_view typed) const;

    // Per entry: key and name as GBK bytes with ASCII upper-cased (the order of the
    // list), then the name with ASCII upper-cased (so distinct names never compare equal).
    using SortKey = std::tuple<std::string, std::string, std::string>;

private:
    std::vector<RegionEntry> entries_;
    std::vector<SortKey> sortKeys_;
};

// Provinces of the visible database rows plus the province field of every user formula
// line (at least two fields, not comment, blank or deletion line).
RegionList buildProvinceList(FormulaDatabase& db, const std::vector<std::string>& userLines);
// Cities of a province: the database rows whose id is not deleted by the first deletion
// line, plus the city field of every user formula line (at least three fields) of that
// province.
RegionList buildCityList(FormulaDatabase& db, const std::vector<std::string>& userLines,
                         const std::string& province);

}  // namespace pluvora::database
