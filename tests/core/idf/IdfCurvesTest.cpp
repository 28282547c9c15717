// The storm-intensity curves on the shipped database: every point against the main
// calculation (a session of its own, calculate() on the same P and t), the formula chosen
// per point in automatic-choice cities, missing points, the CSV and table forms, bad lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "calc/CalcSession.h"
#include "calc/FormulaChoice.h"
#include "calc/IdfCurves.h"
#include "core/database/Fixture.h"
#include "database/FormulaDatabase.h"
#include "platform/FileIo.h"
#include "text/Number.h"

using namespace pluvora::calc;
using pluvora::text::FormatGeneral;

namespace {

struct TempFolder {
    std::filesystem::path path = pluvora::platform::createUniqueTempFolder("pluvora-idf-test");
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::unique_ptr<CalcSession> openSession(const TempFolder& folder) {
    auto db = std::make_unique<pluvora::database::FormulaDatabase>();
    const auto r = db->open();
    if (r.status != pluvora::database::OpenStatus::Ok) throw std::runtime_error("shipped database: " + r.message);
    auto s = std::make_unique<CalcSession>(std::move(db));
    s->useProgramFolder(folder.path);
    return s;
}

class Idf : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        curves_ = openSession(*folder_).release();
        oracle_ = openSession(*folder_).release();
    }
    static void TearDownTestSuite() {
        delete curves_;
        delete oracle_;
        delete folder_;
    }

    static IdfOutcome curves(const std::string& province, const std::string& city, const std::string& P,
                             const std::string& t, int formulaEntry = 0) {
        IdfRequest r;
        r.province = province;
        r.city = city;
        r.returnPeriodsText = P;
        r.durationsText = t;
        r.formulaEntry = formulaEntry;
        return computeIdfCurves(*curves_, r);
    }

    // The main calculation (outdoor estimate) at P and t.
    static CalcOutcome calculated(const std::string& province, const std::string& city, double P, double t,
                                  int formulaEntry = 0) {
        CalcRequest r = oracle_->defaultRequest(CalcMode::OutdoorEstimate);
        r.province = province;
        r.city = city;
        r.formulaEntry = formulaEntry;
        r.inputs[InputField::RepeatYear] = FormatGeneral(P);
        r.inputs[InputField::StormTime] = FormatGeneral(t);
        r.inputs[InputField::FlowArea] = "1000";
        return oracle_->calculate(r);
    }

    // q as the report of the main calculation prints it.
    static std::string printedQ(const CalcOutcome& o) {
        static const std::regex line("暴雨强度 ?q = ([^(]+)\\(L/S\\.ha\\)");
        std::smatch m;
        return std::regex_search(o.report, m, line) ? m[1].str() : std::string("(not printed)");
    }

    // The intensity the report says it found in the city's table.
    static std::string lookedUpQ(const CalcOutcome& o) {
        static const std::regex line("暴雨强度：([^ ]+) \\(L/s\\.ha\\)");
        std::smatch m;
        return std::regex_search(o.report, m, line) ? m[1].str() : std::string("(not printed)");
    }

    static inline TempFolder* folder_ = nullptr;
    static inline CalcSession* curves_ = nullptr;
    static inline CalcSession* oracle_ = nullptr;
};

// Each point equals the main calculation's q at the same P and t, and names the entry the
// main calculation selected. The pairs sit on the boundaries where the choice changes:
// 长沙 2≤P≤10 / 10<P≤100, 成都 and 北京 by duration, 深圳 table (whole P and t) / formula.
TEST_F(Idf, PointsEqualTheMainCalculation) {
    struct Case {
        const char* province;
        const char* city;
        const char* P;
        const char* t;
    };
    const Case cases[] = {
        {"广东", "广州(中心城区)", "1,5,7.5,100", "5,10,180"},
        {"湖南", "长沙", "2,10,10.5,11", "5,60"},
        {"四川", "成都", "2,5", "180,180.5,200"},
        {"北京", "北京", "2,5", "5,5.5,6"},
        {"广东", "深圳(西部)", "5,7", "10,10.5,200"},
        {"河北", "石家庄", "1,3", "5,120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.city));
        const IdfOutcome o = curves(c.province, c.city, c.P, c.t);
        ASSERT_TRUE(o.ok()) << (o.inputError ? o.inputError->message : o.failure + o.notice);
        for (const IdfSeries& s : o.series) {
            for (const IdfPoint& p : s.points) {
                SCOPED_TRACE("P=" + FormatGeneral(p.P_years) + " t=" + FormatGeneral(p.t_min));
                const CalcOutcome expected = calculated(c.province, c.city, p.P_years, p.t_min);
                ASSERT_EQ(expected.status, CalcStatus::Done) << expected.errorMessage;
                ASSERT_TRUE(p.q_lsha.has_value()) << p.missingReason;
                // The record keeps no intensity of a table look-up; its report line does.
                if (expected.selectedEntryText() == kDirectLookupEntryText)
                    EXPECT_EQ(pluvora::text::FormatText("%g", {*p.q_lsha}), lookedUpQ(expected));
                else
                    EXPECT_EQ(*p.q_lsha, expected.record.A_暴雨强度_LSha);
                EXPECT_EQ(idfNumberText(*p.q_lsha), printedQ(expected));
                EXPECT_EQ(p.formula, expected.selectedEntryText());
            }
        }
    }
}

TEST_F(Idf, AutomaticChoiceChangesTheFormulaBetweenReturnPeriods) {
    const IdfOutcome o = curves("湖南", "长沙", "10,11", "30");
    ASSERT_TRUE(o.ok());
    EXPECT_TRUE(o.automaticChoice);
    ASSERT_EQ(o.series.size(), 2u);
    const std::string at10 = o.series[0].points[0].formula, at11 = o.series[1].points[0].formula;
    EXPECT_NE(at10, at11);
    EXPECT_EQ(at10, calculated("湖南", "长沙", 10, 30).selectedEntryText());
    EXPECT_EQ(at11, calculated("湖南", "长沙", 11, 30).selectedEntryText());

    // A city without automatic choice computes every point with the picked entry, the
    // second one as well as the first.
    const IdfOutcome second = curves("湖北", "武汉", "2,10", "10,60", 1);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second.automaticChoice);
    const CalcOutcome listed = calculated("湖北", "武汉", 2, 10, 1);
    EXPECT_EQ(second.formulaEntryCount,
              std::count_if(listed.entries.begin(), listed.entries.end(), [](const auto& e) { return e.formula >= 0; }));
    for (const IdfSeries& s : second.series)
        for (const IdfPoint& p : s.points) {
            const CalcOutcome expected = calculated("湖北", "武汉", p.P_years, p.t_min, 1);
            EXPECT_EQ(p.q_lsha, expected.record.A_暴雨强度_LSha);
            EXPECT_EQ(p.formula, expected.selectedEntryText());
        }
    EXPECT_NE(second.series[0].points[0].q_lsha, curves("湖北", "武汉", "2", "10", 0).series[0].points[0].q_lsha);
}

// A point no formula gives is missing with the reason, where the main calculation prints
// "没有对应的公式"; its neighbours are computed.
TEST_F(Idf, PointWithoutFormulaIsMissingWithItsReason) {
    const IdfOutcome o = curves("湖南", "长沙", "1,2", "5");
    ASSERT_TRUE(o.ok());
    const IdfPoint& missing = o.series[0].points[0];
    EXPECT_FALSE(missing.q_lsha.has_value());
    EXPECT_EQ(missing.missingReason, kNoFormulaText);
    EXPECT_TRUE(missing.formula.empty());
    EXPECT_EQ(calculated("湖南", "长沙", 1, 5).status, CalcStatus::NoFormula);
    EXPECT_TRUE(o.series[1].points[0].q_lsha.has_value());

    const auto runs = idfRuns(o.series[0]);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].missing);
    EXPECT_EQ(idfRunText(o.series[0], runs[0]), "P=1年：t=5分钟 无数值（没有对应的公式）");
}

TEST_F(Idf, CsvAndTableRows) {
    const IdfOutcome o = curves("湖南", "长沙", "10,1,2", "60, 5");
    ASSERT_TRUE(o.ok());
    // Lists come back sorted; a missing point is an empty field.
    const std::string expected = "t(min),P=1,P=2,P=10\r\n"
                                 "5,," + printedQ(calculated("湖南", "长沙", 2, 5)) + "," +
                                 printedQ(calculated("湖南", "长沙", 10, 5)) + "\r\n" +
                                 "60,," + printedQ(calculated("湖南", "长沙", 2, 60)) + "," +
                                 printedQ(calculated("湖南", "长沙", 10, 60)) + "\r\n";
    EXPECT_EQ(idfCsv(o), expected);

    const IdfTable table = idfTable(o);
    EXPECT_EQ(table.header, (std::vector<std::string>{"t(min)", "P=1年", "P=2年", "P=10年"}));
    ASSERT_EQ(table.cells.size(), 2u);
    EXPECT_EQ(table.cells[1][0], "60");
    EXPECT_EQ(table.cells[1][1], "");
    EXPECT_EQ(table.notes[1][1], kNoFormulaText);
    EXPECT_EQ(table.cells[1][2], printedQ(calculated("湖南", "长沙", 2, 60)));
    EXPECT_EQ(table.notes[1][2], calculated("湖南", "长沙", 2, 60).selectedEntryText());
    EXPECT_EQ(o.title, "暴雨强度曲线 — 湖南 长沙");
}

TEST_F(Idf, BadListsAreRefusedInTheProductsWords) {
    using L = IdfInputError::List;
    struct Case {
        const char* P;
        const char* t;
        L list;
        const char* message;
    };
    const Case cases[] = {
        {"", "5", L::ReturnPeriods, "出错：[重现期P]没有数值，请输入以逗号分隔的数值！"},
        {" , ", "5", L::ReturnPeriods, "出错：[重现期P]没有数值，请输入以逗号分隔的数值！"},
        {"1,二,5", "5", L::ReturnPeriods, "出错：[重现期P]中的“二”不是数值，请检查！"},
        {"0,1", "5", L::ReturnPeriods, "出错：[重现期P]中的“0”须大于0，请检查！"},
        {"5", "", L::Durations, "出错：[降雨历时t]没有数值，请输入以逗号分隔的数值！"},
        {"5", "5,10min", L::Durations, "出错：[降雨历时t]中的“10min”不是数值，请检查！"},
        {"5", "0", L::Durations, "出错：[降雨历时t]中的“0”须大于0，请检查！"},
        {"5", "5，-1", L::Durations, "出错：[降雨历时t]中的“-1”须大于0，请检查！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.P) + " / " + c.t);
        const IdfOutcome o = curves("湖南", "长沙", c.P, c.t);
        ASSERT_TRUE(o.inputError.has_value());
        EXPECT_EQ(o.inputError->list, c.list);
        EXPECT_EQ(o.inputError->message, c.message);
        EXPECT_TRUE(o.series.empty());
    }
    // Just above zero is a duration; a trailing comma and the full-width comma separate.
    const IdfOutcome small = curves("湖南", "长沙", "2，5,", "0.001,");
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(small.returnPeriods, (std::vector<double>{2, 5}));
    EXPECT_EQ(small.durations, (std::vector<double>{0.001}));
}

// The current point is computed like the others; the session under the curves keeps its
// own city, selection and record.
TEST_F(Idf, CurrentPointAndTheSessionLeftAsItWas) {
    CalcRequest own = curves_->defaultRequest(CalcMode::OutdoorEstimate);
    own.province = "河北";
    own.city = "石家庄";
    own.inputs[InputField::FlowArea] = "1000";
    const CalcOutcome before = curves_->calculate(own);

    IdfRequest r;
    r.province = "湖南";
    r.city = "长沙";
    r.currentReturnPeriodText = "3";
    r.currentDurationText = "25";
    const IdfOutcome o = computeIdfCurves(*curves_, r);
    ASSERT_TRUE(o.current.has_value());
    EXPECT_EQ(o.current->q_lsha, calculated("湖南", "长沙", 3, 25).record.A_暴雨强度_LSha);
    const CalcOutcome main = calculated("湖南", "长沙", 3, 25);
    const auto notes = idfNotes(o);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0], "P=3年，t=25分钟：q = " + printedQ(main) + " L/s.ha（" + main.selectedEntryText() + "）");
    EXPECT_EQ(notes[1], "P=1年：t=5～180分钟 无数值（没有对应的公式）");
    EXPECT_EQ(o.series.size(), 8u);
    EXPECT_EQ(o.durations.size(), 17u);

    EXPECT_EQ(curves_->city(), "石家庄");
    EXPECT_EQ(curves_->selectedFormulaEntry(), before.selectedEntry);
    EXPECT_EQ(curves_->data().A_暴雨强度_LSha, before.record.A_暴雨强度_LSha);

    r.currentDurationText = "abc";
    EXPECT_FALSE(computeIdfCurves(*curves_, r).current.has_value());
    r.currentDurationText = "0";
    EXPECT_FALSE(computeIdfCurves(*curves_, r).current.has_value());
}

TEST_F(Idf, CityWithoutFormulaGivesItsNotice) {
    const IdfOutcome o = curves("湖南", "没有这个城市", "2", "5");
    EXPECT_FALSE(o.ok());
    EXPECT_FALSE(o.notice.empty());
    EXPECT_TRUE(o.series.empty());
}

}  // namespace

// "总公式优先" ticked on a city whose choice interpolates by return period (the fixture's
// 南京: formulas at P=2, 3 and 5) cancels itself in the main calculation, which then picks
// the formula of each P. The curves take the same formulas, not the first entry for every P.
TEST(IdfOnFixture, MainFormulaBoxThatCancelsItselfKeepsTheChoiceByReturnPeriod) {
    TempFolder folder;
    auto session = [&] {
        auto s = std::make_unique<CalcSession>(fixture::open());
        s->useProgramFolder(folder.path);
        return s;
    };
    auto curvesSession = session(), oracle = session();

    IdfRequest r;
    r.province = "江苏";
    r.city = "南京";
    r.returnPeriodsText = "2,3,5";
    r.durationsText = "10";
    r.mainFormulaOnly = true;
    const IdfOutcome o = computeIdfCurves(*curvesSession, r);
    ASSERT_TRUE(o.ok()) << (o.inputError ? o.inputError->message : o.failure + o.notice);
    ASSERT_EQ(o.series.size(), 3u);
    for (const IdfSeries& s : o.series) {
        const IdfPoint& p = s.points.at(0);
        SCOPED_TRACE("P=" + FormatGeneral(p.P_years));
        CalcRequest c = oracle->defaultRequest(CalcMode::OutdoorEstimate);
        c.province = "江苏";
        c.city = "南京";
        c.mainFormulaOnly = true;
        c.inputs[InputField::RepeatYear] = FormatGeneral(p.P_years);
        c.inputs[InputField::StormTime] = "10";
        c.inputs[InputField::FlowArea] = "1000";
        const CalcOutcome expected = oracle->calculate(c);
        ASSERT_EQ(expected.status, CalcStatus::Done) << expected.errorMessage << (expected.inputError ? expected.inputError->message : "");
        EXPECT_FALSE(expected.mainFormulaOnly);  // the box unticked itself
        ASSERT_TRUE(p.q_lsha.has_value()) << p.missingReason;
        EXPECT_EQ(*p.q_lsha, expected.record.A_暴雨强度_LSha);
        EXPECT_EQ(p.formula, expected.selectedEntryText());
    }
    // The fixture's formulas differ only in A1 (1200, 1300, 1400 at P=2, 3, 5).
    EXPECT_LT(*o.series[0].points[0].q_lsha, *o.series[1].points[0].q_lsha);
    EXPECT_LT(*o.series[1].points[0].q_lsha, *o.series[2].points[0].q_lsha);
}

// The list reader sorts and keeps each value once, whichever comma separates the repeats:
// "5,2,5，2" holds 5 and 2 twice each and reads 2, 5.
TEST(IdfLists, RepeatedValuesAreKeptOnce) {
    struct Row {
        const char* text;
        std::vector<double> values;
    };
    const Row rows[] = {
        {"5,2,5，2", {2, 5}},
        {"10, 10,10", {10}},
        {"3，1，2，1，3", {1, 2, 3}},
        {"0.5,0.50", {0.5}},  // the same number written twice
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<double> values;
        EXPECT_FALSE(readIdfList(row.text, IdfInputError::List::ReturnPeriods, values).has_value());
        EXPECT_EQ(values, row.values);
    }
}

// A run is consecutive durations computed with one formula, or missing for one reason. A
// change of formula starts a new run even when both neighbours have values, and a formula
// that comes back after another is a run of its own.
TEST(IdfLists, RunsAreNotMergedAcrossFormulas) {
    auto point = [](double t, const char* formula, const char* missing = "") {
        IdfPoint p;
        p.P_years = 2;
        p.t_min = t;
        if (*missing == 0) {
            p.q_lsha = 100.0;
            p.formula = formula;
        } else {
            p.missingReason = missing;
        }
        return p;
    };
    IdfSeries s;
    s.P_years = 2;
    s.label = idfSeriesLabel(2);
    s.points = {point(5, "公式一 甲"), point(10, "公式一 甲"), point(15, "公式二 乙"), point(20, "公式一 甲"),
                point(25, "", "没有对应的公式"), point(30, "", "出错：x"), point(40, "公式二 乙")};
    const auto runs = idfRuns(s);
    std::vector<std::string> texts;
    for (const auto& r : runs) texts.push_back(idfRunText(s, r));
    EXPECT_EQ(texts, (std::vector<std::string>{"P=2年：t=5～10分钟 公式一 甲", "P=2年：t=15分钟 公式二 乙",
                                               "P=2年：t=20分钟 公式一 甲", "P=2年：t=25分钟 无数值（没有对应的公式）",
                                               "P=2年：t=30分钟 无数值（出错：x）", "P=2年：t=40分钟 公式二 乙"}));
}
