// An ini file with the semantics of Windows private-profile files, for the settings file
// "options.ini" and the custom pipe file "自定义管道.ini".
//
// Form: "[section]" lines, then "key=value" lines; lines starting with ";" are comments.
// The whole file is read into memory when the object is made and written back by save().
//
// Semantics, as private-profile files have them:
//   - section and key names are matched without regard to ASCII letter case, with
//     blanks around them ignored; the first matching section and the first matching key
//     in it count;
//   - sections() lists the section names in file order (each name once, as first spelt);
//   - a value is read trimmed, and a value enclosed in a pair of double or single quotes
//     loses that pair; a missing key reads as the default;
//   - readInteger reads a decimal whole number (or hexadecimal with "0x" or "$"),
//     otherwise the default; readBool is readInteger(...) != 0 and writeBool writes
//     "1" or "0";
//   - writeString replaces the value of the first matching key in place, appends a
//     new key at the end of its section, and appends a new section at the end of the
//     file; the value is written as given (no quoting). Comments, blank lines and the
//     order of everything else are kept.
//
// Encoding: a byte-order mark (UTF-8, UTF-16) is detected, otherwise the bytes are GBK;
// save() writes in the encoding read (GBK for a new file), CR LF line ends, atomically.
// Names and values are UTF-8 inside.
//
// Cost: the sections are indexed once when the file is read (and again after a change that
// adds or removes lines): finding a section takes constant time, finding a key a pass over
// its section's lines, so reading the keys of every section of a large file takes time in
// proportion to the file.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Encoding.h"

namespace pluvora::platform {

class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    // Reads the file when it exists; a missing file is an empty ini. Throws IniFileError
    // when the file exists but cannot be read or decoded.
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    std::vector<std::string> sections() const;
    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    // Key names of a section in file order.
    std::vector<std::string> keys(std::string_view section) const;

    std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    long long readInteger(std::string_view section, std::string_view key, long long def = 0) const;
    bool readBool(std::string_view section, std::string_view key, bool def = false) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, long long value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void deleteKey(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);

    // Writes the whole file atomically. Throws IniFileError.
    void save() const;

private:
    struct Line {
        std::string text;     // the line as read or made
        std::string section;  // for section lines: the name (trimmed); else empty
        std::string key;      // for key lines: the key (trimmed); else empty
        bool isSection = false;
        bool isKey = false;
        // Kept by reindex() for section lines: one past the section's last line, and
        // whether no section line of the same name comes before this one.
        std::size_t end = 0;
        bool firstOfName = false;
    };
    // Index of the first section line matching, or npos.
    std::size_t findSection(std::string_view section) const;
    // Index of the first key line matching in the first section matching, or npos.
    std::size_t findKey(std::string_view section, std::string_view key) const;
    // Sets every section line's end and firstOfName and rebuilds sectionLines_.
    void reindex();

    std::filesystem::path path_;
    std::vector<Line> lines_;
    TextEncoding encoding_ = TextEncoding::Gbk;
    // Folded section name (trimmed, ASCII upper case) -> its first section line.
    std::unordered_map<std::string, std::size_t> sectionLines_;
};

}  // namespace pluvora::platform
