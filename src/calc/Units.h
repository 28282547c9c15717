// Unit conversions and the number texts that every report, table and tool shares, so that
// each place rounds and prints a value the same way.
//
// Units of the system: flows in L/s with m³/s and m³/h beside them
// (1 m³/s = 1000 L/s = 3600 m³/h); storm intensity q in L/s·ha with i in mm/min and mm/h
// beside it (1 mm/min = 10000/60 L/s·ha); diameters mm; slopes ‰; velocities m/s; depths
// and widths m.
//
// Every text produced here uses a point as decimal separator, whatever the process locale.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pluvora::calc {

// Completes a flow given in one unit into the other two. The caller sets the value it
// knows and zeroes the other two; the first non-zero value in the order L/s, m³/h, m³/s
// decides. All three zero: nothing changes.
void ConvertFlowUnits(double& flow_ls, double& flow_m3s, double& flow_m3h);

// Completes a storm intensity given in one unit into the other two. The first non-zero
// value in the order q (L/s·ha), i (mm/min), i (mm/h) decides. All three zero: nothing
// changes.
void ConvertIntensityUnits(double& q_lsha, double& i_mmMin, double& i_mmH);

// Rounds half up to the given number of decimals (0 to 4 in use): b = x·10^decimals as a
// double, its integer part plus one when the fractional part of b is 0.5 or more, divided
// back. Meant for values that are never negative; a negative value is cut toward zero
// unless its fraction says otherwise (it never does, the fraction is then negative).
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

// Width of a UTF-8 text in pixels, as some font measures it.
using TextWidthFunction = std::function<int(std::string_view utf8)>;

// The default width function, used where no window font is at hand (reports built by the
// command-line tool, tests): a deterministic approximation of a 12-pixel font with one em
// per East Asian wide or full-width character (CJK ideographs, kana, hangul, full-width
// forms and punctuation) and half an em (6 px) per other character. The desktop program
// passes its real font metrics instead.
int defaultTextWidth(std::string_view utf8);

// Appends the fill character until the text measures at least `width_px`; a text already
// that wide comes back unchanged. If appending the fill does not widen the text (a width
// function that gives the fill no width) the text comes back unpadded instead of looping.
std::string PadToWidth(std::string text, int width_px, char32_t fill = U' ',
                       const TextWidthFunction& measure = defaultTextWidth);

// The text that follows the first occurrence of startMarker at or after startPos (a byte
// offset, 0 = the beginning), up to the next occurrence of endMarker after it, or to the
// end of the text when endMarker does not follow. The start marker is expected to be
// present; when it is not (or startPos lies beyond the text) the result is the empty text.
// TextBetween("梯形明沟 n=0.013 m=2", "m=", " ") = "2".
std::string TextBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker, std::size_t startPos = 0);

}  // namespace pluvora::calc
