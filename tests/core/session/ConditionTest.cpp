// The condition grammar of the automatic formula choice and the "###0.#####" number text.
#include <gtest/gtest.h>

#include "calc/FormulaChoice.h"
#include "formula/FormulaCondition.h"
#include "text/Number.h"

using namespace pluvora::calc;
using namespace pluvora::text;

TEST(Condition, HoldsTable) {
    struct Row {
        const char* condition;
        double P, t;
        bool holds;
    };
    const Row rows[] = {
        {"", 7, 300, true},
        {"P≥2|P≤10", 2, 10, true},
        {"P≥2|P≤10", 10, 10, true},
        {"P≥2|P≤10", 1, 10, false},
        {"P≥2|P≤10", 10.5, 10, false},
        {"P=5", 5, 10, true},
        {"p=5", 5, 10, true},
        {"P=5", 5.0001, 10, false},
        {"P>2|T<120", 3, 119, true},
        {"P>2|T<120", 3, 120, false},
        {"P>2|T<120", 2, 60, false},
        {"t≥120|t≤1440", 5, 120, true},
        {"t≥120|t≤1440", 5, 1441, false},
        {"T>5", 0.5, 5.5, true},
        {"P<3", 2.99, 1, true},
        {"X=3", 2, 2, false},  // no operator: never holds
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.condition) + " P=" + std::to_string(r.P) + " t=" + std::to_string(r.t));
        EXPECT_EQ(conditionHolds(r.condition, r.P, r.t), r.holds);
    }
}

TEST(Condition, MalformedNumberPartRaisesConversionError) {
    for (const char* bad : {"P>2|T<=120", "P>=2", "P=", "P=2|", "P = 2", "P≥a"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(conditionHolds(bad, 3, 10), ConversionError);
        std::string why;
        EXPECT_FALSE(conditionParses(bad, &why));
        EXPECT_FALSE(why.empty());
    }
    EXPECT_TRUE(conditionParses("P≥2|P≤10"));
    EXPECT_TRUE(conditionParses(""));
    try {
        conditionHolds("P>2|T<=120", 3, 10);
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "\"=120\" 不是有效的数值");
    }
}

TEST(Condition, ReturnPeriodOfPEqualsCondition) {
    EXPECT_EQ(conditionReturnPeriod("P=2"), 2);
    EXPECT_EQ(conditionReturnPeriod("P=0.5"), 0.5);
    EXPECT_THROW(conditionReturnPeriod("P≥"), ConversionError);
}

TEST(TextToFloat, AcceptsPlainDecimalsOnly) {
    EXPECT_EQ(textToFloat("5"), 5);
    EXPECT_EQ(textToFloat(" 0.65 "), 0.65);
    EXPECT_EQ(textToFloat(".5"), 0.5);
    EXPECT_EQ(textToFloat("-2"), -2);
    EXPECT_EQ(textToFloat("1e3"), 1000);
    for (const char* bad : {"", " ", "abc", "1,5", "5a", "inf", "nan", "0x10", "--1", "+"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(tryTextToFloat(bad).has_value());
    }
}

TEST(FiveDecimals, Table) {
    struct Row {
        double v;
        const char* text;
    };
    const Row rows[] = {{0, "0"},       {1, "1"},           {2.5, "2.5"},         {12.345678, "12.34568"},
                        {0.000004, "0"}, {1234567.1, "1234567.1"}, {-1.25, "-1.25"}, {-0.000001, "0"},
                        {9.999999, "10"}};
    for (const auto& r : rows) EXPECT_EQ(FormatUpToFiveDecimals(r.v), r.text) << r.v;
}

TEST(IntervalVariable, Table) {
    struct Row {
        const char* text;
        double P, t;
        const char* value;
    };
    const Row rows[] = {
        {"12.8P^0.231", 5, 10, "18.56402"},         // 12.8·5^0.231, not 12.85^0.231
        {"0.5+0.1*P", 2, 10, "0.7"},
        {"30.239-3.067ln(P-4.527)", 10, 10, "25.02563"},   // 30.239 - 3.067·ln(5.473)
        {"0.8lg(P)", 100, 10, "1.6"},
        {"t/10+p", 3, 25, "5.5"},
        {"(1+0.5)P", 2, 10, "3"},                   // a ")" before P multiplies: 1.5·2
        {"(t+5)/(1+1)T", 4, 5, "25"},               // (5+5)/2·5 = 25; ")" before T likewise
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(EvalIntervalVariable(r.text, r.P, r.t), r.value);
    }
    // A coefficient that begins with a logarithm begins with "*": the evaluator's underflow.
    try {
        EvalIntervalVariable("ln(P)", 5, 10);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unbalanced stack or queue operation");
    }
}
