#include "text/Number.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "text/Text.h"

namespace pluvora::text {

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("\"" + Excerpt(text) + "\" 不是有效的数值") {}

std::optional<double> tryTextToFloat(std::string_view text) {
    const std::string_view t = TrimView(text);
    if (t.empty()) return std::nullopt;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    bool negative = false;
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    if (first == last || !((*first >= '0' && *first <= '9') || *first == '.')) return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || ptr != last || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

double textToFloat(std::string_view text) {
    if (auto v = tryTextToFloat(text)) return *v;
    throw ConversionError(text);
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
    // A negative value rounds as the mirror of its magnitude: -0.4996 → -0.500, not -0.499.
    if (value < 0) return -RoundHalfUp(decimals, -value);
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
    int exponent = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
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

std::string FormatUpToFiveDecimals(double value) {
    std::string s = fixedText(value, 5);
    if (s == "NAN" || s == "INF" || s == "-INF") return s;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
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

}  // namespace pluvora::text
