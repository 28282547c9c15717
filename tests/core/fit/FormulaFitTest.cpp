// Deriving a formula from rainfall data: reading both input forms, the least-squares fits
// against formulas known beforehand and published ones, the distributions, the accuracy
// measures and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "fit/FormulaFit.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/ZipPackage.h"

namespace pluvora::fit {
namespace {

const std::vector<double> kDurations{5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180};

std::string number(double v) {
    std::ostringstream s;
    s.precision(12);
    s << v;
    return s.str();
}

// An intensity table as text, every value computed by q(P, t).
template <typename Q>
std::string tableText(const std::string& unitCell, const std::vector<double>& Ps, const std::vector<double>& ts, Q q,
                      double divisor = 1.0) {
    std::string out = unitCell;
    for (double t : ts) out += "," + number(t);
    out += "\n";
    for (double P : Ps) {
        out += number(P);
        for (double t : ts) out += "," + number(q(P, t) / divisor);
        out += "\n";
    }
    return out;
}

// Relative difference in significant digits: |a − b| ≤ 0.5e-4·|b| holds to 4 significant digits.
void expectFourDigits(double fitted, double known, const std::string& what) {
    EXPECT_LE(std::abs(fitted - known), 0.5e-4 * std::abs(known)) << what << ": fitted " << fitted << ", known " << known;
}

// --- A table made from a known formula gives that formula back ---------------------------------

TEST(FormulaFit, TableOfAKnownTotalFormulaGivesItBackToFourSignificantDigits) {
    // q = 167·A1·(1 + C·lgP)/(t + b)^n with coefficients of a plausible city.
    struct Case {
        double A1, C, b, n;
        std::string unitCell;
    };
    for (const Case& k : {Case{12.5, 0.8, 15.2, 0.75, "q(L/s.ha)"}, Case{20.118, 0.639, 11.0, 0.8, "i(mm/min)"},
                          Case{9.6, 1.05, 7.5, 0.62, "q(L/s.ha)"}}) {
        auto q = [&](double P, double t) { return 167 * k.A1 * (1 + k.C * std::log10(P)) / std::pow(t + k.b, k.n); };
        const std::vector<double> Ps{2, 3, 5, 10, 20, 30, 50, 100};
        const double divisor = k.unitCell[0] == 'i' ? 167.0 : 1.0;
        const FitOutcome o = fitFormula({"known.csv", tableText(k.unitCell, Ps, kDurations, q, divisor), false});
        ASSERT_EQ(o.failure, "");
        expectFourDigits(o.total.A1, k.A1, "A1");
        expectFourDigits(o.total.C, k.C, "C");
        expectFourDigits(o.total.b, k.b, "b");
        expectFourDigits(o.total.n, k.n, "n");
        // Each row is itself a single-P formula with A = 167·A1·(1 + C·lgP).
        ASSERT_EQ(o.single.size(), Ps.size());
        for (std::size_t p = 0; p < Ps.size(); ++p) {
            expectFourDigits(o.single[p].A, 167 * k.A1 * (1 + k.C * std::log10(Ps[p])), "A at P=" + number(Ps[p]));
            expectFourDigits(o.single[p].b, k.b, "b at P=" + number(Ps[p]));
            expectFourDigits(o.single[p].n, k.n, "n at P=" + number(Ps[p]));
        }
        EXPECT_TRUE(o.totalAccuracy.withinLimits);
        EXPECT_LT(o.totalAccuracy.meanAbsolute_mm_min, 1e-6);
        // Judged over P = 2–20 a only.
        EXPECT_EQ(o.totalAccuracy.returnPeriodsJudged, (std::vector<double>{2, 3, 5, 10, 20}));
    }
}

TEST(FormulaFit, TheSameTableInTheOtherUnitGivesTheSameFormula) {
    auto q = [](double P, double t) { return 167 * 14.0 * (1 + 0.7 * std::log10(P)) / std::pow(t + 12.0, 0.7); };
    const std::vector<double> Ps{1, 2, 5, 10, 50};
    const FitOutcome asQ = fitFormula({"q.csv", tableText("q(L/s.ha)", Ps, kDurations, q), false});
    const FitOutcome asI = fitFormula({"i.csv", tableText("i(mm/min)", Ps, kDurations, q, 167.0), false});
    ASSERT_EQ(asQ.failure, "");
    ASSERT_EQ(asI.failure, "");
    EXPECT_NEAR(asQ.total.A1, asI.total.A1, 1e-6 * asQ.total.A1);
    EXPECT_NEAR(asQ.total.b, asI.total.b, 1e-6 * asQ.total.b);
    EXPECT_NEAR(asQ.total.n, asI.total.n, 1e-6);
}

// --- Published work -----------------------------------------------------------------------------

struct ShenzhenRow {
    double P, A, b, n;
};
// The published single-P coefficients of 深圳(中部), 《深圳市分流域暴雨强度公式及查算图表》（2024版）,
// as the shipped formula rows carry them (resources/data/storm/44-guangdong.tsv, ids 22012–22020).
const std::vector<ShenzhenRow> kShenzhenCentral{
    {1, 3785.222, 16.306, 0.794}, {2, 4728.605, 18.446, 0.770}, {3, 5062.939, 19.650, 0.757},
    {5, 5422.490, 21.140, 0.741}, {10, 5226.599, 21.591, 0.703}, {20, 4760.335, 20.613, 0.662},
    {30, 4573.629, 20.200, 0.643}, {50, 4367.217, 19.736, 0.621}, {100, 4111.874, 19.158, 0.594}};

TEST(FormulaFitPublished, ShenzhenLookUpTableGivesBackThePublishedSingleFormulas) {
    // The shipped look-up table of the publication: q at t = 1–180 min, printed to 0.001 L/(s·ha).
    std::ifstream in(std::string(PLUVORA_SOURCE_DIR) + "/resources/data/substorm/shenzhen-2024-central.tsv");
    ASSERT_TRUE(in) << "shipped look-up table missing";
    // Columns: autocityid, repeatyear (the return period in years), stormtime (min), type, storm (q).
    std::map<double, std::vector<std::pair<double, double>>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.rfind("autocityid", 0) == 0) continue;
        std::istringstream cells(line);
        int id, period, minute, type;
        double q;
        cells >> id >> period >> minute >> type >> q;
        rows[period].push_back({minute, q});
    }
    ASSERT_EQ(rows.size(), kShenzhenCentral.size());
    for (const ShenzhenRow& published : kShenzhenCentral) {
        std::vector<double> t, q;
        for (auto [minute, value] : rows[published.P]) t.push_back(minute), q.push_back(value);
        ASSERT_EQ(t.size(), 180u);
        const auto f = fitSingle(published.P, t, q);
        ASSERT_TRUE(f) << "P=" << published.P;
        // The table's rounding (±0.0005 of values from 30 to 500) moves the coefficients by far less
        // than the publication's own last printed digit: A to 0.01 %, b to 0.01, n to 0.0005.
        EXPECT_NEAR(f->A, published.A, 1e-4 * published.A) << "P=" << published.P;
        EXPECT_NEAR(f->b, published.b, 0.01) << "P=" << published.P;
        EXPECT_NEAR(f->n, published.n, 0.0005) << "P=" << published.P;
    }
}

TEST(FormulaFitPublished, GuangzhouTotalFormulaFitsItsSingleFormulasAtLeastAsWellAsThePublishedOne) {
    // 广州市水务局、广州市气象局《广州市暴雨强度公式编制与设计暴雨雨型研究技术报告（简本）》(2022),
    // 表4-1 (中心城区, single-P formulas q = A/(t+b)^n) and its total formula
    // q = 13290.603(1 + 0.607·lgP)/(t + 39.126)^0.956 (the shipped row 22056). The report fitted both
    // to its own P-III table of intensities, which it does not print; the two published formulas
    // differ from each other by 0.065 mm/min and 5.7 % over P = 2–20 a (worked from the coefficients),
    // more than the 0.050 mm/min and 4.99 % the report states for the total against its table. So the
    // parameters cannot come back exactly from the single-P formulas; what must hold is that the
    // least-squares total fits the table made from them at least as well as the published total does,
    // in the measure the fit minimises (the squared relative deviations of every cell).
    const std::vector<ShenzhenRow> single{
        {1, 6879.231, 16.770, 0.934},  {2, 10848.487, 25.581, 0.931}, {3, 12682.648, 28.369, 0.930},
        {5, 14788.685, 31.311, 0.928}, {10, 16971.542, 34.941, 0.916}, {20, 20694.473, 41.519, 0.915},
        {30, 22480.204, 43.803, 0.914}, {50, 24556.014, 46.250, 0.913}, {100, 27212.984, 49.226, 0.912}};
    // The report's formula serves P = 2–100 a (§4.1): the table starts at P = 2.
    std::vector<double> Ps;
    for (const auto& r : single)
        if (r.P >= 2) Ps.push_back(r.P);
    auto q = [&](double P, double t) {
        for (const auto& r : single)
            if (r.P == P) return r.A / std::pow(t + r.b, r.n);
        return 0.0;
    };
    const FitOutcome o = fitFormula({"guangzhou.csv", tableText("q(L/s.ha)", Ps, kDurations, q), false});
    ASSERT_EQ(o.failure, "");
    const TotalFormula published{13290.603 / 167, 0.607, 39.126, 0.956};
    auto squaredRelative = [&](const TotalFormula& f) {
        double sum = 0;
        for (double P : Ps)
            for (double t : kDurations) sum += std::pow((totalQ(f, P, t) - q(P, t)) / q(P, t), 2);
        return sum;
    };
    EXPECT_LE(squaredRelative(o.total), squaredRelative(published));
    // The shape of the decay with t is well determined and comes back within 3 %: b and n. The
    // level A1·(1 + C·lgP) is where the two tables differ (by the 5.7 % above), and A1 and C trade
    // against each other; they are not held to the published figures.
    EXPECT_NEAR(o.total.n, published.n, 0.03 * published.n);
    EXPECT_NEAR(o.total.b, published.b, 0.03 * published.b);
    std::cout << "广州中心城区 total fitted: A1=" << o.total.A1 << " C=" << o.total.C << " b=" << o.total.b
              << " n=" << o.total.n << "; accuracy " << o.totalAccuracy.meanAbsolute_mm_min << " mm/min, "
              << o.totalAccuracy.meanRelative * 100 << " %\n";
    // The single-P formulas come back as published (the table was made from them).
    ASSERT_EQ(o.single.size(), single.size() - 1);
    for (std::size_t p = 0; p < o.single.size(); ++p) {
        EXPECT_NEAR(o.single[p].A, single[p + 1].A, 1e-4 * single[p + 1].A);
        EXPECT_NEAR(o.single[p].b, single[p + 1].b, 1e-3);
        EXPECT_NEAR(o.single[p].n, single[p + 1].n, 1e-5);
    }
}

// --- Accuracy measures --------------------------------------------------------------------------

TEST(FormulaFitAccuracy, RootMeanSquareOverDurationsAveragedOverTheReturnPeriodsTwoToTwenty) {
    // Two durations, P = 1 (not judged), 2 and 20 (judged). Deviations in q: P=2: +167 and −167
    // (1 mm/min each way: rms 1 mm/min; relative 167/1670 and 167/835: rms √((0.01+0.04)/2));
    // P=20: 0 and +83.5 (0.5 mm/min once: rms √(0.25/2); relative 83.5/835 = 0.1: rms √(0.01/2)).
    IntensityTable table;
    table.durations_min = {10, 20};
    table.returnPeriods_years = {1, 2, 20};
    table.q_lsha = {{1000, 500}, {1670, 835}, {1670, 835}};
    const std::vector<std::vector<double>> formula{{0, 0}, {1837, 668}, {1670, 918.5}};
    const FitAccuracy a = accuracyOf(table, formula);
    EXPECT_EQ(a.returnPeriodsJudged, (std::vector<double>{2, 20}));
    EXPECT_NEAR(a.meanAbsolute_mm_min, (1.0 + std::sqrt(0.125)) / 2, 1e-12);
    EXPECT_NEAR(a.meanRelative, (std::sqrt(0.025) + std::sqrt(0.005)) / 2, 1e-12);
    EXPECT_FALSE(a.withinLimits);
}

TEST(FormulaFitAccuracy, LimitsHoldAtExactlyTheirValue) {
    // One judged P and one duration: the deviation is the rms itself. q = 1670 (10 mm/min).
    struct Case {
        double formulaQ;
        bool within;
    };
    // 0.05 mm/min = 8.35 L/(s·ha): relative 0.5 %, inside 5 %. Exactly at the limit passes.
    for (const Case& k : {Case{1670 + 8.35, true}, Case{1670 + 8.36, false}, Case{1670 - 8.35, true}}) {
        IntensityTable table;
        table.durations_min = {10};
        table.returnPeriods_years = {5};
        table.q_lsha = {{1670}};
        EXPECT_EQ(accuracyOf(table, {{k.formulaQ}}).withinLimits, k.within) << k.formulaQ;
    }
    // Relative limit: q = 100 (0.6 mm/min); +5 → 5 % (0.03 mm/min), +5.01 → above.
    for (const Case& k : {Case{105, true}, Case{105.01, false}}) {
        IntensityTable table;
        table.durations_min = {10};
        table.returnPeriods_years = {2};
        table.q_lsha = {{100}};
        EXPECT_EQ(accuracyOf(table, {{k.formulaQ}}).withinLimits, k.within) << k.formulaQ;
    }
}

// --- Distributions ------------------------------------------------------------------------------

TEST(FormulaFitDistributions, QuantilesAgainstTheirClosedForms) {
    // A sample with mean 10 and standard deviation (n−1) 2: {8, 12} has mean 10 and s = 2.828;
    // take {7, 10, 13}: mean 10, s = 3.
    const std::vector<double> sample{7, 10, 13};
    // Gumbel: K(100) = −(√6/π)(0.5772157 + ln(−ln 0.99)) = −0.7796968·(0.5772157 − 4.6001492) = 3.136668.
    const double K = -std::sqrt(6.0) / M_PI * (0.5772156649 + std::log(-std::log(0.99)));
    EXPECT_NEAR(gumbelQuantile(sample, 100), 10 + 3 * K, 1e-9);
    EXPECT_NEAR(K, 3.136668, 1e-6);
    // Exponential by moments: x0 = x̄ − s = 7, β = s = 3: x(P) = 7 + 3·ln P.
    EXPECT_NEAR(exponentialQuantile(sample, 10), 7 + 3 * std::log(10.0), 1e-12);
    // Pearson III with Cs = 2 is the exponential: Φ = ln P − 1, so x = x̄(1 + Cv(ln P − 1)).
    EXPECT_NEAR(pearson3Quantile(10, 0.3, 2.0, 100), 10 * (1 + 0.3 * (std::log(100.0) - 1)), 1e-9);
    // Cs → 0 is the normal distribution: Φ(1 %) = 2.326348.
    EXPECT_NEAR(pearson3Quantile(10, 0.3, 0.0, 100), 10 * (1 + 0.3 * 2.326348), 1e-5);
}

// Annual maxima whose depths follow d(t) = a(P_m)·t/(t+b)^n for the m-th year, P_m from a
// Gumbel-like spread, so that every duration's sample is the same shape.
std::string maximaText(int years, double scale, const std::string& header = "年份") {
    std::string out = header;
    for (double t : kDurations) out += "," + number(t);
    out += "\n";
    for (int y = 0; y < years; ++y) {
        const double F = (y + 1.0) / (years + 1.0);
        const double level = 1 - 0.45 * std::log(-std::log(F));  // a Gumbel reduced variate
        out += std::to_string(1981 + y);
        for (double t : kDurations) out += "," + number(scale * 12.0 * level * t / std::pow(t + 10.0, 0.72));
        out += "\n";
    }
    return out;
}

TEST(FormulaFitDistributions, AnnualMaximaScaleWithTheirDepthsAndKeepTheShape) {
    const FitOutcome one = fitFormula({"maxima.csv", maximaText(40, 1.0), true});
    const FitOutcome two = fitFormula({"maxima.csv", maximaText(40, 2.0), true});
    ASSERT_EQ(one.failure, "");
    ASSERT_EQ(two.failure, "");
    ASSERT_EQ(one.distributions.size(), 3u);
    EXPECT_EQ(one.distributionUsed, two.distributionUsed);
    EXPECT_EQ(one.table.returnPeriods_years, annualMaximaReturnPeriods());
    // Doubling every depth doubles every intensity: A and A1 double, C, b and n stay.
    EXPECT_NEAR(two.total.A1, 2 * one.total.A1, 1e-6 * one.total.A1);
    EXPECT_NEAR(two.total.C, one.total.C, 1e-6);
    EXPECT_NEAR(two.total.b, one.total.b, 1e-5);
    EXPECT_NEAR(two.total.n, one.total.n, 1e-7);
    for (std::size_t p = 0; p < one.single.size(); ++p) EXPECT_NEAR(two.single[p].A, 2 * one.single[p].A, 1e-6 * one.single[p].A);
    // Every duration's depth has the shape t/(t+10)^0.72, so b and n of each single-P formula are
    // those of the shape whatever the distribution did to the level.
    for (const auto& f : one.single) {
        EXPECT_NEAR(f.b, 10.0, 1e-4) << f.P_years;
        EXPECT_NEAR(f.n, 0.72, 1e-6) << f.P_years;
    }
}

TEST(FormulaFitDistributions, TheGuideMinimumOfYearsIsTheBoundary) {
    EXPECT_EQ(fitFormula({"maxima.csv", maximaText(kMinimumYears, 1.0), true}).failure, "");
    const FitOutcome tooFew = fitFormula({"maxima.csv", maximaText(kMinimumYears - 1, 1.0), true});
    EXPECT_NE(tooFew.failure.find("只有29年的资料，年最大值法至少需要30年"), std::string::npos) << tooFew.failure;
}

// --- Reading: encodings, workbook, refusals -----------------------------------------------------

TEST(FormulaFitInput, GbkUtf8BomAndWorkbookReadTheSameTable) {
    auto q = [](double P, double t) { return 167 * 10.0 * (1 + 0.9 * std::log10(P)) / std::pow(t + 9.0, 0.68); };
    const std::vector<double> Ps{2, 5, 10};
    const std::string utf8 = tableText("q(L/s.ha)", Ps, kDurations, q);
    const IntensityTable plain = readIntensityTable("a.csv", utf8);
    // The annual-maxima header in GBK and in UTF-8 with BOM.
    const std::string maximaUtf8 = maximaText(30, 1.0);
    const AnnualMaxima fromGbk = readAnnualMaxima("m.csv", platform::utf8ToGbk(maximaUtf8));
    const AnnualMaxima fromBom = readAnnualMaxima("m.csv", "\xEF\xBB\xBF" + maximaUtf8);
    EXPECT_EQ(fromGbk.depth_mm, fromBom.depth_mm);
    EXPECT_EQ(fromGbk.years.size(), 30u);
    // Tab-separated.
    std::string tsv = utf8;
    for (char& c : tsv)
        if (c == ',') c = '\t';
    EXPECT_EQ(readIntensityTable("a.tsv", tsv).q_lsha, plain.q_lsha);
    // The first sheet of a workbook: strings shared, numbers inline.
    const auto folder = std::filesystem::temp_directory_path() / ("fit-workbook-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "xl" / "worksheets");
    std::string sheet = "<?xml version=\"1.0\"?><worksheet><sheetData>";
    auto cellRef = [](std::size_t c, std::size_t r) { return std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1); };
    sheet += "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>";
    for (std::size_t c = 0; c < kDurations.size(); ++c)
        sheet += "<c r=\"" + cellRef(c + 1, 0) + "\"><v>" + number(kDurations[c]) + "</v></c>";
    sheet += "</row>";
    for (std::size_t p = 0; p < Ps.size(); ++p) {
        sheet += "<row r=\"" + std::to_string(p + 2) + "\"><c r=\"" + cellRef(0, p + 1) + "\"><v>" + number(Ps[p]) + "</v></c>";
        for (std::size_t c = 0; c < kDurations.size(); ++c)
            sheet += "<c r=\"" + cellRef(c + 1, p + 1) + "\"><v>" + number(q(Ps[p], kDurations[c])) + "</v></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    platform::writeFileAtomically(folder / "xl" / "worksheets" / "sheet1.xml", sheet);
    platform::writeFileAtomically(folder / "xl" / "sharedStrings.xml",
                                  "<sst><si><t>q(L/s.ha)</t></si></sst>");
    const auto zip = folder.string() + ".xlsx";
    platform::packFolder(folder, zip);
    const IntensityTable fromWorkbook = readIntensityTable("a.xlsx", platform::readFileBytes(zip));
    EXPECT_EQ(fromWorkbook.durations_min, plain.durations_min);
    EXPECT_EQ(fromWorkbook.returnPeriods_years, plain.returnPeriods_years);
    for (std::size_t p = 0; p < Ps.size(); ++p)
        for (std::size_t c = 0; c < kDurations.size(); ++c)
            EXPECT_NEAR(fromWorkbook.q_lsha[p][c], plain.q_lsha[p][c], 1e-9 * plain.q_lsha[p][c]);
    std::filesystem::remove_all(folder);
    std::filesystem::remove(zip);
}

TEST(FormulaFitInput, BadTablesAreRefusedNamingTheCell) {
    const std::string head = "q(L/s.ha),5,10,15,20\n";
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"", "文件“t.csv”是空的"},
        {"\n\n", "没有任何数据"},
        {head, "只有首行"},
        {"x(L/s.ha),5,10,15,20\n2,300,250,200,150\n", "第1行第1列应为单位“i(mm/min)”或“q(L/s.ha)”"},
        {"q(L/s.ha),5,10,abc,20\n", "第1行第4列“abc”不是历时"},
        {"q(L/s.ha),5,10,10,20\n", "第1行第4列：历时应从小到大排列且不重复"},
        {"q(L/s.ha),5,10,15\n", "至少需要4个历时"},
        {head + "2,300,250,,150\n", "第2行第4列（t=15分钟）缺少数值"},
        {head + "2,300,250\n", "第2行第4列（t=15分钟）缺少数值"},
        {head + "2,300,250,2OO,150\n", "第2行第4列（t=15分钟）“2OO”不是数值"},
        {head + "2,300,250,-200,150\n", "第2行第4列（t=15分钟）的数值-200应大于0"},
        {head + "两年,300,250,200,150\n", "第2行第1列“两年”不是重现期（年）"},
        {head + "2,300,250,200,150\n1,200,150,120,100\n", "第3行：重现期（年）应从小到大排列"},
        {head + "2,300,250,250,150\n", "第2行第4列（t=15分钟）：强度不小于前一历时的强度"},
        {head + "2,300,250,200,150\n\n5,350,260,200,160\n", "第4行第4列（t=15分钟）：强度不大于上一重现期的强度"},
        {head + "2,300,250,200,150,100\n", "第2行的数值比首行的历时多"},
        {"年份,5,10,15,20\n1990,10,15,18,20\n", "是年最大值资料"},
    };
    for (const Case& k : cases) {
        const FitOutcome o = fitFormula({"t.csv", k.text, false});
        EXPECT_EQ(o.failure.rfind("出错：", 0), 0u) << k.text;
        EXPECT_NE(o.failure.find(k.expected), std::string::npos) << "input:\n" << k.text << "\nmessage: " << o.failure;
        EXPECT_TRUE(o.single.empty());
    }
}

TEST(FormulaFitInput, BadAnnualMaximaAreRefusedNamingTheCell) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::string head = "年份,5,10,15,20\n";
    const std::vector<Case> cases{
        {"q(L/s.ha),5,10,15,20\n2,3,2,1,0.5\n", "第1行第1列应为“年份”"},
        {head + "90,10,15,18,20\n", "第2行：年份90不是四位数的年份"},
        {head + "1990,10,15,x,20\n", "第2行第4列（t=15分钟）“x”不是数值"},
        {head + "1990,10,15,18,20\n", "只有1年的资料"},
    };
    for (const Case& k : cases) {
        const FitOutcome o = fitFormula({"m.csv", k.text, true});
        EXPECT_NE(o.failure.find(k.expected), std::string::npos) << "input:\n" << k.text << "\nmessage: " << o.failure;
    }
}

TEST(FormulaFitInput, ABrokenFileIsNotTakenForText) {
    // Bytes that are neither UTF-8 nor GBK.
    const FitOutcome o = fitFormula({"bad.csv", std::string("q(L/s.ha),5\xFF\xFF,10\n", 18), false});
    EXPECT_NE(o.failure.find("既不是UTF-8也不是GBK"), std::string::npos) << o.failure;
    const FitOutcome w = fitFormula({"bad.xlsx", std::string("PK\x03\x04garbage", 11), false});
    EXPECT_NE(w.failure.find("不是可读取的Excel工作簿"), std::string::npos) << w.failure;
}

}  // namespace
}  // namespace pluvora::fit
