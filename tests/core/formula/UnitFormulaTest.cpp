// The expression evaluator: values, priorities and the quirks of its postfix conversion,
// and the error texts the program shows.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"

namespace {

struct ValueCase {
    const char* expr;
    double expected;
};

class CalcValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(CalcValue, Evaluates) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(TFormula().Calc(c.expr), c.expected) << "expression [" << c.expr << "]";
}

INSTANTIATE_TEST_SUITE_P(Table, CalcValue, ::testing::Values(
    // blanks: dropped everywhere, also inside a number; a text of blanks is 0
    ValueCase{"   ", 0}, ValueCase{"1 000", 1000}, ValueCase{" 2 * 3 ", 6},
    // a leading sign reads as 0+… / 0-…
    ValueCase{"-5", -5}, ValueCase{"+5", 5}, ValueCase{"-2^2", -4}, ValueCase{"-1-1", -2},
    // priorities and left associativity ("^" and "g" included)
    ValueCase{"2+3*4", 14}, ValueCase{"(2+3)*4", 20}, ValueCase{"7-2-1", 4},
    ValueCase{"8/4/2", 1}, ValueCase{"2^3^2", 64}, ValueCase{"2*3^2", 18},
    ValueCase{"2g8^2", 9}, ValueCase{"2^2g16", 2}, ValueCase{"((1+2)*(3+4))", 21},
    // logarithm operator: L g R = log of R to base L
    ValueCase{"10g100", 2}, ValueCase{"eg1", 0}, ValueCase{"2g0.25", -2},
    // the constants are the short decimals, case-sensitive
    ValueCase{"e", 2.71828}, ValueCase{"∏", 3.1415926}, ValueCase{"2*∏", 6.2831852},
    // "/" by zero gives 0
    ValueCase{"5/0", 0}, ValueCase{"1+5/(2-2)", 1},
    // powers: whole exponents by multiplication (negative bases allowed), others by exp/ln
    ValueCase{"(0-2)^3", -8}, ValueCase{"2^(0-2)", 0.25}, ValueCase{"0^0", 1},
    ValueCase{"0^2.5", 0}, ValueCase{"4^0.5", 2}, ValueCase{"(0-3)^0", 1},
    // number literals
    ValueCase{".5+5.", 5.5}, ValueCase{"1e3", 1000}, ValueCase{"2E2", 200}, ValueCase{"007", 7},
    // a surplus ")" only empties the operator stack
    ValueCase{"2+3)*4", 20}, ValueCase{"2*3)+1", 7},
    // two operands without an operator: no error; a list without operator gives 0, and
    // what is left on the value stack is ignored
    ValueCase{"2(3)", 0}, ValueCase{"(2)(3)", 0}, ValueCase{"1+2(3)", 5}));

struct ErrorCase {
    const char* expr;
    const char* message;
};

class CalcError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CalcError, ThrowsTheProgramsMessage) {
    const auto& c = GetParam();
    try {
        double v = TFormula().Calc(c.expr);
        ADD_FAILURE() << "expression [" << c.expr << "] gave " << v << ", expected an error";
    } catch (const FormulaError& e) {
        EXPECT_STREQ(e.what(), c.message) << "expression [" << c.expr << "]";
    }
}

using namespace FormulaMessages;
INSTANTIATE_TEST_SUITE_P(Table, CalcError, ::testing::Values(
    ErrorCase{"", InvalidExpression},
    // operands that are neither numbers nor constants
    ErrorCase{"(2+3", UnrecognisedValue}, ErrorCase{"P", UnrecognisedValue},
    ErrorCase{"2*P+1", UnrecognisedValue}, ErrorCase{"1e", UnrecognisedValue},
    ErrorCase{"E", UnrecognisedValue}, ErrorCase{"\t5", UnrecognisedValue},
    ErrorCase{"inf", UnrecognisedValue}, ErrorCase{"nan", UnrecognisedValue},
    ErrorCase{"0x10", UnrecognisedValue}, ErrorCase{".", UnrecognisedValue},
    ErrorCase{"1.2.3", UnrecognisedValue}, ErrorCase{"1e999", UnrecognisedValue},
    ErrorCase{"*", UnrecognisedValue}, ErrorCase{"(", UnrecognisedValue},
    ErrorCase{"ln(5)", UnrecognisedValue},
    // an operator without two operands
    ErrorCase{"2*-3", StackUnderflow}, ErrorCase{"5+", StackUnderflow},
    ErrorCase{"(-5)", StackUnderflow}, ErrorCase{"+", StackUnderflow},
    ErrorCase{" -5", StackUnderflow},
    // floating-point faults are reported, never returned as NaN or infinity
    ErrorCase{"10g0", DivisionByZero}, ErrorCase{"10g(0-1)", InvalidOperation},
    ErrorCase{"(0-1)g10", InvalidOperation}, ErrorCase{"1g5", DivisionByZero},
    ErrorCase{"1g1", InvalidOperation}, ErrorCase{"(0-8)^0.5", InvalidOperation},
    ErrorCase{"0^(0-1)", DivisionByZero}, ErrorCase{"0^(0-0.5)", DivisionByZero},
    ErrorCase{"10^400", Overflow}, ErrorCase{"e^1000", Overflow},
    ErrorCase{"1e300*1e300", Overflow}, ErrorCase{"1e308+1e308", Overflow},
    ErrorCase{"0-1e308-1e308", Overflow}, ErrorCase{"1e300/1e-300", UnrecognisedValue},
    ErrorCase{"0.1^(0-400)", Overflow}));

TEST(Calc, WorkedExampleMatchesTheFormula) {
    // q = 2011(1+0.811 lg P)/(t+8)^0.711 at P = 5, t = 10
    double q = TFormula().Calc("2011*(1+0.811*(10g5))/(10+8)^(0.711)");
    double expected = 2011 * (1 + 0.811 * std::log10(5.0)) / std::pow(18.0, 0.711);
    EXPECT_NEAR(q, expected, 1e-9 * expected);
    EXPECT_NEAR(q, 403.6, 0.05);
}

TEST(Calc, ErrorsAreRuntimeErrors) {
    EXPECT_THROW(TFormula().Calc("P"), std::runtime_error);
}

TEST(Calc, OneInstanceKeepsNothingBetweenCalls) {
    TFormula f;
    EXPECT_THROW(f.Calc("(2+3"), FormulaError);
    EXPECT_THROW(f.Calc("1+"), FormulaError);
    EXPECT_DOUBLE_EQ(f.Calc("2+3"), 5);
    EXPECT_DOUBLE_EQ(f.Calc("7"), 7);
}

TEST(Calc, HoldsExactlyTheTwoConstants) {
    TFormula formula;
    const auto& constants = formula.constants();
    ASSERT_EQ(constants.size(), 2U);
    EXPECT_EQ(constants.at("∏"), 3.1415926);
    EXPECT_EQ(constants.at("e"), 2.71828);
}

// A text read once and evaluated at many points gives what writing P and t into the text and
// reading it gives: the same value, or the same error message.
TEST(FormulaProgram, EvaluatesAsTheTextWithPAndTWrittenIn) {
    const char* texts[] = {
        "2011*(1+0.811*(10gP))/(t+8)^(0.711)",  // style one, lg P
        "(1600+1200*(10gP))/(t+10)^(0.7)",       // style two
        "167*(1+0.5*(egP))/(t-2)^(0.6)",         // ln P, b written with its sign
        "9.6*(1+0.8*(10gP))/(t+12)^(0.72)*60",   // a free-form text
        "t",                                        // a lone variable
        "12.5",                                     // no variable at all
        "2t",                                       // a variable inside an operand: read at each point
        "(2+3",                                     // an unclosed "(": an error
        "1+",                                       // too few operands: an error
        "abc*t",                                    // an operand that is no number: an error
        "-t+100",                                   // a leading sign
        "e^(0-t/100)*∏",                            // the two constants
        "(0gP)",                                    // a logarithm to the base 0: an error at every point
    };
    const double points[][2] = {{1, 5}, {3, 20}, {5, 120}, {0.5, 1440}, {2, 7.5}, {100, 0.1}, {10, 1.0 / 3}};
    for (const char* text : texts) {
        const FormulaProgram program(text);
        for (const auto& pt : points) {
            const double P = pt[0], t = pt[1];
            std::string expectedError;
            double expected = 0;
            try {
                expected = TFormula().Calc(WritePAndT(text, P, t));
            } catch (const FormulaError& e) {
                expectedError = e.what();
            }
            std::string error;
            double value = 0;
            try {
                value = program.at(P, t);
            } catch (const FormulaError& e) {
                error = e.what();
            }
            SCOPED_TRACE(std::string(text) + " at P=" + std::to_string(P) + " t=" + std::to_string(t));
            EXPECT_EQ(error, expectedError);
            if (expectedError.empty()) {
                EXPECT_EQ(value, expected);
            }
        }
    }
}

TEST(FormulaProgram, HandValuesAndTheEmptyText) {
    // q = 2011(1+0.811 lg P)/(t+8)^0.711 at P = 5, t = 10 and at P = 2, t = 30
    const FormulaProgram program("2011*(1+0.811*(10gP))/(t+8)^(0.711)");
    for (const auto& pt : {std::pair{5.0, 10.0}, std::pair{2.0, 30.0}}) {
        const double expected = 2011 * (1 + 0.811 * std::log10(pt.first)) / std::pow(pt.second + 8, 0.711);
        EXPECT_NEAR(program.at(pt.first, pt.second), expected, 1e-9 * expected);
    }
    EXPECT_THROW(FormulaProgram("").at(1, 1), FormulaError);
}

}  // namespace
