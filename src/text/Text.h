// The text helpers every module shares: blanks, ASCII case, UTF-8 stepping, quoted fields,
// padding to a width and the text between two markers. The lowest module of the core: it
// includes nothing of the program.
//
// Texts are UTF-8 bytes in std::string / std::string_view throughout.
//
// The one idea of a blank: a byte from 0x00 to 0x20, i.e. the space and the ASCII control
// characters (tab, CR, LF, vertical tab, form feed, ...). DEL (0x7F) and every byte of a
// non-ASCII character are no blanks, so trimming never cuts into a UTF-8 sequence and a
// full-width space (U+3000) is kept.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pluvora::text {

constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The text without blanks at either end.
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);

// ASCII letters a-z upper-cased; every other byte unchanged (so UTF-8 text stays intact).
constexpr char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string ToUpperAscii(std::string s);
// Equal when upper-casing the ASCII letters of both makes them equal.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// UTF-8 stepping. A well-formed sequence (a lead byte and its continuation bytes) is one
// character; any other byte (a stray continuation byte, a bad lead, a sequence cut short)
// is a character of its own, decoded as U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& pos);
// The byte offset after the first `count` characters of s (s.size() when it has fewer).
std::size_t SkipCharacters(std::string_view s, std::size_t count);
std::string EncodeUtf8(char32_t c);

// Input quoted in a message (a cell, a field, a file name typed by the user) at a readable
// length: a text of more than `maxCharacters` characters is cut after that many characters
// and "…" is appended; a shorter text comes back whole. Cuts only between characters.
inline constexpr std::size_t kExcerptCharacters = 40;
std::string Excerpt(std::string_view s, std::size_t maxCharacters = kExcerptCharacters);

// Quoting with doubled quotes: a quoted field is '"', its text with every '"' doubled,
// '"'. ReadQuoted starts at the opening quote s[pos] and returns the text, leaving pos after
// the closing quote (or at the end of s when the closing quote is missing).
std::string Quote(std::string_view field);
std::string ReadQuoted(std::string_view s, std::size_t& pos);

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

}  // namespace pluvora::text
