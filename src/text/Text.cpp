#include "text/Text.h"

namespace pluvora::text {

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string ToUpperAscii(std::string s) {
    for (char& c : s) c = ToUpperAscii(c);
    return s;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
    return true;
}

char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    auto b = static_cast<unsigned char>(s[pos]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || pos + len > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[pos + k]);
        if ((c >> 6) != 2) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    pos += len;
    return cp;
}

std::size_t SkipCharacters(std::string_view s, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < count && pos < s.size(); ++k) NextCodePoint(s, pos);
    return pos;
}

std::string EncodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string Excerpt(std::string_view s, std::size_t maxCharacters) {
    const std::size_t cut = SkipCharacters(s, maxCharacters);
    if (cut >= s.size()) return std::string(s);
    return std::string(s.substr(0, cut)) + "…";
}

std::string Quote(std::string_view field) {
    std::string out = "\"";
    for (char ch : field) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
    return out;
}

std::string ReadQuoted(std::string_view s, std::size_t& pos) {
    std::string field;
    ++pos;  // the opening quote
    while (pos < s.size()) {
        if (s[pos] == '"') {
            if (pos + 1 < s.size() && s[pos + 1] == '"') {
                field += '"';
                pos += 2;
                continue;
            }
            ++pos;  // the closing quote
            break;
        }
        field += s[pos++];
    }
    return field;
}

namespace {

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

int defaultTextWidth(std::string_view utf8) {
    constexpr int kEm = 12;
    int width = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) width += isWide(NextCodePoint(utf8, pos)) ? kEm : kEm / 2;
    return width;
}

std::string PadToWidth(std::string text, int width_px, char32_t fill, const TextWidthFunction& measure) {
    const std::string fillText = EncodeUtf8(fill);
    int current = measure(text);
    while (current < width_px) {
        text += fillText;
        int wider = measure(text);
        if (wider <= current) {
            text.resize(text.size() - fillText.size());
            break;
        }
        current = wider;
    }
    return text;
}

std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                        std::size_t startPos) {
    if (startPos > text.size()) return {};
    std::size_t start = text.find(startMarker, startPos);
    if (start == std::string_view::npos) return {};
    start += startMarker.size();
    std::size_t stop = endMarker.empty() ? std::string_view::npos : text.find(endMarker, start);
    if (stop == std::string_view::npos) return std::string(text.substr(start));
    return std::string(text.substr(start, stop - start));
}

}  // namespace pluvora::text
