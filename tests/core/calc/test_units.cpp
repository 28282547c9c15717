// Unit conversions, rounding and the number texts of reports and tables.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "calc/Units.h"
#include "text/Number.h"
#include "text/Text.h"

using namespace pluvora::calc;
using namespace pluvora::text;

namespace {

struct FlowCase {
    const char* name;
    double ls, m3s, m3h;           // given (the unknown ones zero)
    double wantLs, wantM3s, wantM3h;
};

TEST(ConvertFlowUnits, CompletesFromTheFirstNonZeroUnit) {
    const FlowCase cases[] = {
        {"from L/s", 10, 0, 0, 10, 0.01, 36},
        {"from m3/h", 0, 0, 36, 10, 0.01, 36},
        {"from m3/s", 0, 0.01, 0, 10, 0.01, 36},
        // L/s comes first, then m³/h, then m³/s: stale values in later units are overwritten.
        {"L/s wins over m3/h", 10, 0, 99, 10, 0.01, 36},
        {"m3/h wins over m3/s", 0, 5, 36, 10, 0.01, 36},
        {"all zero stays zero", 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        double ls = c.ls, m3s = c.m3s, m3h = c.m3h;
        ConvertFlowUnits(ls, m3s, m3h);
        EXPECT_DOUBLE_EQ(ls, c.wantLs) << c.name;
        EXPECT_DOUBLE_EQ(m3s, c.wantM3s) << c.name;
        EXPECT_DOUBLE_EQ(m3h, c.wantM3h) << c.name;
    }
}

TEST(ConvertIntensityUnits, CompletesFromTheFirstNonZeroUnit) {
    const FlowCase cases[] = {
        {"from q", 250, 0, 0, 250, 1.5, 90},
        {"from mm/min", 0, 1.5, 0, 250, 1.5, 90},
        {"from mm/h", 0, 0, 90, 250, 1.5, 90},
        {"q wins over mm/h", 250, 0, 7, 250, 1.5, 90},
        {"mm/min wins over mm/h", 0, 1.5, 7, 250, 1.5, 90},
        {"all zero stays zero", 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        double q = c.ls, perMin = c.m3s, perHour = c.m3h;
        ConvertIntensityUnits(q, perMin, perHour);
        EXPECT_DOUBLE_EQ(q, c.wantLs) << c.name;
        EXPECT_DOUBLE_EQ(perMin, c.wantM3s) << c.name;
        EXPECT_DOUBLE_EQ(perHour, c.wantM3h) << c.name;
    }
}

TEST(RoundHalfUp, RoundsHalvesUpOnTheScaledDouble) {
    struct Case {
        int decimals;
        double value;
        double want;
    };
    const Case cases[] = {
        {2, 0.125, 0.13},   // exact half goes up (not to even)
        {0, 2.5, 3},
        {0, 3.5, 4},
        {0, 0.5, 1},
        {0, 2.4999, 2},
        {1, 0.25, 0.3},
        {1, 0.05, 0.1},     // 0.05·10 rounds to exactly 0.5 as a double
        {3, 93.7494, 93.749},
        {3, 93.7495, 93.75},
        {4, 0.00005, 0.0001},
        {2, 0.375, 0.38},   // exact binary half
        {2, 9.999, 10},     // carries into the integer digits
        {2, 1.005, 1},      // 1.005·100 = 100.49999999999999 as a double: stays down
        {2, 0, 0},
        {2, 12345.678, 12345.68},
        // Negative values: the mirror of the positive rule, half away from zero.
        {3, -0.4996, -0.5},   // |x|·1000 = 499.6, fraction 0.6 ≥ 0.5 → 500 → −0.500
        {3, -0.4994, -0.499}, // 499.4: fraction below one half, stays
        {0, -2.5, -3},        // an exact half goes away from zero
        {0, -2.4999, -2},
        {2, -0.125, -0.13},
        {3, -1.0098, -1.01},  // 1009.8 → 1010
        {2, -1.005, -1},      // 100.49999999999999 as a double: stays, as for +1.005
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundHalfUp(c.decimals, c.value), c.want) << c.decimals << " decimals of " << c.value;
}

TEST(FormatFixed, ExactlyTheGivenDecimalsAfterRoundingHalfUp) {
    struct Case {
        int decimals;
        double value;
        const char* want;
    };
    const Case cases[] = {
        {3, 2, "2.000"},
        {1, 0.04, "0.0"},
        {1, 0.05, "0.1"},
        {2, 0.125, "0.13"},
        {2, 93.749, "93.75"},
        {2, 337.5, "337.50"},
        {2, 9.999, "10.00"},
        {2, 9.995, "9.99"},   // 9.995 is 9.99499999… as a double
        {1, 9.96, "10.0"},
        {4, 0.00005, "0.0001"},
        {4, 0.0000499, "0.0000"},
        {2, 1234567.891, "1234567.89"},  // no thousands separator
        {3, 0.043, "0.043"},
        // Negative values, half away from zero like the positive ones.
        {3, -0.4996, "-0.500"},  // not "-0.499"
        {3, -1.0098, "-1.010"},  // not "-1.009"
        {1, -0.05, "-0.1"},
        {2, -0.004, "0.00"},     // rounds to zero: no minus sign
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.decimals, c.value), c.want) << c.decimals << " of " << c.value;
}

TEST(FormatGeneral, ShortestTextWithFifteenDigits) {
    struct Case {
        double value;
        const char* want;
    };
    const Case cases[] = {
        {0.40, "0.4"},
        {3.0, "3"},
        {0.123, "0.123"},
        {1, "1"},
        {0, "0"},
        {-0.0, "0"},
        {-2.5, "-2.5"},
        {93.75, "93.75"},
        {0.1 + 0.2, "0.3"},                 // 0.30000000000000004 has more than 15 digits
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {110.0, "110"},
        {1234500, "1234500"},
        {0.043000000000000003, "0.043"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.value), c.want) << c.value;
}

TEST(FormatGeneral, SwitchesToExponentBelowOneHundredThousandthAndPastFifteenIntegerDigits) {
    struct Case {
        double value;
        const char* want;
    };
    const Case cases[] = {
        {0.00001, "0.00001"},                     // the smallest fixed magnitude
        {0.000012345, "0.000012345"},
        {-0.00001, "-0.00001"},
        {0.0000099, "9.9E-6"},
        {0.000001, "1E-6"},
        {0.00000999999999999999, "9.99999999999999E-6"},
        {0.000009999999999999999, "0.00001"},     // rounds to 1.00000000000000E-5 at 15 digits
        {2.5e-8, "2.5E-8"},
        {-2.5e-8, "-2.5E-8"},
        {123456789012345.0, "123456789012345"},   // 15 integer digits: fixed
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},                           // 16 integer digits: exponent
        {9999999999999999.0, "1E16"},             // rounds up to 16 digits
        {1.5e20, "1.5E20"},
        {1234567890123456789.0, "1.23456789012346E18"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.value), c.want) << c.value;
}

TEST(NumberTexts, UseAPointWhateverTheProcessLocale) {
    // A desktop toolkit sets the locale from the environment; the texts must not follow it.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the decimal-comma locale is not installed";
    EXPECT_EQ(FormatGeneral(0.4), "0.4");
    EXPECT_EQ(FormatFixed(2, 93.749), "93.75");
    EXPECT_EQ(FormatText("%.3f|%f", {0.043, 1.5}), "0.043|1.50");
    std::setlocale(LC_ALL, "C");
}

TEST(FormatText, FillsThePlaceholdersOfReportFormats) {
    EXPECT_EQ(FormatText("      暴雨强度q = %g(L/S.ha)", {403.617}), "      暴雨强度q = 403.617(L/S.ha)");
    EXPECT_EQ(FormatText("流量：%.2f L/s (%.2f m3/h) 流速：%.2f m/s", {93.74938, 337.4978, 1.17187}),
              "流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s");
    EXPECT_EQ(FormatText("有效水深：%.3f m  流速：%.2f m/s", {0.043, 0.5861}), "有效水深：0.043 m  流速：0.59 m/s");
    EXPECT_EQ(FormatText("%s-%s 室外详算结果.xlsx", {"广东省", "深圳市"}), "广东省-深圳市 室外详算结果.xlsx");
    EXPECT_EQ(FormatText("%f", {2}), "2.00");
    EXPECT_EQ(FormatText("%d%%", {45}), "45%");
    // Ties of the printed value go up, as 0.125 reads.
    EXPECT_EQ(FormatText("%.2f", {0.125}), "0.13");
    EXPECT_EQ(FormatText("%.1f", {0.25}), "0.3");
    EXPECT_EQ(FormatText("%.2f", {-0.001}), "0.00");
}

TEST(FormatText, RejectsMissingOrMismatchedArguments) {
    EXPECT_THROW(FormatText("%g and %g", {1.0}), std::invalid_argument);
    EXPECT_THROW(FormatText("%g", {"text"}), std::invalid_argument);
    EXPECT_THROW(FormatText("%s", {1.0}), std::invalid_argument);
    EXPECT_THROW(FormatText("%x", {1.0}), std::invalid_argument);
}

TEST(PadToWidth, AppendsTheFillUntilTheTextIsWideEnough) {
    // Default table: 12 px per wide character, 6 px per other character.
    EXPECT_EQ(defaultTextWidth("P = 5年"), 5 * 6 + 12);
    EXPECT_EQ(defaultTextWidth("重现期"), 36);
    EXPECT_EQ(PadToWidth("abc", 30), "abc  ");          // 18 → 30
    EXPECT_EQ(PadToWidth("ab", 17), "ab ");             // 12 → 18, the first width ≥ 17
    EXPECT_EQ(PadToWidth("重现期", 30), "重现期");       // already wide enough
    EXPECT_EQ(PadToWidth("", 12), "  ");
    EXPECT_EQ(PadToWidth("x", 24, U'　'), "x　　");      // a wide fill character
}

TEST(PadToWidth, MeasuresWithTheFunctionItIsGiven) {
    auto sevenPerByte = [](std::string_view s) { return static_cast<int>(s.size()) * 7; };
    EXPECT_EQ(PadToWidth("ab", 30, U'.', sevenPerByte), "ab...");  // 14, 21, 28, 35
    // A measure that gives the fill no width must not loop for ever.
    auto fillIsInvisible = [](std::string_view s) {
        int w = 0;
        for (char c : s) w += c == ' ' ? 0 : 6;
        return w;
    };
    EXPECT_EQ(PadToWidth("abc", 100, U' ', fillIsInvisible), "abc");
}

TEST(TextBetween, ReadsTheValueAfterAMarker) {
    struct Case {
        const char* text;
        const char* start;
        const char* end;
        std::size_t from;
        const char* want;
    };
    const Case cases[] = {
        {"梯形明沟 n=0.013 m=2", "n=", " ", 0, "0.013"},
        {"梯形明沟 n=0.013 m=2", "m=", " ", 0, "2"},          // no blank follows: to the end
        {"0.4×0.043", "×", " ", 0, "0.043"},
        {"矩形明沟 n=0.02 ", "n=", " ", 0, "0.02"},
        {"a=1 a=2 a=3", "a=", " ", 1, "2"},                   // first occurrence at or after the position
        {"a=1 a=2 a=3", "a=", " ", 4, "2"},
        {"n= 0.013", "n=", " ", 0, ""},                        // end marker right after the start marker
        {"n=0.013", "m=", " ", 0, ""},                         // start marker missing
        {"n=0.013", "n=", " ", 50, ""},                        // position beyond the text
        {"<a>x</a><a>y</a>", "<a>", "</a>", 3, "y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextBetween(c.text, c.start, c.end, c.from), c.want) << c.text << " / " << c.start;
}

}  // namespace
