#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/Number.h"
#include "tools/ToolInput.h"

using namespace pluvora::tools;

TEST(ToolInputTest, ValidatePositiveAcceptsNumbersAboveZeroOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"10", 10},      {"0.5", 0.5},        {" 2.50 ", 2.5},     {"0.001", 0.001}, {"1e-3", 0.001},
        {"0", std::nullopt},   {"0.000", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt},
        {".", std::nullopt},   {"1.2.3", std::nullopt}, {"abc", std::nullopt}, {"10‰", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValidatePositive(c.text), c.value);
    }
}

TEST(ToolInputTest, BalloonTextNamesTheField) {
    EXPECT_EQ(invalidInputText("[雨水流量]"), "出错：[雨水流量]数值有误，请检查！");
    EXPECT_EQ(invalidInputText("[沟宽]"), "出错：[沟宽]数值有误，请检查！");
}

TEST(ToolInputTest, NumberEditCharactersAreDigitsAndThePoint) {
    for (char32_t c : {U'0', U'5', U'9', U'.'}) EXPECT_TRUE(isNumberEditCharacter(c)) << static_cast<int>(c);
    for (char32_t c : {U'/', U':', U',', U'-', U'+', U'e', U' ', U'１', U'。'})
        EXPECT_FALSE(isNumberEditCharacter(c)) << static_cast<int>(c);
}

TEST(ToolInputTest, FlowGivenInOneUnitIsCompleted) {
    struct Case {
        FlowUnit unit;
        double value;
        double ls, m3s, m3h;
    };
    const Case cases[] = {
        {FlowUnit::Ls, 10, 10, 0.01, 36},
        {FlowUnit::M3h, 36, 10, 0.01, 36},
        {FlowUnit::M3s, 0.25, 250, 0.25, 900},
    };
    for (const Case& c : cases) {
        const FlowValues f = flowIn(c.unit, c.value);
        EXPECT_DOUBLE_EQ(f.ls, c.ls);
        EXPECT_DOUBLE_EQ(f.m3s, c.m3s);
        EXPECT_DOUBLE_EQ(f.m3h, c.m3h);
    }
}

TEST(ToolInputTest, NumberInTextReadsTheFirstRunOfDigitsAndPoints) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"dn110", 110},   {"DN75.5", 75.5},   {"110.0", 110}, {"d300", 300},   {"φ50", 50},
        {"De 63mm", 63},  {"dn110|160", 110}, {"dn", 0},      {"", 0},         {"钢管", 0},
        {".5", 5},        {"dn.5x", 5},  // the run starts at the first digit, not at a point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(NumberInText(c.text), c.value);
    }
    // A prefix with a digit is taken for the diameter.
    EXPECT_DOUBLE_EQ(NumberInText("PE100-dn110"), 100);
    // A run that is no number is an error, not 0.
    EXPECT_THROW(NumberInText("dn1.2.3"), pluvora::text::ConversionError);
}
