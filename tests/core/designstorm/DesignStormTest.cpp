// Design storms on the shipped database. The window depths every test expects are computed
// here from the coefficients of the publication (typed below with their table) or read from
// the look-up table's text file, never from the hyetograph code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calc/CalcSession.h"
#include "calc/DesignStorm.h"
#include "database/FormulaDatabase.h"
#include "platform/FileIo.h"

using namespace pluvora::calc;

namespace {

struct TempFolder {
    std::filesystem::path path = pluvora::platform::createUniqueTempFolder("pluvora-storm-test");
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

class DesignStorm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        auto db = std::make_unique<pluvora::database::FormulaDatabase>();
        const auto r = db->open();
        if (r.status != pluvora::database::OpenStatus::Ok) throw std::runtime_error("shipped database: " + r.message);
        session_ = new CalcSession(std::move(db));
        session_->useProgramFolder(folder_->path);
    }
    static void TearDownTestSuite() {
        delete session_;
        delete folder_;
    }
    static DesignStormOutcome storm(const std::string& province, const std::string& city, const std::string& P,
                                    const std::string& T, const std::string& step, const std::string& r,
                                    int formulaEntry = 0) {
        DesignStormRequest q;
        q.province = province;
        q.city = city;
        q.returnPeriodText = P;
        q.durationText = T;
        q.stepText = step;
        q.peakText = r;
        q.formulaEntry = formulaEntry;
        return computeDesignStorm(*session_, q);
    }
    static CalcSession* session_;
    static TempFolder* folder_;
};
CalcSession* DesignStorm::session_ = nullptr;
TempFolder* DesignStorm::folder_ = nullptr;

// i in mm/min of q = A(1+C lgP)/(t+b)^n in L/s·ha (1 L/s·ha = 0.006 mm/min).
double qTotal(double A, double C, double b, double n, double P, double t) {
    return A * (1 + C * std::log10(P)) / std::pow(t + b, n);
}
constexpr double kMmMin = 0.006;

// The look-up table of 深圳(中部): q (L/s·ha) by (P, t) from the shipped text file.
double shenzhenCentralQ(int P, int t) {
    std::ifstream in(std::string(PLUVORA_SOURCE_DIR) + "/resources/data/substorm/shenzhen-2024-central.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line[0] == 'a') continue;
        std::istringstream cells(line);
        int id, p, minutes, type;
        double q;
        cells >> id >> p >> minutes >> type >> q;
        if (p == P && minutes == t) return q;
    }
    throw std::runtime_error("no table row");
}

// The largest depth of k consecutive steps.
double largestWindow(const DesignStormOutcome& o, int k) {
    double best = 0;
    for (std::size_t s = 0; s + static_cast<std::size_t>(k) <= o.steps.size(); ++s) {
        double sum = 0;
        for (int j = 0; j < k; ++j) sum += o.steps[s + static_cast<std::size_t>(j)].depth_mm;
        best = std::max(best, sum);
    }
    return best;
}

struct PropertyCase {
    const char* what;
    const char* province;
    const char* city;
    const char* P;
    const char* T;
    const char* step;
    const char* r;
    std::function<double(double)> depth_mm;  // H(d) from the publication
};

TEST_F(DesignStorm, LargestWindowOfEveryLengthHoldsTheFormulasDepth) {
    const std::vector<PropertyCase> cases = {
        // 上海 2017 standard (total formula): q = 1600(1+0.846 lgP)/(t+7)^0.656.
        {"total formula", "上海", "上海", "5", "120", "5", "0.4",
         [](double d) { return qTotal(1600, 0.846, 7, 0.656, 5, d) * kMmMin * d; }},
        // 广州(中心城区) 2022 report 表4-1, P=3: q = 12682.648/(t+28.369)^0.930.
        {"single-P formula", "广东", "广州(中心城区)", "3", "120", "5", "0.312",
         [](double d) { return qTotal(12682.648, 0, 28.369, 0.930, 3, d) * kMmMin * d; }},
        // The same, 表4-6 (P=1~10) at P=4: A = 167(56.414+21.398 ln(P-0.509)),
        // b = 24.898+4.496 ln(P-0.836), n = 0.934-0.004 ln(P-0.099); the calculation rounds
        // each computed coefficient to five decimals (区间变量计算) and takes ln to the base of
        // its constant e = 2.71828.
        {"interval formula", "广东", "广州(中心城区)", "4", "60", "1", "0.477",
         [](double d) {
             const double P = 4;
             auto five = [](double x) { return std::round(x * 1e5) / 1e5; };
             auto ln = [](double x) { return std::log(x) / std::log(2.71828); };
             const double A = five(167 * (56.414 + 21.398 * ln(P - 0.509)));
             const double b = five(24.898 + 4.496 * ln(P - 0.836));
             const double n = five(0.934 - 0.004 * ln(P - 0.099));
             return A / std::pow(d + b, n) * kMmMin * d;
         }},
        // 深圳(中部) 2024 look-up table at P=3, whole minutes.
        {"look-up table", "广东", "深圳(中部)", "3", "120", "5", "0.4",
         [](double d) { return shenzhenCentralQ(3, static_cast<int>(d)) * kMmMin * d; }},
        // 北京 2016 standard, II区: t≤5 q = 591(1+0.893 lgP)/(t+1.859)^0.436, t>5
        // q = 1602(1+1.037 lgP)/(t+11.593)^0.681; at 5-minute steps the increments still fall.
        {"choice by duration", "北京", "北京", "5", "120", "5", "0.5",
         [](double d) {
             return (d <= 5 ? qTotal(591, 0.893, 1.859, 0.436, 5, d) : qTotal(1602, 1.037, 11.593, 0.681, 5, d)) * kMmMin * d;
         }},
        // 成都 2026: t≤180 i = 50.752(1+0.725 lgP)/(t+33.808)^0.967 mm/min, t>180
        // i = 12.527(1+0.745 lgP)/(t+16.581)^0.694: the long formula gives more rain per step
        // after 180 min than the short one did before it.
        {"choice by duration, growing at the switch", "四川", "成都", "5", "360", "10", "0.4",
         [](double d) {
             return d <= 180 ? qTotal(50.752, 0.725, 33.808, 0.967, 5, d) * d : qTotal(12.527, 0.745, 16.581, 0.694, 5, d) * d;
         }},
    };
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DesignStormOutcome o = storm(c.province, c.city, c.P, c.T, c.step, c.r);
        ASSERT_TRUE(o.ok()) << (o.inputError ? o.inputError->message : o.failure + o.notice);
        const double step = std::stod(c.step);
        const int N = static_cast<int>(std::stod(c.T) / step);
        ASSERT_EQ(static_cast<int>(o.steps.size()), N);
        // H(kΔt) ≤ largest k-step depth ≤ the sum of the k largest increments of H; the two
        // bounds are one number where the increments do not grow (then the largest window is
        // the formula's depth exactly).
        std::vector<double> increments;
        for (int k = 1; k <= N; ++k) increments.push_back(c.depth_mm(k * step) - (k > 1 ? c.depth_mm((k - 1) * step) : 0.0));
        std::vector<double> sorted = increments;
        std::sort(sorted.rbegin(), sorted.rend());
        double upper = 0;
        for (int k = 1; k <= N; ++k) {
            const double expected = c.depth_mm(k * step);
            upper += sorted[static_cast<std::size_t>(k - 1)];
            const double got = largestWindow(o, k);
            EXPECT_GE(got, expected * (1 - 1e-9)) << "k=" << k;
            EXPECT_LE(got, upper * (1 + 1e-9)) << "k=" << k;
        }
        const bool falling = std::is_sorted(increments.rbegin(), increments.rend());
        EXPECT_EQ(o.notes.empty() || o.notes.front().find("雨量增量") == std::string::npos, falling);
        EXPECT_NEAR(o.steps.back().cumulative_mm, c.depth_mm(N * step), 1e-9 * c.depth_mm(N * step));
    }
}

// Where the formula changes with the duration (太原 2024: t<60 q = 10491.942(1+1.627 lgP)/
// (t+23.651)^1.229, t≥60 q = 1808.276(1+1.173 lgP)/(t+11.994)^0.826), the step after the
// switch can be larger than the one before it: the window around the peak still holds the
// formula's depth, a note says that another window may hold more.
TEST_F(DesignStorm, FormulaSwitchKeepsTheNestedWindowsAndSaysWhereIncrementsGrow) {
    const DesignStormOutcome o = storm("山西", "太原", "3", "120", "5", "0.5");
    ASSERT_TRUE(o.ok()) << (o.inputError ? o.inputError->message : o.failure + o.notice);
    auto H = [](double d) {
        return (d < 60 ? qTotal(10491.942, 1.627, 23.651, 1.229, 3, d) : qTotal(1808.276, 1.173, 11.994, 0.826, 3, d)) *
               kMmMin * d;
    };
    ASSERT_EQ(o.windowDepths_mm.size(), 24u);
    for (int k = 1; k <= 24; ++k) EXPECT_NEAR(o.windowDepths_mm[k - 1], H(5.0 * k), 1e-9 * H(5.0 * k)) << k;
    ASSERT_EQ(o.formulasUsed.size(), 2u);
    EXPECT_EQ(o.formulasUsed[0].toWindow_min, 55);
    EXPECT_EQ(o.formulasUsed[1].fromWindow_min, 60);
    EXPECT_EQ(o.formulasUsed[1].toWindow_min, 120);
    // The increment at 55→60 min against 50→55 min decides whether the note must be there.
    const bool grows = H(60) - H(55) > H(55) - H(50);
    const bool noted = std::any_of(o.notes.begin(), o.notes.end(),
                                   [](const std::string& n) { return n.find("55分钟到60分钟") != std::string::npos; });
    EXPECT_EQ(noted, grows);
    // The nested windows: the peak step and its neighbours, k steps, hold H(5k).
    const int peak = o.peakStep;
    EXPECT_EQ(peak, 12);  // round(0.5 × 23) = round(11.5) = 12
    EXPECT_NEAR(o.steps[peak].depth_mm, H(5), 1e-9);
}

// The peak step sits at round(r(N-1)); r = 0 and r = 1 put it first and last.
TEST(DesignStormShape, PeakIndexAndNestedWindows) {
    struct Case { int N; double r; int peak; };
    for (const Case& c : std::vector<Case>{{24, 0.4, 9}, {24, 0.5, 12}, {60, 0.533, 31}, {24, 0.0, 0}, {24, 1.0, 23},
                                          {1, 0.3, 0}, {2, 0.5, 1}, {2, 0.49, 0}}) {
        EXPECT_EQ(chicagoPeakIndex(c.N, c.r), c.peak) << c.N << " " << c.r;
    }
    // H = 10, 16, 20, 23, 25 (increments 10, 6, 4, 3, 2), r = 0.5: peak at round(2) = 2;
    // window 2 grows right? round(0.5·1)=round(0.5)=1 step before → 6 goes left;
    // window 3: round(1)=1 → right gets 4; window 4: round(1.5)=2 → left gets 3;
    // window 5: round(2)=2 → right gets 2.  Steps: 3, 6, 10, 4, 2.
    const std::vector<double> steps = chicagoStepDepths({10, 16, 20, 23, 25}, 0.5);
    EXPECT_EQ(steps, (std::vector<double>{3, 6, 10, 4, 2}));
    // r = 0: everything after the peak, in falling order; r = 1: everything before it.
    EXPECT_EQ(chicagoStepDepths({10, 16, 20}, 0.0), (std::vector<double>{10, 6, 4}));
    EXPECT_EQ(chicagoStepDepths({10, 16, 20}, 1.0), (std::vector<double>{4, 6, 10}));
}

struct BadInput {
    const char* what;
    const char* city;
    const char* P;
    const char* T;
    const char* step;
    const char* r;
    DesignStormInputError::Field field;
    const char* inMessage;
};

TEST_F(DesignStorm, BadInputNamesItsField) {
    using F = DesignStormInputError::Field;
    const std::vector<BadInput> cases = {
        {"r below 0", "上海", "3", "120", "5", "-0.01", F::Peak, "[雨峰系数r]须在0～1之间"},
        {"r above 1", "上海", "3", "120", "5", "1.01", F::Peak, "[雨峰系数r]须在0～1之间"},
        {"r not a number", "上海", "3", "120", "5", "x", F::Peak, "[雨峰系数r]“x”不是数值"},
        {"step does not divide T", "上海", "3", "120", "7", "0.4", F::Step, "7分钟不能整除总历时120分钟"},
        {"more than 1440 steps", "上海", "3", "1441", "1", "0.4", F::Step, "步数1441超过1440"},
        {"P zero", "上海", "0", "120", "5", "0.4", F::ReturnPeriod, "[重现期P]须大于0"},
        {"T empty", "上海", "3", "", "5", "0.4", F::Duration, "[总历时T]没有数值"},
        // 成都's formulas serve P≥2 and t≤1440.
        {"P below the city's range", "成都", "1", "120", "5", "0.4", F::ReturnPeriod, "P=1年超出该城市公式的适用范围"},
        {"T beyond the stated range", "成都", "3", "1450", "10", "0.4", F::Duration, "历时t=1450分钟超出公式的适用范围"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string province = std::string(c.city) == "成都" ? "四川" : "上海";
        const DesignStormOutcome o = storm(province, c.city, c.P, c.T, c.step, c.r);
        ASSERT_TRUE(o.inputError);
        EXPECT_EQ(o.inputError->field, c.field);
        EXPECT_NE(o.inputError->message.find(c.inMessage), std::string::npos) << o.inputError->message;
        EXPECT_TRUE(o.steps.empty());
    }
    // Exactly at the limits: r = 0 and r = 1, 1440 steps and T = 1440 for 成都 are accepted.
    for (const char* r : {"0", "1"}) EXPECT_TRUE(storm("上海", "上海", "3", "120", "5", r).ok()) << r;
    EXPECT_TRUE(storm("上海", "上海", "3", "1440", "1", "0.4").ok());
    EXPECT_TRUE(storm("四川", "成都", "2", "1440", "10", "0.4").ok());
}

TEST(DesignStormText, ClockAndExports) {
    EXPECT_EQ(swmmClockText(0), "0:00");
    EXPECT_EQ(swmmClockText(5), "0:05");
    EXPECT_EQ(swmmClockText(65), "1:05");
    EXPECT_EQ(swmmClockText(1440), "24:00");
    DesignStormOutcome o;
    o.P_years = 3;
    o.duration_min = 10;
    o.step_min = 5;
    o.r = 0.4;
    // 1.5 mm in the first 5 minutes is 0.3 mm/min = 18 mm/h.
    o.steps = {{0, 5, 0.3, 18, 1.5, 1.5}, {5, 10, 0.1, 6, 0.5, 2.0}};
    const std::string swmm = designStormSwmmTimeseries(o, "DS1");
    EXPECT_NE(swmm.find("[TIMESERIES]\r\n"), std::string::npos);
    EXPECT_NE(swmm.find("DS1 0:00 18.000\r\nDS1 0:05 6.000\r\nDS1 0:10 0\r\n"), std::string::npos) << swmm;
    EXPECT_EQ(designStormCsv(o),
              "start_min,end_min,intensity_mm_min,intensity_mm_h,depth_mm,cumulative_mm\r\n"
              "0,5,0.3000,18.000,1.5000,1.5000\r\n5,10,0.1000,6.000,0.5000,2.0000\r\n");
}

}  // namespace
