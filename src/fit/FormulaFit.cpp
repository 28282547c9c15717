// The fits of a formula derivation: frequency distributions of annual maxima, the single-P and
// total formulas by nonlinear least squares (GSL), their accuracy and the report.
#include "fit/FormulaFit.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::fit {
namespace {

constexpr double kEulerGamma = 0.5772156649015329;

// GSL reports through its error handler by default (which aborts); the fits check status codes.
struct GslQuiet {
    gsl_error_handler_t* previous;
    GslQuiet() : previous(gsl_set_error_handler_off()) {}
    ~GslQuiet() { gsl_set_error_handler(previous); }
};

// One least-squares problem: residual i of the parameters x and its gradient.
struct Problem {
    std::size_t residuals = 0;
    std::function<double(const double* x, std::size_t i)> model;    // model value of point i
    std::function<void(const double* x, std::size_t i, double* grad)> gradient;
    std::vector<double> observed;
    std::vector<double> weight;  // 1/observed: relative residuals keep every cell in play
};

int residualsOf(const gsl_vector* x, void* data, gsl_vector* f) {
    const auto* p = static_cast<const Problem*>(data);
    for (std::size_t i = 0; i < p->residuals; ++i) {
        const double m = p->model(x->data, i);
        if (!std::isfinite(m)) return GSL_EDOM;
        gsl_vector_set(f, i, (m - p->observed[i]) * p->weight[i]);
    }
    return GSL_SUCCESS;
}

int jacobianOf(const gsl_vector* x, void* data, gsl_matrix* J) {
    const auto* p = static_cast<const Problem*>(data);
    std::vector<double> g(J->size2);
    for (std::size_t i = 0; i < p->residuals; ++i) {
        p->gradient(x->data, i, g.data());
        for (std::size_t k = 0; k < g.size(); ++k) gsl_matrix_set(J, i, k, g[k] * p->weight[i]);
    }
    return GSL_SUCCESS;
}

// Solves from the start values; the solution, or nullopt when the solver fails.
std::optional<std::vector<double>> solve(Problem& problem, std::vector<double> start) {
    GslQuiet quiet;
    const std::size_t n = problem.residuals, p = start.size();
    if (n < p) return std::nullopt;
    gsl_multifit_nlinear_fdf fdf;
    fdf.f = residualsOf;
    fdf.df = jacobianOf;
    fdf.fvv = nullptr;
    fdf.n = n;
    fdf.p = p;
    fdf.params = &problem;
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    params.scale = gsl_multifit_nlinear_scale_more;
    gsl_multifit_nlinear_workspace* w = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, p);
    if (!w) return std::nullopt;
    gsl_vector_view x0 = gsl_vector_view_array(start.data(), p);
    int info = 0;
    int status = gsl_multifit_nlinear_init(&x0.vector, &fdf, w);
    if (status == GSL_SUCCESS) status = gsl_multifit_nlinear_driver(500, 1e-14, 1e-14, 1e-14, nullptr, nullptr, &info, w);
    std::optional<std::vector<double>> result;
    if (status == GSL_SUCCESS || status == GSL_EMAXITER) {
        const gsl_vector* x = gsl_multifit_nlinear_position(w);
        std::vector<double> v(x->data, x->data + p);
        if (std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); }) && status == GSL_SUCCESS) result = v;
    }
    gsl_multifit_nlinear_free(w);
    return result;
}

// ln q = ln A − n·ln(t + b) for a fixed b: the regression's A and n and its squared error in q.
struct LogLine {
    double A = 0, n = 0, sse = INFINITY;
};
LogLine logLineAt(double b, const std::vector<double>& t, const std::vector<double>& q) {
    const std::size_t m = t.size();
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const double x = std::log(t[i] + b), y = std::log(q[i]);
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double denom = m * sxx - sx * sx;
    LogLine line;
    if (std::abs(denom) < 1e-300) return line;
    const double slope = (m * sxy - sx * sy) / denom;
    line.n = -slope;
    line.A = std::exp((sy - slope * sx) / m);
    line.sse = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const double r = (line.A / std::pow(t[i] + b, line.n) - q[i]) / q[i];
        line.sse += r * r;
    }
    return line;
}

double mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }
double sampleSd(const std::vector<double>& v) {
    const double m = mean(v);
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / (v.size() - 1));
}

// The standardised variate Φ of Pearson type III with skew cs at exceedance probability 1/P.
double pearson3Phi(double cs, double P_years) {
    const double exceed = 1.0 / P_years;
    if (std::abs(cs) < 1e-6) return gsl_cdf_ugaussian_Qinv(exceed);
    const double alpha = 4.0 / (cs * cs);
    if (cs > 0) return cs / 2.0 * gsl_cdf_gamma_Qinv(exceed, alpha, 1.0) - 2.0 / cs;
    return -(-cs / 2.0 * gsl_cdf_gamma_Pinv(exceed, alpha, 1.0) - 2.0 / -cs);
}

// Empirical exceedance of the m-th largest of n: m/(n+1) (Weibull).
std::vector<double> sortedDescending(std::vector<double> v) {
    std::sort(v.begin(), v.end(), std::greater<>());
    return v;
}

struct P3Fit {
    double mean = 0, cv = 0, cs = 0, deviation = INFINITY;
};
// Mean and Cv by moments; Cs = k·Cv with k from 1 to 6 in steps of 0.05 chosen by least
// squares against the empirical points (the curve-fitting of the frequency analysis).
P3Fit fitPearson3(const std::vector<double>& sample) {
    P3Fit best;
    const double m = mean(sample), cv = sampleSd(sample) / m;
    const auto sorted = sortedDescending(sample);
    const double n = static_cast<double>(sorted.size());
    for (int step = 0; step <= 100; ++step) {
        const double cs = cv * (1.0 + 0.05 * step);
        double dev = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const double P = (n + 1) / (i + 1);
            const double x = m * (1 + cv * pearson3Phi(cs, P));
            dev += (x - sorted[i]) * (x - sorted[i]);
        }
        if (dev < best.deviation) best = {m, cv, cs, dev};
    }
    return best;
}

double meanAbsoluteDeviation(const std::vector<double>& sample, const std::function<double(double P)>& quantile) {
    const auto sorted = sortedDescending(sample);
    const double n = static_cast<double>(sorted.size());
    double dev = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) dev += std::abs(quantile((n + 1) / (i + 1)) - sorted[i]);
    return dev / n;
}

std::string fmt(int decimals, double v) { return text::FormatFixed(decimals, v); }

std::string percent(double fraction) { return fmt(2, fraction * 100) + "%"; }

std::string accuracyText(const std::string& what, const FitAccuracy& a) {
    std::string range;
    for (double P : a.returnPeriodsJudged) range += (range.empty() ? "" : "、") + text::FormatGeneral(P);
    std::string out = what + "（P=" + range + "年）：平均绝对均方差" + fmt(4, a.meanAbsolute_mm_min) + "mm/min（限值" +
                      fmt(2, kMaxMeanAbsoluteDeviation_mm_min) + "），平均相对均方差" + percent(a.meanRelative) + "（限值" +
                      fmt(0, kMaxMeanRelativeDeviation * 100) + "%），";
    out += a.withinLimits ? "满足精度要求" : "不满足精度要求";
    return out;
}

}  // namespace

double singleQ(const SingleFormula& f, double t_min) { return f.A / std::pow(t_min + f.b, f.n); }

double totalQ(const TotalFormula& f, double P_years, double t_min) {
    return kLitresPerSecondHectarePerMmPerMin * f.A1 * (1 + f.C * std::log10(P_years)) / std::pow(t_min + f.b, f.n);
}

std::optional<SingleFormula> fitSingle(double P_years, const std::vector<double>& t, const std::vector<double>& q) {
    if (t.size() < 3 || t.size() != q.size()) return std::nullopt;
    // Start: the best b of a log-linear regression on a grid of b.
    LogLine best;
    double bestB = 0;
    for (double b = 0; b <= 120.0; b += 0.25) {
        const LogLine line = logLineAt(b, t, q);
        if (line.sse < best.sse) best = line, bestB = b;
    }
    if (!std::isfinite(best.sse)) return std::nullopt;
    Problem problem;
    problem.residuals = t.size();
    problem.observed = q;
    for (double v : q) problem.weight.push_back(1.0 / v);
    problem.model = [&](const double* x, std::size_t i) { return x[0] / std::pow(t[i] + x[1], x[2]); };
    problem.gradient = [&](const double* x, std::size_t i, double* g) {
        const double base = t[i] + x[1];
        const double value = x[0] / std::pow(base, x[2]);
        g[0] = value / x[0];
        g[1] = -x[2] * value / base;
        g[2] = -value * std::log(base);
    };
    const auto x = solve(problem, {best.A, bestB, best.n});
    if (!x || (*x)[0] <= 0 || (*x)[1] <= -t.front() || (*x)[2] <= 0) return std::nullopt;
    return SingleFormula{P_years, (*x)[0], (*x)[1], (*x)[2]};
}

std::optional<TotalFormula> fitTotal(const IntensityTable& table) {
    const auto& Ps = table.returnPeriods_years;
    const auto& ts = table.durations_min;
    if (Ps.size() < 2) return std::nullopt;
    // Start: b and n from one log-linear regression over every cell after dividing each row
    // by its mean (so that the rows share a line), then A1 and C from the rows' levels.
    std::vector<double> tAll, qAll;
    for (std::size_t p = 0; p < Ps.size(); ++p) {
        const double level = mean(table.q_lsha[p]);
        for (std::size_t c = 0; c < ts.size(); ++c) tAll.push_back(ts[c]), qAll.push_back(table.q_lsha[p][c] / level);
    }
    LogLine best;
    double b0 = 0;
    for (double b = 0; b <= 120.0; b += 0.25) {
        const LogLine line = logLineAt(b, tAll, qAll);
        if (line.sse < best.sse) best = line, b0 = b;
    }
    if (!std::isfinite(best.sse)) return std::nullopt;
    const double n0 = best.n;
    // A_P = q·(t+b)^n/167 averaged over t, regressed on lg P: A_P = A1 + A1·C·lgP.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t p = 0; p < Ps.size(); ++p) {
        double a = 0;
        for (std::size_t c = 0; c < ts.size(); ++c) a += table.q_lsha[p][c] * std::pow(ts[c] + b0, n0);
        a /= ts.size() * kLitresPerSecondHectarePerMmPerMin;
        const double x = std::log10(Ps[p]);
        sx += x, sy += a, sxx += x * x, sxy += x * a;
    }
    const double m = static_cast<double>(Ps.size());
    const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
    const double A10 = (sy - slope * sx) / m;
    if (!(A10 > 0) || !std::isfinite(slope)) return std::nullopt;

    Problem problem;
    problem.residuals = Ps.size() * ts.size();
    for (const auto& row : table.q_lsha)
        for (double v : row) problem.observed.push_back(v), problem.weight.push_back(1.0 / v);
    auto Pof = [&](std::size_t i) { return Ps[i / ts.size()]; };
    auto tof = [&](std::size_t i) { return ts[i % ts.size()]; };
    problem.model = [&](const double* x, std::size_t i) {
        return kLitresPerSecondHectarePerMmPerMin * x[0] * (1 + x[1] * std::log10(Pof(i))) / std::pow(tof(i) + x[2], x[3]);
    };
    problem.gradient = [&](const double* x, std::size_t i, double* g) {
        const double base = tof(i) + x[2], lg = std::log10(Pof(i));
        const double denom = std::pow(base, x[3]);
        const double value = kLitresPerSecondHectarePerMmPerMin * x[0] * (1 + x[1] * lg) / denom;
        g[0] = kLitresPerSecondHectarePerMmPerMin * (1 + x[1] * lg) / denom;
        g[1] = kLitresPerSecondHectarePerMmPerMin * x[0] * lg / denom;
        g[2] = -x[3] * value / base;
        g[3] = -value * std::log(base);
    };
    const auto x = solve(problem, {A10, slope / A10, b0, n0});
    if (!x || (*x)[0] <= 0 || (*x)[2] <= -ts.front() || (*x)[3] <= 0) return std::nullopt;
    return TotalFormula{(*x)[0], (*x)[1], (*x)[2], (*x)[3]};
}

FitAccuracy accuracyOf(const IntensityTable& table, const std::vector<std::vector<double>>& formula) {
    FitAccuracy a;
    std::vector<std::size_t> rows;
    for (std::size_t p = 0; p < table.returnPeriods_years.size(); ++p)
        if (table.returnPeriods_years[p] >= kAccuracyPMin && table.returnPeriods_years[p] <= kAccuracyPMax) rows.push_back(p);
    if (rows.empty())
        for (std::size_t p = 0; p < table.returnPeriods_years.size(); ++p) rows.push_back(p);
    double absSum = 0, relSum = 0;
    for (std::size_t p : rows) {
        double abs2 = 0, rel2 = 0;
        for (std::size_t c = 0; c < table.durations_min.size(); ++c) {
            const double d = (formula[p][c] - table.q_lsha[p][c]) / kLitresPerSecondHectarePerMmPerMin;
            abs2 += d * d;
            const double r = (formula[p][c] - table.q_lsha[p][c]) / table.q_lsha[p][c];
            rel2 += r * r;
        }
        absSum += std::sqrt(abs2 / table.durations_min.size());
        relSum += std::sqrt(rel2 / table.durations_min.size());
        a.returnPeriodsJudged.push_back(table.returnPeriods_years[p]);
    }
    a.meanAbsolute_mm_min = absSum / rows.size();
    a.meanRelative = relSum / rows.size();
    a.withinLimits = a.meanAbsolute_mm_min <= kMaxMeanAbsoluteDeviation_mm_min && a.meanRelative <= kMaxMeanRelativeDeviation;
    return a;
}

double gumbelQuantile(const std::vector<double>& sample, double P_years) {
    const double K = -std::sqrt(6.0) / M_PI * (kEulerGamma + std::log(-std::log(1.0 - 1.0 / P_years)));
    return mean(sample) + K * sampleSd(sample);
}

double exponentialQuantile(const std::vector<double>& sample, double P_years) {
    // F(x) = 1 − exp(−(x − x0)/β) by moments: β = s, x0 = x̄ − s; exceedance 1/P.
    const double s = sampleSd(sample);
    return mean(sample) - s + s * std::log(P_years);
}

double pearson3Quantile(double m, double cv, double cs, double P_years) { return m * (1 + cv * pearson3Phi(cs, P_years)); }

IntensityTable intensityTableFromMaxima(const AnnualMaxima& maxima, std::vector<DistributionFit>& tried, std::string& used) {
    const std::size_t columns = maxima.durations_min.size();
    std::vector<std::vector<double>> samples(columns);
    for (const auto& row : maxima.depth_mm)
        for (std::size_t c = 0; c < columns; ++c) samples[c].push_back(row[c]);
    std::vector<P3Fit> p3(columns);
    for (std::size_t c = 0; c < columns; ++c) p3[c] = fitPearson3(samples[c]);
    using Quantile = std::function<double(std::size_t column, double P)>;
    const std::vector<std::pair<std::string, Quantile>> distributions = {
        {"皮尔逊Ⅲ型", [&](std::size_t c, double P) { return pearson3Quantile(p3[c].mean, p3[c].cv, p3[c].cs, P); }},
        {"耿贝尔", [&](std::size_t c, double P) { return gumbelQuantile(samples[c], P); }},
        {"指数", [&](std::size_t c, double P) { return exponentialQuantile(samples[c], P); }},
    };
    tried.clear();
    std::size_t best = 0;
    for (std::size_t d = 0; d < distributions.size(); ++d) {
        double dev = 0;
        for (std::size_t c = 0; c < columns; ++c)
            dev += meanAbsoluteDeviation(samples[c], [&](double P) { return distributions[d].second(c, P); });
        tried.push_back({distributions[d].first, dev / columns});
        if (tried[d].meanDeviation_mm < tried[best].meanDeviation_mm) best = d;
    }
    used = distributions[best].first;
    IntensityTable table;
    table.unit = TableUnit::MmPerMin;
    table.durations_min = maxima.durations_min;
    table.returnPeriods_years = annualMaximaReturnPeriods();
    for (double P : table.returnPeriods_years) {
        std::vector<double> row;
        for (std::size_t c = 0; c < columns; ++c)
            row.push_back(distributions[best].second(c, P) / maxima.durations_min[c] * kLitresPerSecondHectarePerMmPerMin);
        table.q_lsha.push_back(std::move(row));
    }
    return table;
}

FitOutcome fitFormula(const FitRequest& request) {
    FitOutcome out;
    std::string method;
    try {
        if (request.annualMaxima) {
            const AnnualMaxima maxima = readAnnualMaxima(request.fileName, request.bytes);
            out.table = intensityTableFromMaxima(maxima, out.distributions, out.distributionUsed);
            method = "年最大值法（" + std::to_string(maxima.years.size()) + "年，" + out.distributionUsed + "分布）";
            for (std::size_t p = 0; p < out.table.q_lsha.size(); ++p)
                for (std::size_t c = 0; c < out.table.durations_min.size(); ++c) {
                    const bool fallsWithT = c == 0 || out.table.q_lsha[p][c] < out.table.q_lsha[p][c - 1];
                    const bool risesWithP = p == 0 || out.table.q_lsha[p][c] > out.table.q_lsha[p - 1][c];
                    if (!fallsWithT || !risesWithP) {
                        out.failure = "出错：由年最大值资料推算的强度在P=" + text::FormatGeneral(out.table.returnPeriods_years[p]) +
                                      "年、t=" + text::FormatGeneral(out.table.durations_min[c]) +
                                      "分钟处不随历时减小或不随重现期增大，请检查资料";
                        return out;
                    }
                }
        } else {
            out.table = readIntensityTable(request.fileName, request.bytes);
            method = "强度表";
        }
    } catch (const FitInputError& e) {
        out.failure = e.message;
        return out;
    }
    const IntensityTable& table = out.table;
    std::vector<std::vector<double>> singleQs, totalQs;
    for (std::size_t p = 0; p < table.returnPeriods_years.size(); ++p) {
        const auto f = fitSingle(table.returnPeriods_years[p], table.durations_min, table.q_lsha[p]);
        if (!f) {
            out.failure = "出错：重现期P=" + text::FormatGeneral(table.returnPeriods_years[p]) +
                          "年的单一重现期公式拟合不收敛，请检查该行的数值";
            return out;
        }
        out.single.push_back(*f);
        std::vector<double> row;
        for (double t : table.durations_min) row.push_back(singleQ(*f, t));
        singleQs.push_back(std::move(row));
    }
    out.singleAccuracy = accuracyOf(table, singleQs);
    if (table.returnPeriods_years.size() < 2) {
        out.failure = "出错：总公式至少需要两个重现期的数值";
        return out;
    }
    const auto total = fitTotal(table);
    if (!total) {
        out.failure = "出错：总公式拟合不收敛，请检查数值是否随重现期增大、随历时减小";
        return out;
    }
    out.total = *total;
    for (double P : table.returnPeriods_years) {
        std::vector<double> row;
        for (double t : table.durations_min) row.push_back(totalQ(out.total, P, t));
        totalQs.push_back(std::move(row));
    }
    out.totalAccuracy = accuracyOf(table, totalQs);

    // The report.
    std::string r = "公式推求：" + text::Excerpt(request.fileName) + "\r\n";
    r += "资料：" + method + "，" + std::to_string(table.returnPeriods_years.size()) + "个重现期 × " +
         std::to_string(table.durations_min.size()) + "个历时\r\n";
    if (!out.distributions.empty()) {
        r += "频率分布（各历时经验频率点的平均绝对离差）：";
        for (std::size_t d = 0; d < out.distributions.size(); ++d)
            r += (d ? "，" : "") + out.distributions[d].name + " " + fmt(3, out.distributions[d].meanDeviation_mm) + "mm";
        r += "；取" + out.distributionUsed + "\r\n";
    }
    r += "单一重现期公式 q = A/(t+b)^n（L/(s·ha)）：\r\n";
    for (const auto& f : out.single)
        r += "  P=" + text::FormatGeneral(f.P_years) + "年：A=" + fmt(3, f.A) + "，b=" + fmt(3, f.b) + "，n=" + fmt(4, f.n) + "\r\n";
    r += accuracyText("单一重现期公式精度", out.singleAccuracy) + "\r\n";
    r += "总公式 q = 167·A1·(1+C·lgP)/(t+b)^n：A1=" + fmt(4, out.total.A1) + "，C=" + fmt(4, out.total.C) + "，b=" +
         fmt(3, out.total.b) + "，n=" + fmt(4, out.total.n) + "\r\n";
    r += accuracyText("总公式精度", out.totalAccuracy) + "\r\n";
    if (!out.totalAccuracy.withinLimits)
        r += "注意：总公式未达到GB 50014-2021附录A的精度要求，宜采用单一重现期公式或补充资料后重新推求\r\n";
    out.report = r;
    out.sourceText = "本机推求：" + text::Excerpt(request.fileName) + "，" + method + "，非线性最小二乘拟合；总公式平均绝对均方差" +
                     fmt(4, out.totalAccuracy.meanAbsolute_mm_min) + "mm/min，平均相对均方差" + percent(out.totalAccuracy.meanRelative);
    return out;
}

}  // namespace pluvora::fit
