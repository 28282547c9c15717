#include "platform/IniFile.h"

#include <charconv>
#include <system_error>

#include "platform/FileIo.h"
#include "text/Text.h"

namespace pluvora::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// The form in which section names are indexed: trimmed, ASCII letters in upper case.
std::string folded(std::string_view name) { return text::ToUpperAscii(text::Trim(name)); }

}  // namespace

IniFile::IniFile(fs::path path) : path_(std::move(path)) {
    std::error_code ec;
    if (!fs::exists(path_, ec)) return;
    DecodedText text;
    try {
        text = decodeText(readFileBytes(path_));
    } catch (const std::exception& e) {
        throw IniFileError("无法读取" + path_.filename().string() + "：" + e.what());
    }
    encoding_ = text.encoding;
    const std::string_view s = text.utf8;
    std::size_t start = 0;
    while (start < s.size()) {
        const std::size_t end = s.find_first_of("\r\n", start);
        const std::string_view raw = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        Line line;
        line.text = std::string(raw);
        const std::string_view t = text::TrimView(raw);
        if (!t.empty() && t[0] == '[') {
            const std::size_t close = t.find(']');
            line.isSection = true;
            line.section = text::Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else if (!t.empty() && t[0] != ';') {
            const std::size_t eq = t.find('=');
            if (eq != std::string_view::npos) {
                line.isKey = true;
                line.key = text::Trim(t.substr(0, eq));
            }
        }
        lines_.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        start = end + ((s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1);
    }
    reindex();
}

void IniFile::reindex() {
    sectionLines_.clear();
    Line* open = nullptr;  // the section line whose section the lines are in
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& l = lines_[i];
        if (!l.isSection) continue;
        if (open) open->end = i;
        l.firstOfName = sectionLines_.emplace(folded(l.section), i).second;
        open = &l;
    }
    if (open) open->end = lines_.size();
}

std::size_t IniFile::findSection(std::string_view section) const {
    auto it = sectionLines_.find(folded(section));
    return it == sectionLines_.end() ? npos : it->second;
}

std::size_t IniFile::findKey(std::string_view section, std::string_view key) const {
    const std::size_t s = findSection(section);
    if (s == npos) return npos;
    const std::string_view wanted = text::TrimView(key);
    for (std::size_t i = s + 1; i < lines_[s].end; ++i)
        if (lines_[i].isKey && text::EqualsIgnoreAsciiCase(lines_[i].key, wanted)) return i;
    return npos;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.isSection && l.firstOfName) out.push_back(l.section);
    return out;
}

bool IniFile::sectionExists(std::string_view section) const { return findSection(section) != npos; }

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
    return findKey(section, key) != npos;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    const std::size_t s = findSection(section);
    if (s == npos) return out;
    for (std::size_t i = s + 1; i < lines_[s].end; ++i)
        if (lines_[i].isKey) out.push_back(lines_[i].key);
    return out;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
    const std::size_t k = findKey(section, key);
    if (k == npos) return std::string(def);
    const std::string_view t = lines_[k].text;
    std::string_view v = text::TrimView(t.substr(t.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

long long IniFile::readInteger(std::string_view section, std::string_view key, long long def) const {
    std::string v = readString(section, key);
    if (v.empty()) return def;
    const char* first = v.data();
    const char* last = v.data() + v.size();
    bool negative = false;
    if (*first == '-' || *first == '+') negative = *first++ == '-';
    int base = 10;
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        base = 16;
        first += 2;
    } else if (last - first > 1 && first[0] == '$') {
        base = 16;
        first += 1;
    }
    long long value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, base);
    if (ec != std::errc() || ptr != last || first == last) return def;
    return negative ? -value : value;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    std::string text = text::Trim(key) + "=" + std::string(value);
    std::size_t s = findSection(section);
    if (s == npos) {
        if (!lines_.empty() && !text::Trim(lines_.back().text).empty()) lines_.push_back({"", {}, {}, false, false});
        lines_.push_back({"[" + text::Trim(section) + "]", text::Trim(section), {}, true, false});
        lines_.push_back({text, {}, text::Trim(key), false, true});
        reindex();
        return;
    }
    std::size_t k = findKey(section, key);
    if (k != npos) {
        lines_[k].text = lines_[k].key + "=" + std::string(value);
        return;
    }
    // After the section's last non-blank line.
    std::size_t at = lines_[s].end;
    while (at > s + 1 && text::Trim(lines_[at - 1].text).empty()) --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{text, {}, text::Trim(key), false, true});
    reindex();
}

void IniFile::writeInteger(std::string_view section, std::string_view key, long long value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
    std::size_t k = findKey(section, key);
    if (k == npos) return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
    reindex();
}

void IniFile::eraseSection(std::string_view section) {
    std::size_t s = findSection(section);
    if (s == npos) return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(s), lines_.begin() + static_cast<std::ptrdiff_t>(lines_[s].end));
    reindex();
}

void IniFile::save() const {
    std::string text;
    for (const auto& l : lines_) text += l.text + "\r\n";
    try {
        writeFileAtomically(path_, encodeText(text, encoding_));
    } catch (const std::exception& e) {
        throw IniFileError("无法写入" + path_.filename().string() + "：" + e.what());
    }
}

}  // namespace pluvora::platform
