#include "calc/Units.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace pluvora::calc {

void ConvertFlowUnits(double& flow_ls, double& flow_m3s, double& flow_m3h) {
    if (flow_ls != 0) {
        flow_m3h = flow_ls * 3600 / 1000;
        flow_m3s = flow_ls / 1000;
    } else if (flow_m3h != 0) {
        flow_ls = flow_m3h * 1000 / 3600;
        flow_m3s = flow_m3h / 3600;
    } else if (flow_m3s != 0) {
        flow_ls = flow_m3s * 1000;
        flow_m3h = flow_m3s * 3600;
    }
}

void ConvertIntensityUnits(double& q_lsha, double& i_mmMin, double& i_mmH) {
    if (q_lsha != 0) {
        i_mmMin = q_lsha * 60 / 10000;
        i_mmH = i_mmMin * 60;
    } else if (i_mmMin != 0) {
        q_lsha = i_mmMin / 60 * 10000;
        i_mmH = i_mmMin * 60;
    } else if (i_mmH != 0) {
        i_mmMin = i_mmH / 60;
        q_lsha = i_mmH / 60 / 60 * 10000;
    }
}

namespace {

// 10^n as a double; exact for the small n in use.
double powerOfTen(int n) {
    double p = 1;
    for (int k = 0; k < n; ++k) p *= 10;
    for (int k = 0; k > n; --k) p /= 10;
    return p;
}

// The exact decimal expansion of a finite double in fixed notation, without sign.
std::string exactDecimal(double magnitude) {
    // A double has at most 1074 significant fraction digits and 309 integer digits.
    char buf[1500];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 1074);
    if (ec != std::errc()) throw std::logic_error("number text: buffer too small");
    return std::string(buf, end);
}

// Fixed notation with `decimals` decimals, ties rounded away from zero on the exact value
// of the double (what a reader of the printed number expects of 0.125 → 0.13).
std::string fixedText(double value, int decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (decimals < 0) decimals = 0;
    std::string digits = exactDecimal(std::fabs(value));
    std::size_t point = digits.find('.');
    std::string intPart = digits.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : digits.substr(point + 1);
    frac.resize(std::max<std::size_t>(frac.size(), decimals + 1), '0');
    bool roundUp = frac[decimals] >= '5';
    std::string kept = intPart + frac.substr(0, decimals);
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i >= 0)
            ++kept[i];
        else
            kept.insert(kept.begin(), '1');
    }
    std::string out = kept.substr(0, kept.size() - decimals);
    if (decimals > 0) out += "." + kept.substr(kept.size() - decimals);
    bool allZero = out.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !allZero) out.insert(out.begin(), '-');
    return out;
}

}  // namespace

double RoundHalfUp(int decimals, double value) {
    const double p = powerOfTen(decimals);
    const double b = value * p;
    double t = std::trunc(b);
    if (b - t >= 0.5) t += 1;
    return t / p;
}

std::string FormatFixed(int decimals, double value) {
    return fixedText(RoundHalfUp(decimals, value), decimals);
}

std::string FormatGeneral(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0";

    // d.dddddddddddddde±x: the value correctly rounded to 15 significant digits.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    if (ec != std::errc()) throw std::logic_error("number text: buffer too small");
    std::string s(buf, end);
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    std::size_t e = s.find('e');
    int exponent = std::stoi(s.substr(e + 1));
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                out = digits + std::string(intDigits - digits.size(), '0');
            } else {
                out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
            }
        } else {
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    }
    return negative ? "-" + out : out;
}

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    auto next = args.begin();
    auto take = [&](bool number) -> const FormatArg& {
        if (next == args.end()) throw std::invalid_argument("format: too few arguments for \"" + std::string(format) + "\"");
        if (next->isNumber != number)
            throw std::invalid_argument("format: wrong kind of argument for \"" + std::string(format) + "\"");
        return *next++;
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 >= format.size()) throw std::invalid_argument("format: lone % at the end");
        char k = format[++i];
        switch (k) {
        case '%': out += '%'; break;
        case 'g': out += FormatGeneral(take(true).number); break;
        case 's': out += take(false).text; break;
        case 'f': out += fixedText(take(true).number, 2); break;
        case 'd': out += fixedText(std::trunc(take(true).number), 0); break;
        case '.': {
            std::size_t j = i + 1;
            int decimals = 0;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') decimals = decimals * 10 + (format[j++] - '0');
            if (j == i + 1 || j >= format.size() || format[j] != 'f')
                throw std::invalid_argument("format: unsupported placeholder in \"" + std::string(format) + "\"");
            out += fixedText(take(true).number, decimals);
            i = j;
            break;
        }
        default: throw std::invalid_argument("format: unsupported placeholder in \"" + std::string(format) + "\"");
        }
    }
    return out;
}

namespace {

// Decodes the next code point of UTF-8 text at pos; a malformed byte counts as one
// character of its own.
char32_t nextCodePoint(std::string_view s, std::size_t& pos) {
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

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::string encodeUtf8(char32_t c) {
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

}  // namespace

int defaultTextWidth(std::string_view utf8) {
    constexpr int kEm = 12;
    int width = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) width += isWide(nextCodePoint(utf8, pos)) ? kEm : kEm / 2;
    return width;
}

std::string PadToWidth(std::string text, int width_px, char32_t fill, const TextWidthFunction& measure) {
    const std::string fillText = encodeUtf8(fill);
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

}  // namespace pluvora::calc
