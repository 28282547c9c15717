// Deriving a storm-intensity formula from rainfall data (暴雨强度公式推求).
//
// Two ways in, one way out:
//   - an intensity table: return periods P (years) × durations t (min) → i (mm/min) or
//     q (L/(s·ha)), as a city's publication prints it;
//   - annual maxima: for each year the largest rainfall depth (mm) of each duration, as the
//     meteorological bureau keeps them. A frequency distribution is fitted per duration
//     (Pearson type III, Gumbel, exponential; the one that follows the sample best is taken)
//     and gives the intensity table at P = 2, 3, 5, 10, 20, 30, 50, 100 years.
// From the table: the single-P formulas q = A/(t+b)^n, one per P, and the total formula
// q = 167·A1·(1 + C·lgP)/(t+b)^n, each by nonlinear least squares on the relative deviations
// of q from the table (so that short and long durations count alike; GSL's trust-region solver
// with Levenberg–Marquardt steps), started from a log-linear regression.
//
// Accuracy, as the formulas of Chinese cities are judged: for every P from 2 to 20 years in
// the table, the root-mean-square deviation of the formula from the table over the durations,
// absolute (mm/min) and relative (to the table's value); each averaged over those P. Limits:
// 0.05 mm/min and 5 % (GB 50014-2021, appendix A, as the 2022 广州 report §4.3 states them:
// "平均绝对均方误差不超过0.05mm/min，平均相对均方误差不大于5%", for P = 2–20 a).
//
// Units: q in L/(s·ha) = 167·i with i in mm/min; t in minutes; P in years; depths in mm.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pluvora::fit {

inline constexpr double kLitresPerSecondHectarePerMmPerMin = 167.0;
// The accuracy limits and the return periods they are judged over.
inline constexpr double kMaxMeanAbsoluteDeviation_mm_min = 0.05;
inline constexpr double kMaxMeanRelativeDeviation = 0.05;
inline constexpr double kAccuracyPMin = 2.0;
inline constexpr double kAccuracyPMax = 20.0;
// Annual maxima: the fewest years a sample may have. The guide for compiling the formulas
// (住房和城乡建设部、中国气象局《城市暴雨强度公式编制和设计暴雨雨型确定技术导则》, 2014), as
// the 2022 广州 report §4.3 quotes it: "年最大值法基础资料年限至少需要30年以上".
inline constexpr int kMinimumYears = 30;
// The return periods the annual-maxima path tabulates.
inline const std::vector<double>& annualMaximaReturnPeriods();

enum class TableUnit { MmPerMin, LitresPerSecondHectare };

// An intensity table, always held as q (L/(s·ha)); `unit` is the unit the file gave.
struct IntensityTable {
    TableUnit unit = TableUnit::LitresPerSecondHectare;
    std::vector<double> durations_min;
    std::vector<double> returnPeriods_years;
    std::vector<std::vector<double>> q_lsha;  // [row of P][column of t]
};

struct AnnualMaxima {
    std::vector<double> durations_min;
    std::vector<int> years;
    std::vector<std::vector<double>> depth_mm;  // [row of year][column of t]
};

// The input as the user gives it: the file's name (for messages and the provenance text) and
// its bytes (CSV or TSV in UTF-8 or GBK, or an .xlsx workbook whose first sheet holds the
// same cells).
struct FitRequest {
    std::string fileName;
    std::string bytes;
    bool annualMaxima = false;
};

struct SingleFormula {
    double P_years = 0, A = 0, b = 0, n = 0;
};
struct TotalFormula {
    double A1 = 0, C = 0, b = 0, n = 0;
};

// The deviations of a formula from the table over P = 2–20 a (or over every P of the table
// when it has none in that range: `returnPeriodsJudged` says which).
struct FitAccuracy {
    double meanAbsolute_mm_min = 0;
    double meanRelative = 0;  // a fraction: 0.05 is 5 %
    std::vector<double> returnPeriodsJudged;
    bool withinLimits = false;
};

struct DistributionFit {
    std::string name;            // "皮尔逊Ⅲ型", "耿贝尔", "指数"
    double meanDeviation_mm = 0; // mean |theoretical − empirical| over every duration's sample
};

struct FitOutcome {
    std::string failure;  // "出错：…" naming the cell, line or reason; nothing else is valid then
    IntensityTable table;
    std::vector<SingleFormula> single;
    FitAccuracy singleAccuracy;  // every P's row against its own formula
    TotalFormula total;
    FitAccuracy totalAccuracy;
    // Annual maxima only: every distribution tried and the one taken.
    std::vector<DistributionFit> distributions;
    std::string distributionUsed;
    std::string report;      // the product's text of the whole result
    std::string sourceText;  // for the user formula's 出处: "本机推求：file，method，errors"
};

FitOutcome fitFormula(const FitRequest& request);

// The pieces, for the tests and the window.
// Reads either form from text or a workbook; throws FitInputError naming the line and cell.
struct FitInputError {
    std::string message;
};
IntensityTable readIntensityTable(const std::string& fileName, const std::string& bytes);
AnnualMaxima readAnnualMaxima(const std::string& fileName, const std::string& bytes);
IntensityTable intensityTableFromMaxima(const AnnualMaxima& maxima, std::vector<DistributionFit>& tried,
                                        std::string& used);
// Least-squares fits; std::nullopt when the solver does not converge to a usable formula.
std::optional<SingleFormula> fitSingle(double P_years, const std::vector<double>& t_min,
                                       const std::vector<double>& q_lsha);
std::optional<TotalFormula> fitTotal(const IntensityTable& table);
double singleQ(const SingleFormula& f, double t_min);
double totalQ(const TotalFormula& f, double P_years, double t_min);
FitAccuracy accuracyOf(const IntensityTable& table, const std::vector<std::vector<double>>& formula_q_lsha);

// Quantiles of the three distributions for a sample (x̄, and the fitted shape) at P years.
double gumbelQuantile(const std::vector<double>& sample, double P_years);
double exponentialQuantile(const std::vector<double>& sample, double P_years);
// Pearson type III by moments for the mean and Cv; Cs chosen by least squares against the
// empirical frequencies (Weibull plotting positions m/(n+1)), searched over Cs/Cv = 1 … 6.
double pearson3Quantile(double mean, double cv, double cs, double P_years);

}  // namespace pluvora::fit

namespace pluvora::fit {
inline const std::vector<double>& annualMaximaReturnPeriods() {
    static const std::vector<double> periods{2, 3, 5, 10, 20, 30, 50, 100};
    return periods;
}
}  // namespace pluvora::fit
