// Number texts: reading a decimal number and the texts of every report, table and tool, so
// that each place rounds and prints a value the same way.
//
// Every text written or read here uses a point as decimal separator, whatever the process
// locale (std::to_chars / std::from_chars only).
#pragma once

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pluvora::text {

// A text that should be a number and is not (the message names the text).
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view text);
};

// The one reading of a decimal number (input edits, condition texts, table cells, stored
// lists): blanks around allowed (see IsBlank), then one optional sign "+" or "-", then a
// digit or a point, then digits with an optional point and an optional exponent
// ("1e3", "2.5E-2"). Nothing else may follow. The value must be finite: "inf", "nan",
// hexadecimal and "1e999" are no numbers.
std::optional<double> tryTextToFloat(std::string_view text);
// The same; throws ConversionError when the text is no number (also for an empty text).
double textToFloat(std::string_view text);

// Rounds half away from zero to the given number of decimals (0 to 4 in use): b = |x|·10^decimals
// as a double, its integer part plus one when the fractional part of b is 0.5 or more,
// divided back, with the sign of x. A negative value is the mirror of its magnitude
// (−0.4996 → −0.5 at 3 decimals, −2.5 → −3 at 0): inverts below datum zero are rounded like
// those above it.
double RoundHalfUp(int decimals, double value);

// The fixed-decimal text: RoundHalfUp(decimals, value) with at least one integer digit,
// exactly `decimals` decimals (trailing zeros kept), no thousands separator.
// FormatFixed(3, 2) = "2.000", FormatFixed(1, 0.04) = "0.0".
std::string FormatFixed(int decimals, double value);

// The general number text ("%g" of every report format): the shortest text with at most 15
// significant digits, no trailing zeros and no trailing point (0.4, 1, 0.123). Fixed
// notation when the value, rounded to 15 significant digits, is 0.00001 or more in
// magnitude and has at most 15 digits before the point; exponent notation outside that
// range, written as mantissa, "E" and the decimal exponent without plus sign or leading
// zeros (1E-6, 1.5E20, -2.5E-8). Zero is "0"; not-a-number "NAN", infinities "INF"/"-INF".
std::string FormatGeneral(double value);

// The five-decimal form "###0.#####": at least one integer digit, at most five decimals,
// no trailing zeros and no trailing point, no thousands separator; "-0" becomes "0".
// Rounded like every fixed text here: on the exact value of the double, ties away from zero.
std::string FormatUpToFiveDecimals(double value);

// Formats a report or label text. Placeholders: "%g" the general number text, "%s" a
// text, "%f" fixed with two decimals, "%.Nf" fixed with N decimals (plain rounding of the
// value, not RoundHalfUp), "%d" a whole number, "%%" a percent sign. Arguments are used in
// order; a placeholder without an argument, or an argument of the wrong kind, throws
// std::invalid_argument.
struct FormatArg {
    FormatArg(double v) : isNumber(true), number(v) {}
    FormatArg(int v) : isNumber(true), number(v) {}
    FormatArg(long long v) : isNumber(true), number(static_cast<double>(v)) {}
    FormatArg(std::string_view s) : isNumber(false), text(s) {}
    FormatArg(const std::string& s) : isNumber(false), text(s) {}
    FormatArg(const char* s) : isNumber(false), text(s) {}
    bool isNumber;
    double number = 0;
    std::string text;
};
std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace pluvora::text
