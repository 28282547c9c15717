// The shared text helpers: the one blank, ASCII case, UTF-8 stepping, quoted fields and the
// one reading of a decimal number.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "text/Number.h"
#include "text/Text.h"

using namespace pluvora::text;
using namespace std::string_literals;

namespace {

TEST(Trim, CutsTheBlanksUpToTheSpaceAndNothingElse) {
    const struct {
        std::string in, want;
    } cases[] = {
        {"  a b  ", "a b"},                       // inner blanks stay
        {"\t\r\n a \r\n", "a"},
        {"\v\fa\x01\x1f", "a"},                   // every control character is a blank
        {"\x20x\x20", "x"},                       // the space itself (0x20): the last blank
        {"\x21x\x21", "\x21x\x21"},               // "!" (0x21): the first byte that is none
        {"\x7fx\x7f", "\x7fx\x7f"},               // DEL is no blank
        {"\x00x\x00"s, "x"},                      // NUL is a blank
        {"\xe3\x80\x80值\xe3\x80\x80", "\xe3\x80\x80值\xe3\x80\x80"},  // full-width space kept
        {"\xc2\xa0x", "\xc2\xa0x"},               // no-break space (bytes ≥ 0x80) kept
        {" \t ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim(c.in), c.want) << c.in;
        EXPECT_EQ(TrimView(c.in), c.want) << c.in;
    }
}

TEST(AsciiCase, UpperCasesOnlyTheLettersAToZ) {
    EXPECT_EQ(ToUpperAscii("`az{AZ@[中lg"s), "`AZ{AZ@[中LG");  // neighbours of a and z unchanged
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Ganguan", "GANGUAN", true}, {"dn", "DN", true},     {"a", "b", false},
        {"ab", "abc", false},         {"`", "@", false},      {"{", "[", false},
        {"中文", "中文", true},       {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(EqualsIgnoreAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST(Utf8, StepsWholeCharactersAndSingleBadBytes) {
    struct Case {
        std::string text;
        std::size_t count;
        std::size_t want;  // byte offset after `count` characters
    };
    const Case cases[] = {
        {"P=5", 2, 2},
        {"P\u22655", 2, 4},                 // "≥" is three bytes
        {"\u91cd\u5e86x", 2, 6},
        {"\U00020000ab", 1, 4},             // four-byte character
        {"\x80P=5", 2, 2},                  // a stray continuation byte is one character
        {"\xe4\xb8P=", 2, 2},               // a cut sequence: each byte its own
        {"\xff\xfe", 1, 1},
        {"ab", 5, 2},                       // fewer characters than asked
        {"", 2, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SkipCharacters(c.text, c.count), c.want) << c.text;

    const std::string s = "a\u00e9\u4e2d\U0001F600\x80";
    std::size_t pos = 0;
    std::u32string got;
    while (pos < s.size()) got += NextCodePoint(s, pos);
    EXPECT_EQ(got, U"a\u00e9\u4e2d\U0001F600\uFFFD");
    for (char32_t c : {U'a', U'\u00e9', U'\u4e2d', U'\U0001F600'}) {
        const std::string e = EncodeUtf8(c);
        std::size_t p = 0;
        EXPECT_EQ(NextCodePoint(e, p), c);
        EXPECT_EQ(p, e.size());
    }
}

TEST(QuotedField, DoubledQuotesReadBackAsWritten) {
    struct Case {
        std::string line;
        std::string want;
        std::size_t after;  // position after the quoted run
    };
    const Case cases[] = {
        {R"("a""b"c)", R"(a"b)", 6},
        {R"("a,b|c",x)", "a,b|c", 7},
        {R"("")", "", 2},
        {R"("""")", R"(")", 4},
        {R"("open)", "open", 5},            // no closing quote: to the end
        {R"(")", "", 1},
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        EXPECT_EQ(ReadQuoted(c.line, pos), c.want) << c.line;
        EXPECT_EQ(pos, c.after) << c.line;
    }
    for (const std::string field : {"", "plain", R"(say "hi")", R"("")", "a,b c"}) {
        const std::string quoted = Quote(field);
        std::size_t pos = 0;
        EXPECT_EQ(ReadQuoted(quoted, pos), field);
        EXPECT_EQ(pos, quoted.size());
    }
}

TEST(Excerpt, QuotedInputIsCutBetweenCharactersAfterTheLimit) {
    const struct {
        std::string in;
        std::size_t max;
        std::string want;
    } cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},               // exactly at the limit: whole
        {"abcd", 3, "abc…"},             // one over: cut
        {"管段编", 3, "管段编"},          // characters, not bytes, are counted
        {"管段编号", 3, "管段编…"},
        {"a管b", 2, "a管…"},
        {"\xff\xfe" "ab", 3, "\xff\xfe" "a…"},  // a stray byte counts as one character
        {"abc", 0, "…"},
    };
    for (const auto& c : cases) EXPECT_EQ(Excerpt(c.in, c.max), c.want) << c.in << " / " << c.max;

    // The default length, and a field of a megabyte quoted in a message.
    const std::string atLimit(kExcerptCharacters, 'x');
    EXPECT_EQ(Excerpt(atLimit), atLimit);
    const std::string huge(1 << 20, '7');
    EXPECT_EQ(Excerpt(huge), std::string(kExcerptCharacters, '7') + "…");
    try {
        textToFloat(huge + "x");
        ADD_FAILURE() << "a text that is no number was read";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "\"" + Excerpt(huge) + "\" 不是有效的数值");
    }
}

TEST(TextToFloat, OneStrictReadingOfADecimalNumber) {
    const struct {
        const char* text;
        std::optional<double> want;
    } cases[] = {
        {"1.5", 1.5},      {" 1.5 ", 1.5},    {"\t7\r\n", 7},     {"\v7\f", 7},
        {"+2", 2},         {"-2", -2},        {"-0.5", -0.5},     {".5", 0.5},
        {"5.", 5},         {"1e3", 1000},     {"2.5E-2", 0.025},  {"0", 0},
        {"", std::nullopt},      {"  ", std::nullopt},     {"+", std::nullopt},
        {"--2", std::nullopt},   {"+-2", std::nullopt},    {"- 2", std::nullopt},
        {"1,5", std::nullopt},   {"1 5", std::nullopt},    {"1.5x", std::nullopt},
        {"inf", std::nullopt},   {"-inf", std::nullopt},   {"nan", std::nullopt},
        {"1e999", std::nullopt}, {"0x10", std::nullopt},   {"e3", std::nullopt},
        {"\xe3\x80\x80" "5", std::nullopt},  // a full-width space is no blank
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tryTextToFloat(c.text), c.want) << '"' << c.text << '"';
        if (c.want) {
            EXPECT_EQ(textToFloat(c.text), *c.want);
        } else {
            EXPECT_THROW(textToFloat(c.text), ConversionError) << c.text;
        }
    }
    try {
        textToFloat("1,5");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "\"1,5\" 不是有效的数值");
    }
}

TEST(FiveDecimals, AtMostFiveDecimalsWithoutTrailingZeros) {
    const struct {
        double value;
        const char* want;
    } cases[] = {
        {12.345678, "12.34568"},
        {2, "2"},
        {0.92627, "0.92627"},
        {33.0754, "33.0754"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {0.000004, "0"},        // below half of the fifth decimal: 0
        {-0.000004, "0"},       // never "-0"
        {0.000006, "0.00001"},
        {0.015625, "0.01563"},  // an exact tie of the double: away from zero
        {9.999996, "10"},       // the carry runs into the integer part
        {123456789.123456, "123456789.12346"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatUpToFiveDecimals(c.value), c.want) << c.value;
}

TEST(NumberTexts, ReadAndWriteAPointUnderADecimalCommaLocale) {
    // A desktop toolkit adopts the locale of the environment; the core's texts must not.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the decimal-comma locale is not installed";
    EXPECT_EQ(FormatUpToFiveDecimals(16105.012634), "16105.01263");
    EXPECT_EQ(FormatGeneral(553.174), "553.174");
    EXPECT_EQ(FormatFixed(2, 34.705), "34.71");
    EXPECT_EQ(tryTextToFloat("16105.01263"), 16105.01263);
    EXPECT_EQ(tryTextToFloat("16105,01263"), std::nullopt);
    EXPECT_EQ(FormatText("%.3f|%f|%g", {0.043, 1.5, 0.4}), "0.043|1.50|0.4");
    std::setlocale(LC_ALL, "C");
}

}  // namespace
