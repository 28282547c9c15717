#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/DataCheck.h"
#include "database/builder/TsvTable.h"

using pluvora::database::checkFormulaData;
using pluvora::database::DataProblem;
using pluvora::dbbuild::parseTsv;
using pluvora::dbbuild::TsvTable;

namespace {

const char* kStormHeader =
    "id:INTEGER\tprovince\tcity\ttype:INTEGER\ta1\tc\ta1c\tb\tn\tarea\tsource\ttitle\tcondition\thide\tprior:INTEGER\tchecked\n";

// The classic Beijing formula of the design handbook: a row every check accepts.
const char* kGoodRow = "5501\t北京\t北京\t4369\t2001\t0.811\t\t8\t0.711\t\t给水排水设计手册\t\t\t\t1\t\n";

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

}  // namespace

TEST(DataCheck, SoundDataPasses) {
    auto problems = checkFormulaData(tablesWith(kGoodRow, "", "",
                                                "塑料管\t塑料管\t75|110\t69.8|103.6\tdn\t0.009\tGB/T 5836.1-2006\n"));
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0].detail);
}

TEST(DataCheck, EachFaultIsFound) {
    struct Case {
        const char* name;
        std::string storm, autocity, substorm, pipe;
        std::string expected;  // key:check
    };
    const std::vector<Case> cases = {
        {"no source", "1\t北京\t北京\t4369\t2001\t0.811\t\t8\t0.711\t\t\t\t\t\t1\t\n", "", "", "", "1:source"},
        {"q far too large (A typed with an extra digit)",
         "2\t北京\t北京\t4369\t20010\t0.811\t\t8\t0.711\t\tx\t\t\t\t1\t\n", "", "", "", "2:range"},
        {"does not evaluate (ln before a bracket)",
         "3\t北京\t北京\t8465\t2001\t0.811\t\t8\tln(2)\t\tx\t\t\t\t1\t\n", "", "", "", "3:evaluates"},
        {"q the same for every P (C left at 0 in a general formula)",
         "4\t北京\t北京\t4369\t2001\t0\t\t8\t0.711\t\tx\t\t\t\t1\t\n", "", "", "", "4:rises-with-P"},
        {"q the same for every t (n left at 0)", "5\t北京\t北京\t4369\t300\t0.811\t\t8\t0\t\tx\t\t\t\t1\t\n", "", "", "",
         "5:falls-with-t"},
        {"condition with a two-character operator", "6\t北京\t北京\t4369\t2001\t0.811\t\t8\t0.711\t\tx\t\tP>=2\t\t1\t\n", "", "", "",
         "6:condition"},
        {"calc_type 4 without P=number", kGoodRow, "1101\t北京\t北京\t4\t\n", "", "", "5501:return-period"},
        {"interpolation list out of order",
         "7\t北京\t北京\t4369\t2001\t0.811\t\t8\t0.711\t\tx\t\tP=5\t\t1\t\n"
         "8\t北京\t北京\t4369\t2001\t0.811\t\t8\t0.711\t\tx\t\tP=3\t\t2\t\n",
         "1101\t北京\t北京\t1\t\n", "", "", "8:interpolation-order"},
        {"table without formulas to fall back on", kGoodRow, "1102\t北京\t延庆\t3\t\n", "1102\t5\t10\t17\t300\n", "",
         "1102:fall-back"},
        {"inner diameter above nominal", kGoodRow, "", "", "管\t塑料管\t75|110\t69.8|113.6\tdn\t0.009\tGB\n",
         "管:inner-diameter"},
        {"lists of different length", kGoodRow, "", "", "管\t塑料管\t75|110\t69.8\tdn\t0.009\tGB\n", "管:diameter-lists"},
    };
    for (const auto& c : cases) {
        auto problems = checkFormulaData(tablesWith(c.storm, c.autocity, c.substorm, c.pipe));
        auto found = checksOf(problems);
        EXPECT_NE(std::find(found.begin(), found.end(), c.expected), found.end()) << c.name << "\n" << describe(problems);
    }
}

TEST(DataCheck, ChecksOnlyWithinAFormulasConditions) {
    // Valid only for t <= 30: q at longer durations is never asked of this formula, and a
    // hidden row is not checked at all.
    std::string rows =
        "9\t北京\t北京\t4369\t2001\t0.811\t\t8\t0.711\t\tx\t\tT≤30\t\t1\t\n"
        "10\t北京\t北京\t4369\t20010\t0.811\t\t8\t0.711\t\tx\t\t\t1\t2\t\n";
    EXPECT_TRUE(checkFormulaData(tablesWith(rows)).empty());
}

TEST(DataCheck, AutomaticCitiesComputeCoefficientsInPFirst) {
    // b written in P: evaluated by the interval step in a city with automatic choice.
    std::string row = "11\t四川\t成都\t4369\t2806\t0.803\t\t12.8*P^0.231\t0.768\t\tx\t\tP≥2|P≤50\t\t1\t\n";
    auto problems = checkFormulaData(tablesWith(row, "5101\t四川\t成都\t2\t\n"));
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(DataCheck, ExemptionsSilenceOneCheckOfOneFormula) {
    std::string row = "4\t北京\t北京\t4369\t2001\t0\t\t8\t0.711\t\tx\t\t\t\t1\t\n";
    EXPECT_FALSE(checkFormulaData(tablesWith(row)).empty());
    auto problems = checkFormulaData(tablesWith(row), {{"4", "rises-with-P", "published that way"}});
    EXPECT_TRUE(problems.empty()) << describe(problems);
    EXPECT_FALSE(checkFormulaData(tablesWith(row), {{"4", "range", "other check"}}).empty());
}
