// The formula text builder: display, calculation and label texts of the formula shapes,
// the clean-up of the calculation text, the writing-in of P and t and the centring rule.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"

namespace {

TFormulaObject record(std::int32_t type, std::string a1, std::string c, std::string a1c, std::string b,
                      std::string n) {
    TFormulaObject f;
    f.Formula_Type = type;
    f.a1 = std::move(a1);
    f.c = std::move(c);
    f.a1c = std::move(a1c);
    f.b = std::move(b);
    f.n = std::move(n);
    return f;
}

struct TextCase {
    const char* name;
    TFormulaObject formula;
    FormulaLabels labels;
    const char* display;
    const char* calc;  // after clean-up, P and t still letters
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class BuildText : public ::testing::TestWithParam<TextCase> {};

TEST_P(BuildText, FillsTextsAndLabels) {
    const TextCase& c = GetParam();
    TFormulaObject f = c.formula;
    f.A_计算公式 = "stale text";
    FormulaLabels labels = BuildFormulaText(f);
    EXPECT_EQ(labels.left, c.labels.left);
    EXPECT_EQ(labels.top, c.labels.top);
    EXPECT_EQ(labels.bottom1, c.labels.bottom1);
    EXPECT_EQ(labels.bottom2, c.labels.bottom2);
    EXPECT_EQ(labels.right, c.labels.right);
    EXPECT_EQ(f.A_显示公式, c.display);
    EXPECT_EQ(f.A_计算公式, c.calc);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BuildText, ::testing::Values(
    // the classic q-formula: style one, lg, L/s·ha (type 4369)
    TextCase{"StyleOneLg", record(4369, "2011", "0.811", "", "8", "0.711"),
             {"q=", "2011(1+0.811lgP)", "(t+8)", "0.711", "(L/s.ha)"},
             "q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)",
             "2011*(1+0.811*(10gP))/(t+8)^(0.711)"},
    // b with its own sign gets no added "+"
    TextCase{"StyleOneNegativeB", record(4369, "2011", "0.811", "", "-2", "0.711"),
             {"q=", "2011(1+0.811lgP)", "(t-2)", "0.711", "(L/s.ha)"},
             "q=2011(1+0.811lgP)/(t-2)^0.711 (L/s.ha)",
             "2011*(1+0.811*(10gP))/(t-2)^(0.711)"},
    TextCase{"StyleOnePlusB", record(4369, "2011", "0.811", "", "+8", "0.711"),
             {"q=", "2011(1+0.811lgP)", "(t+8)", "0.711", "(L/s.ha)"},
             "q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)",
             "2011*(1+0.811*(10gP))/(t+8)^(0.711)"},
    // C written "0" (also with blanks around it) gives the short form; "0.0" does not
    TextCase{"StyleOneCZero", record(4369, "1600", "0", "", "10", "0.7"),
             {"q=", "1600", "(t+10)", "0.7", "(L/s.ha)"},
             "q=1600/(t+10)^0.7 (L/s.ha)", "1600/(t+10)^(0.7)"},
    TextCase{"StyleOneCZeroBlanks", record(4369, "1600", " 0 ", "", "10", "0.7"),
             {"q=", "1600", "(t+10)", "0.7", "(L/s.ha)"},
             "q=1600/(t+10)^0.7 (L/s.ha)", "1600/(t+10)^(0.7)"},
    TextCase{"StyleOneCZeroPointZero", record(4369, "1600", "0.0", "", "10", "0.7"),
             {"q=", "1600(1+0.0lgP)", "(t+10)", "0.7", "(L/s.ha)"},
             "q=1600(1+0.0lgP)/(t+10)^0.7 (L/s.ha)", "1600*(1+0.0*(10gP))/(t+10)^(0.7)"},
    // a b that contains P: every P becomes "*p" and is evaluated with the rest
    TextCase{"StyleOneBWithP", record(4369, "2011", "0.811", "", "12.8P^0.231", "0.711"),
             {"q=", "2011(1+0.811lgP)", "(t+12.8P^0.231)", "0.711", "(L/s.ha)"},
             "q=2011(1+0.811lgP)/(t+12.8P^0.231)^0.711 (L/s.ha)",
             "2011*(1+0.811*(10gP))/(t+12.8*p^0.231)^(0.711)"},
    // style two, ln, i in mm/min (34 + 512 + 8192)
    TextCase{"StyleTwoLn", record(8738, "10.5", "", "8.2", "12", "0.75"),
             {"i=", "10.5+8.2lnP", "(t+12)", "0.75", "(mm/min)"},
             "i=(10.5+8.2lnP)/(t+12)^0.75 (mm/min)", "(10.5+8.2*(egP))/(t+12)^(0.75)"},
    TextCase{"StyleTwoCZero", record(8738, "10.5", "", "0", "12", "0.75"),
             {"i=", "10.5", "(t+12)", "0.75", "(mm/min)"},
             "i=(10.5)/(t+12)^0.75 (mm/min)", "(10.5)/(t+12)^(0.75)"},
    // style two puts b in as written, sign or not
    TextCase{"StyleTwoSignedB", record(8738, "10.5", "", "8.2", "-2", "0.75"),
             {"i=", "10.5+8.2lnP", "(t+-2)", "0.75", "(mm/min)"},
             "i=(10.5+8.2lnP)/(t+-2)^0.75 (mm/min)", "(10.5+8.2*(egP))/(t+-2)^(0.75)"},
    // style two wins over style one; mm/h when both unit bits are set (50 + 256 + 512 + 4096)
    TextCase{"BothStylesMmH", record(4914, "600", "0.9", "450", "5", "0.6"),
             {"i=", "600+450lgP", "(t+5)", "0.6", "(mm/h)"},
             "i=(600+450lgP)/(t+5)^0.6 (mm/h)", "(600+450*(10gP))/(t+5)^(0.6)"},
    // lg wins over ln when both bits are set; "i=" wins over "q="
    TextCase{"LgOverLnIOverQ", record(0x3000 | 0x100 | 0x10 | 0x03, "2011", "0.811", "", "8", "0.711"),
             {"i=", "2011(1+0.811lgP)", "(t+8)", "0.711", "(L/s.ha)"},
             "i=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)",
             "2011*(1+0.811*(10gP))/(t+8)^(0.711)"},
    // free form: numerator c over denominator a1c
    TextCase{"FreeForm", record(17, " @ ", "167*(2.5+1.8lgP)", "(t+10)^0.65", "", ""),
             {"q=", "167*(2.5+1.8lgP)", "(t+10)^0.65", "", "(L/s.ha)"},
             "q=167*(2.5+1.8lgP)/(t+10)^0.65 (L/s.ha)",
             "(167*(2.5+1.8(10gP)))/((t+10)^0.65)"},
    // free form over "1": only the numerator, labels still show it over 1
    TextCase{"FreeFormOverOne", record(17, "@", "167*2.5", "1", "", ""),
             {"q=", "167*2.5", "1", "", "(L/s.ha)"}, "q=167*2.5 (L/s.ha)", "(167*2.5)"},
    // the denominator is compared trimmed: " 1 " is over 1 as well (the label keeps it as written)
    TextCase{"FreeFormOverOneBlanks", record(17, "@", "167*2.5", " 1 ", "", ""),
             {"q=", "167*2.5", " 1 ", "", "(L/s.ha)"}, "q=167*2.5 (L/s.ha)", "(167*2.5)"},
    // neither style nor "@": no formula part, empty calculation text
    TextCase{"NoStyle", record(17, "2011", "0.811", "", "8", "0.711"),
             {"q=", "", "", "", "(L/s.ha)"}, "q= (L/s.ha)", ""},
    // no side bit, no unit bit
    TextCase{"NoSideNoUnit", record(0x1100, "2011", "0.811", "", "8", "0.711"),
             {"", "2011(1+0.811lgP)", "(t+8)", "0.711", ""},
             "2011(1+0.811lgP)/(t+8)^0.711 ", "2011*(1+0.811*(10gP))/(t+8)^(0.711)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CleanUpCase {
    const char* before;
    const char* after;
};

class CleanUp : public ::testing::TestWithParam<CleanUpCase> {};

TEST_P(CleanUp, RewritesInOrder) {
    EXPECT_EQ(CleanUpCalcText(GetParam().before), GetParam().after) << "text [" << GetParam().before << "]";
}

INSTANTIATE_TEST_SUITE_P(Table, CleanUp, ::testing::Values(
    CleanUpCase{"2011*(1+0.811*lgP)/(t+8)^(0.711)", "2011*(1+0.811*(10gP))/(t+8)^(0.711)"},
    // "*" before a "(" that follows a digit, every one of them
    CleanUpCase{"2(3)+4(5(6))", "2*(3)+4*(5*(6))"}, CleanUpCase{"a(1)", "a(1)"},
    // every P, either case, becomes "*p"
    CleanUpCase{"3P+p", "3*p+*p"},
    // the logarithm rewrites ignore case
    CleanUpCase{"LGP", "(10gP)"}, CleanUpCase{"Lnp", "(egP)"},
    CleanUpCase{"lg(P+1)", "10g(P+1)"},
    // the "*" insertion runs first: a "(" made by a logarithm rewrite after a digit gets none
    // and one before "lg(" is merged with the 10 (a coefficient must write its own "*")
    CleanUpCase{"2lgP", "2(10gP)"}, CleanUpCase{"2lg(P)", "210g(P)"}, CleanUpCase{"2*lg(P)", "2*10g(P)"},
    // "ln" before "(" is not rewritten
    CleanUpCase{"ln(P)", "ln(*p)"},
    // texts without P, digits before "(" or logarithms stay as they are
    CleanUpCase{"(t+8)^(0.711)", "(t+8)^(0.711)"}, CleanUpCase{"", ""}));

TEST(WritePAndT, WritesNumbersForEveryLetterOfEitherCase) {
    EXPECT_EQ(WritePAndT("2011*(1+0.811*(10gP))/(t+8)^(0.711)", 5, 10),
              "2011*(1+0.811*(10g5))/(10+8)^(0.711)");
    EXPECT_EQ(WritePAndT("T+t*p/P", 0.5, 2.25), "2.25+2.25*0.5/0.5");
    EXPECT_EQ(WritePAndT("(t+12.8*p^0.231)", 3, 0.4), "(0.4+12.8*3^0.231)");
}

TEST(WritePAndT, ChangesTheRecordInPlace) {
    TFormulaObject f = record(4369, "2011", "0.811", "", "8", "0.711");
    BuildFormulaText(f);
    WritePAndT(f, 5, 10);
    EXPECT_EQ(f.A_计算公式, "2011*(1+0.811*(10g5))/(10+8)^(0.711)");
    EXPECT_EQ(f.A_显示公式, "q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)");
}

struct PipelineCase {
    const char* name;
    TFormulaObject formula;
    double P, t;
    double expected;
};

class BuildAndEvaluate : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(BuildAndEvaluate, GivesTheFormulasValue) {
    const auto& c = GetParam();
    TFormulaObject f = c.formula;
    BuildFormulaText(f);
    WritePAndT(f, c.P, c.t);
    double value = TFormula().Calc(f.A_计算公式);
    EXPECT_NEAR(value, c.expected, 1e-9 * std::fabs(c.expected)) << f.A_计算公式;
}

INSTANTIATE_TEST_SUITE_P(Table, BuildAndEvaluate, ::testing::Values(
    PipelineCase{"WorkedExample", record(4369, "2011", "0.811", "", "8", "0.711"), 5, 10,
                 2011 * (1 + 0.811 * std::log10(5.0)) / std::pow(18.0, 0.711)},
    PipelineCase{"NegativeB", record(4369, "2011", "0.811", "", "-2", "0.711"), 2, 10,
                 2011 * (1 + 0.811 * std::log10(2.0)) / std::pow(8.0, 0.711)},
    PipelineCase{"BWithP", record(4369, "2011", "0.811", "", "12.8P^0.231", "0.711"), 5, 10,
                 2011 * (1 + 0.811 * std::log10(5.0)) / std::pow(10 + 12.8 * std::pow(5.0, 0.231), 0.711)},
    // ln is to the base 2.71828, not the exact e
    PipelineCase{"StyleTwoLn", record(8738, "10.5", "", "8.2", "12", "0.75"), 3, 20,
                 (10.5 + 8.2 * std::log(3.0) / std::log(2.71828)) / std::pow(32.0, 0.75)},
    PipelineCase{"ShortForm", record(4369, "1600", "0", "", "10", "0.7"), 1, 5,
                 1600 / std::pow(15.0, 0.7)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildAndEvaluate, WorkedExampleIsAbout403Point6) {
    TFormulaObject f = record(4369, "2011", "0.811", "", "8", "0.711");
    BuildFormulaText(f);
    WritePAndT(f, 5, 10);
    EXPECT_NEAR(TFormula().Calc(f.A_计算公式), 403.6, 0.05);
}

TEST(BuildAndEvaluate, FaultsOfTheTextSurfaceAsEvaluationErrors) {
    struct Case {
        TFormulaObject formula;
        const char* message;
    };
    const Case cases[] = {
        {record(17, "2011", "0.811", "", "8", "0.711"), FormulaMessages::InvalidExpression},  // no style
        {record(17, "@", "ln(P)", "1", "", ""), FormulaMessages::UnrecognisedValue},
        {record(8738, "10.5", "", "8.2", "-2", "0.75"), FormulaMessages::StackUnderflow},  // (t+-2)
    };
    for (const auto& c : cases) {
        TFormulaObject f = c.formula;
        BuildFormulaText(f);
        WritePAndT(f, 5, 10);
        try {
            TFormula().Calc(f.A_计算公式);
            ADD_FAILURE() << "no error for [" << f.A_计算公式 << "]";
        } catch (const FormulaError& e) {
            EXPECT_STREQ(e.what(), c.message) << f.A_计算公式;
        }
    }
}

TEST(Bottom1LabelWidth, CentresTheDenominatorHalvingTowardZero) {
    struct Case {
        int top, w1, w2, expected;
    };
    const Case cases[] = {
        {100, 30, 10, 60}, {101, 30, 10, 60},  // odd remainder cut
        {40, 30, 10, 30},                      // exactly as wide as the denominator
        {20, 30, 10, 20}, {21, 30, 10, 21},    // narrower top: -19/2 is -9, not -10
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bottom1LabelWidth(c.top, c.w1, c.w2), c.expected) << c.top << " " << c.w1 << " " << c.w2;
}

}  // namespace
