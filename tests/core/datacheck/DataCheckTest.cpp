#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/DataCheck.h"
#include "database/builder/TsvTable.h"

using pluvora::data::checkData;
using pluvora::data::checkFormulaData;
using pluvora::data::DataNote;
using pluvora::data::DataProblem;
using pluvora::dbbuild::parseTsv;
using pluvora::dbbuild::TsvTable;

namespace {

const char* kStormHeader =
    "id:INTEGER\tprovince\tcity\ttype:INTEGER\ta1\tc\ta1c\tb\tn\tarea\tsource\ttitle\tcondition\thide\tprior:INTEGER\tvia\tchecked\n";
const std::string kSource = "《给水排水设计手册》第5册，2004年";

// One storm row: q = A(1 + C lgP) / (t + b)^n with b = 8, n = 0.711 unless given.
std::string row(int id, const std::string& city, double A, double C, const std::string& condition, int prior,
                const std::string& source = kSource, const std::string& title = "", const std::string& via = "",
                const std::string& checked = "", const std::string& n = "0.711", const std::string& hide = "") {
    char a[32], c[32];
    std::snprintf(a, sizeof a, "%g", A);
    std::snprintf(c, sizeof c, "%g", C);
    return std::to_string(id) + "\t北京\t" + city + "\t4369\t" + a + "\t" + c + "\t\t8\t" + n + "\t\t" + source + "\t" +
           title + "\t" + condition + "\t" + hide + "\t" + std::to_string(prior) + "\t" + via + "\t" + checked + "\n";
}

// The classic Beijing formula of the design handbook: a row every check accepts.
const std::string kGoodRow = row(5501, "北京", 2001, 0.811, "", 1);

std::vector<TsvTable> tablesWith(const std::string& stormRows, const std::string& autocity = "",
                                 const std::string& substorm = "", const std::string& pipe = "") {
    std::vector<TsvTable> t;
    t.push_back(parseTsv("storm", kStormHeader + stormRows));
    t.push_back(parseTsv("autocity", "autocityid:INTEGER\tprovince\tcity\tcalc_type:INTEGER\tdeleted\n" + autocity));
    t.push_back(parseTsv("substorm", "autocityid:INTEGER\trepeatyear:INTEGER\tstormtime:INTEGER\ttype:INTEGER\tstorm:REAL\n" + substorm));
    t.push_back(parseTsv("pipe", "PipeName\tPipeType\tDiamter\tInnerDiamter\tPrefix\tCrudeRadio:REAL\tsource\n" + pipe));
    return t;
}

std::vector<std::string> checksOf(const std::vector<DataProblem>& problems) {
    std::vector<std::string> out;
    for (const auto& p : problems) out.push_back(p.key + ":" + p.check);
    return out;
}

std::string describe(const std::vector<DataProblem>& problems) {
    std::string out;
    for (const auto& p : problems) out += p.key + ":" + p.check + " " + p.detail + "\n";
    return out;
}

bool has(const std::vector<DataProblem>& problems, const std::string& keyAndCheck) {
    auto found = checksOf(problems);
    return std::find(found.begin(), found.end(), keyAndCheck) != found.end();
}

const std::string kChoiceCity = "1101\t北京\t北京\t2\t\n";

}  // namespace

TEST(DataCheck, SoundDataPasses) {
    auto problems = checkFormulaData(tablesWith(kGoodRow, "", "",
                                                "塑料管\t塑料管\t75|110\t69.8|103.6\tdn\t0.009\tGB/T 5836.1-2006\n"));
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(DataCheck, EachFaultIsFound) {
    struct Case {
        const char* name;
        std::string storm, autocity, substorm, pipe;
        std::string expected;  // key:check
    };
    const std::vector<Case> cases = {
        {"no source", row(1, "北京", 2001, 0.811, "", 1, ""), "", "", "", "1:source"},
        {"q far too large (A typed with an extra digit)", row(2, "北京", 20010, 0.811, "", 1), "", "", "", "2:range"},
        {"does not evaluate (ln before a bracket)",
         "3\t北京\t北京\t8465\t2001\t0.811\t\t8\tln(2)\t\t" + kSource + "\t\t\t\t1\t\t\n", "", "", "", "3:evaluates"},
        {"q the same for every P (C left at 0 in a general formula)", row(4, "北京", 2001, 0, "", 1), "", "", "",
         "4:rises-with-P"},
        {"q the same for every t (n left at 0)", row(5, "北京", 300, 0.811, "", 1, kSource, "", "", "", "0"), "", "", "",
         "5:falls-with-t"},
        {"condition with a two-character operator", row(6, "北京", 2001, 0.811, "P>=2", 1), "", "", "", "6:condition"},
        {"calc_type 4 without P=number", kGoodRow, "1101\t北京\t北京\t4\t\n", "", "", "5501:return-period"},
        {"interpolation list out of order", row(7, "北京", 2001, 0.811, "P=5", 1) + row(8, "北京", 2001, 0.811, "P=3", 2),
         "1101\t北京\t北京\t1\t\n", "", "", "8:interpolation-order"},
        {"table without formulas to fall back on", kGoodRow, "1102\t北京\t延庆\t3\t\n", "1102\t5\t10\t17\t300\n", "",
         "1102:fall-back"},
        {"inner diameter above nominal", kGoodRow, "", "", "管\t塑料管\t75|110\t69.8|113.6\tdn\t0.009\tGB\n",
         "管:inner-diameter"},
        {"lists of different length", kGoodRow, "", "", "管\t塑料管\t75|110\t69.8\tdn\t0.009\tGB\n", "管:diameter-lists"},
    };
    for (const auto& c : cases) {
        auto problems = checkFormulaData(tablesWith(c.storm, c.autocity, c.substorm, c.pipe));
        EXPECT_TRUE(has(problems, c.expected)) << c.name << "\n" << describe(problems);
    }
}

TEST(DataCheck, ChecksOnlyWithinAFormulasConditions) {
    // Valid only for t <= 30: q at longer durations is never asked of this formula, and a
    // hidden row is not checked at all.
    std::string rows = row(9, "北京", 2001, 0.811, "T≤30", 1) +
                       row(10, "北京", 20010, 0.811, "", 2, kSource, "", "", "", "0.711", "1");
    auto problems = checkFormulaData(tablesWith(rows));
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(DataCheck, AutomaticCitiesComputeCoefficientsInPFirst) {
    // b written in P: evaluated by the interval step in a city with automatic choice.
    std::string r = "11\t四川\t成都\t4369\t2806\t0.803\t\t12.8*P^0.231\t0.768\t\t" + kSource + "\t\tP≥2|P≤50\t\t1\t\t\n";
    auto problems = checkFormulaData(tablesWith(r, "5101\t四川\t成都\t2\t\n"));
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(DataCheck, ExemptionsSilenceOneCheckOfOneFormula) {
    std::string r = row(4, "北京", 2001, 0, "", 1);
    EXPECT_FALSE(checkFormulaData(tablesWith(r)).empty());
    auto problems = checkFormulaData(tablesWith(r), {{"4", "rises-with-P", "published that way"}});
    EXPECT_TRUE(problems.empty()) << describe(problems);
    EXPECT_FALSE(checkFormulaData(tablesWith(r), {{"4", "range", "other check"}}).empty());
}

// Short- and long-duration formulas of one publication listed without an automatic choice:
// the first is used at every t. Formulas of different publications are alternatives.
TEST(DataCheck, OnePublicationsFormulasNeedAChoice) {
    const std::string notice = "西安市水务局《关于公布暴雨强度公式的通知》，2026年";
    std::string pieces = row(20, "北京", 2001, 0.811, "", 1, notice, "短历时") + row(21, "北京", 1600, 0.811, "", 2, notice, "长历时");
    auto problems = checkFormulaData(tablesWith(pieces));
    EXPECT_TRUE(has(problems, "北京/北京:choice")) << describe(problems);

    // The same rows with the city choosing by condition, or exempted with a reason, pass.
    std::string conditioned = row(20, "北京", 2001, 0.811, "T≤120", 1, notice) + row(21, "北京", 1600, 0.811, "T>120", 2, notice);
    problems = checkFormulaData(tablesWith(conditioned, kChoiceCity));
    EXPECT_TRUE(problems.empty()) << describe(problems);
    problems = checkFormulaData(tablesWith(pieces), {{"北京/北京", "choice", "no limit published"}});
    EXPECT_TRUE(problems.empty()) << describe(problems);

    std::string editions = row(22, "北京", 2001, 0.811, "", 1, "《城镇雨水标准》DB11/T 969-2016") + kGoodRow;
    problems = checkFormulaData(tablesWith(editions));
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

// A city choosing by condition: every P and t between the limits its formulas cover must
// be taken. The limit itself matters: t < 60 with t ≥ 60 covers t = 60, t < 60 with t > 60
// does not.
TEST(DataCheck, ChoiceByConditionLeavesNoGap) {
    struct Case {
        const char* first;
        const char* second;
        bool gap;
    };
    const std::vector<Case> cases = {
        {"T<60", "T≥60", false},
        {"T≤60", "T>60", false},
        {"T<60", "T>60", true},
        {"T≤5", "T>10", true},
        {"P≥2|P≤10", "P>10|P≤100", false},
        {"P≥2|P<10", "P>10|P≤100", true},
    };
    for (const auto& c : cases) {
        std::string rows = row(30, "北京", 2001, 0.811, c.first, 1) + row(31, "北京", 2001, 0.811, c.second, 2);
        auto problems = checkFormulaData(tablesWith(rows, kChoiceCity));
        EXPECT_EQ(has(problems, "北京/北京:choice-gap"), c.gap) << c.first << " / " << c.second << "\n" << describe(problems);
    }
    // A formula without condition after them takes whatever they leave.
    std::string withFallback = row(30, "北京", 2001, 0.811, "T<60", 1) + row(31, "北京", 2001, 0.811, "T>60", 2) +
                               row(32, "北京", 2001, 0.811, "", 3);
    auto problems = checkFormulaData(tablesWith(withFallback, kChoiceCity));
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(DataCheck, ChoiceByConditionReachesEveryConditionedFormula) {
    // The formula without condition comes first and takes every P and t.
    std::string rows = row(40, "北京", 2001, 0.811, "", 1) + row(41, "北京", 2001, 0.811, "T>120", 2);
    auto problems = checkFormulaData(tablesWith(rows, kChoiceCity));
    EXPECT_TRUE(has(problems, "41:choice-unreached")) << describe(problems);
    // A single-P formula before an interval formula leaves it the P in between.
    rows = row(42, "北京", 2001, 0.811, "P=2", 1) + row(43, "北京", 2001, 0.811, "P≥1|P≤10", 2);
    problems = checkFormulaData(tablesWith(rows, kChoiceCity));
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(DataCheck, SourceNamesATitleAndAYearOrNumber) {
    struct Case {
        const char* source;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"《给水排水设计手册》第5册，2004年", true},
        {"重庆市城乡建设委员会《关于发布暴雨强度公式的通知》（渝建〔2017〕443号）", true},
        {"《南京市暴雨强度公式》（宁水运管32号）", true},
        {"南宁市城区暴雨强度公式（2015年编制）", false},   // no title
        {"《我国317座城市暴雨强度公式》公开汇编", false},  // no year, no number
    };
    for (const auto& c : cases) {
        auto problems = checkFormulaData(tablesWith(row(50, "北京", 2001, 0.811, "", 1, c.source)));
        EXPECT_EQ(!has(problems, "50:source-title"), c.passes) << c.source << "\n" << describe(problems);
    }
}

TEST(DataCheck, CheckedNamesASourceOtherThanTheTranscription) {
    const std::string via = "GaoMengGu/MikeConverterTools src/data/rainfall-formulas.csv（官方原文转录）";
    auto problems = checkFormulaData(tablesWith(row(60, "北京", 2001, 0.811, "", 1, kSource, "", via,
                                                    "GaoMengGu/MikeConverterTools src/data/rainfall-formulas.csv")));
    EXPECT_TRUE(has(problems, "60:check-independent")) << describe(problems);
    problems = checkFormulaData(tablesWith(row(60, "北京", 2001, 0.811, "", 1, kSource, "", via,
                                               "YYer-ai/swmm-copilot data/rainfall/classic.yaml")));
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

// The newest formula at P = 2, 5, 10 and t = 10, 30 over the handbook formula. With the same
// C, b and n the ratio is the ratio of the A values everywhere.
TEST(DataCheck, NewestFormulaFarFromTheHandbookNeedsASecondLook) {
    struct Case {
        double newestA;
        bool flagged;
    };
    const double handbookA = 2001;
    for (const auto& c : std::vector<Case>{{2001 * 1.9, false}, {2001 * 2.1, true}, {2001 * 0.55, false}, {2001 * 0.45, true}}) {
        std::string rows = row(70, "北京", c.newestA, 0.811, "", 1, "《北京市标准》DB11/T 969-2016") +
                           row(71, "北京", handbookA, 0.811, "", 2, kSource, "手册公式");
        auto result = checkData(tablesWith(rows));
        EXPECT_EQ(has(result.problems, "北京/北京:newest-vs-handbook"), c.flagged) << c.newestA << "\n" << describe(result.problems);
        ASSERT_EQ(result.notes.size(), 1u);
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%.2f", c.newestA / handbookA);
        EXPECT_NE(result.notes[0].detail.find(std::string("P=2/t=10:") + ratio), std::string::npos) << result.notes[0].detail;
        EXPECT_EQ(result.notes[0].flagged, c.flagged);
    }
}

TEST(DataCheck, JumpAtAConditionLimitIsANoteNotAProblem) {
    // Same C, b, n: q jumps by the ratio of the A values where t passes 60.
    std::string rows = row(80, "北京", 2001, 0.811, "T<60", 1) + row(81, "北京", 2201, 0.811, "T≥60", 2);
    auto result = checkData(tablesWith(rows, kChoiceCity));
    EXPECT_TRUE(result.problems.empty()) << describe(result.problems);
    char expected[32];
    std::snprintf(expected, sizeof expected, "(+%.1f%%)", (2201.0 / 2001.0 - 1) * 100);
    auto note = std::find_if(result.notes.begin(), result.notes.end(), [](const DataNote& n) { return n.kind == "boundary-jump"; });
    ASSERT_NE(note, result.notes.end());
    EXPECT_EQ(note->key, "北京/北京");
    EXPECT_EQ(note->detail.rfind("t=60: 80→81", 0), 0u) << note->detail;
    EXPECT_NE(note->detail.find(expected), std::string::npos) << note->detail << " expected " << expected;
}

// Published rain-peak coefficients: r within 0–1 (both limits allowed), a duration range,
// a city with formulas and a source naming its publication.
TEST(DataCheck, StormPeakRows) {
    const std::string header = "province\tcity\ttmin:REAL\ttmax:REAL\tr:REAL\tsource\tvia\tchecked\n";
    const std::string source = "《北京市暴雨强度公式》，2016年";
    struct Case {
        const char* name;
        std::string row;
        std::string expected;  // key:check, empty when the row passes
    };
    const Case cases[] = {
        {"r = 0", "北京\t北京\t0\t90\t0\t" + source + "\t\t\n", ""},
        {"r = 1", "北京\t北京\t0\t90\t1\t" + source + "\t\t\n", ""},
        {"one duration", "北京\t北京\t180\t180\t0.4\t" + source + "\t\t\n", ""},
        {"r above 1", "北京\t北京\t0\t90\t1.01\t" + source + "\t\t\n", "北京/北京 T=0-90:peak-range"},
        {"r below 0", "北京\t北京\t0\t90\t-0.01\t" + source + "\t\t\n", "北京/北京 T=0-90:peak-range"},
        {"durations reversed", "北京\t北京\t91\t90\t0.4\t" + source + "\t\t\n", "北京/北京 T=91-90:peak-durations"},
        {"city without formulas", "北京\t延庆\t0\t90\t0.4\t" + source + "\t\t\n", "北京/延庆 T=0-90:peak-city"},
        {"source without title", "北京\t北京\t0\t90\t0.4\t北京市水务局，2016年\t\t\n", "北京/北京 T=0-90:source-title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tables = tablesWith(kGoodRow);
        tables.push_back(parseTsv("stormpeak", header + c.row));
        const auto problems = checkFormulaData(tables);
        if (c.expected.empty())
            EXPECT_TRUE(problems.empty()) << describe(problems);
        else
            EXPECT_EQ(checksOf(problems), std::vector<std::string>{c.expected}) << describe(problems);
    }
}
