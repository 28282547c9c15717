#include "calc/DesignStorm.h"
#include "calc/FormulaErrorText.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "calc/CalcDriver.h"
#include "calc/CalcSession.h"
#include "calc/FormulaChoice.h"
#include "calc/IdfCurves.h"
#include "database/FormulaDatabase.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::calc {

namespace {

// 1 L/s·ha is 0.006 mm/min.
constexpr double kMmMinPerLsha = 0.006;
// The most steps a storm may have: a day at one-minute steps.
constexpr int kMaxSteps = 1440;

using Field = DesignStormInputError::Field;

DesignStormInputError fieldError(Field field, const std::string& name, const std::string& what) {
    return {field, std::string(kErrorPrefix) + "[" + name + "]" + what};
}

// A number > 0 from a field, or the field's error.
std::optional<DesignStormInputError> readPositive(const std::string& textIn, Field field, const std::string& name,
                                                  double& value) {
    const std::string t(text::TrimView(textIn));
    if (t.empty()) return fieldError(field, name, "没有数值，请输入！");
    const auto v = text::tryTextToFloat(t);
    if (!v || !std::isfinite(*v)) return fieldError(field, name, "“" + t + "”不是数值，请检查！");
    if (!(*v > 0)) return fieldError(field, name, "须大于0，请检查！");
    value = *v;
    return std::nullopt;
}

std::string numberText(double v) { return text::FormatText("%g", {v}); }

}  // namespace

int chicagoPeakIndex(int stepCount, double r) {
    if (stepCount <= 0) return 0;
    return static_cast<int>(std::floor(r * (stepCount - 1) + 0.5));
}

std::vector<double> chicagoStepDepths(const std::vector<double>& H, double r) {
    const int N = static_cast<int>(H.size());
    std::vector<double> steps(H.size(), 0.0);
    if (N == 0) return steps;
    const int peak = chicagoPeakIndex(N, r);
    steps[static_cast<std::size_t>(peak)] = H[0];
    int before = 0;  // steps placed before the peak step
    for (int k = 2; k <= N; ++k) {
        const int wanted = chicagoPeakIndex(k, r);
        const double increment = H[static_cast<std::size_t>(k - 1)] - H[static_cast<std::size_t>(k - 2)];
        int at;
        if (wanted > before) {
            before = wanted;
            at = peak - before;
        } else {
            at = peak + (k - 1 - before);
        }
        steps[static_cast<std::size_t>(at)] = increment;
    }
    return steps;
}

std::vector<PublishedPeak> publishedPeaks(CalcSession& session, const std::string& province, const std::string& city) {
    std::vector<PublishedPeak> out;
    for (const database::StormPeakRow& row : session.database().stormPeaksOfCity(province, city)) {
        PublishedPeak p;
        p.r = row.r;
        p.fromDuration_min = row.fromDuration_min;
        p.toDuration_min = row.toDuration_min;
        p.source = row.source;
        if (!row.via.empty()) p.source += "（转引自：" + row.via + "）";
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<PublishedPeak> publishedPeakFor(const std::vector<PublishedPeak>& peaks, double T) {
    for (const PublishedPeak& p : peaks)
        if (T >= p.fromDuration_min && T <= p.toDuration_min) return p;
    return std::nullopt;
}

DesignStormOutcome computeDesignStorm(CalcSession& session, const DesignStormRequest& request) {
    DesignStormOutcome out;
    out.title = std::string(kDesignStormCaption) + " — " + request.province + " " + request.city;

    if ((out.inputError = readPositive(request.returnPeriodText, Field::ReturnPeriod, "重现期P", out.P_years)))
        return out;
    if ((out.inputError = readPositive(request.durationText, Field::Duration, "总历时T", out.duration_min)))
        return out;
    if ((out.inputError = readPositive(request.stepText, Field::Step, "时间步长Δt", out.step_min))) return out;
    const double ratio = out.duration_min / out.step_min;
    const double count = std::round(ratio);
    if (std::fabs(ratio - count) > 1e-9 * std::max(1.0, ratio)) {
        out.inputError = fieldError(Field::Step, "时间步长Δt",
                                    numberText(out.step_min) + "分钟不能整除总历时" + numberText(out.duration_min) +
                                        "分钟，请检查！");
        return out;
    }
    if (count > kMaxSteps) {
        out.inputError = fieldError(Field::Step, "时间步长Δt",
                                    text::FormatText("步数%g超过%d，请加大时间步长！", {count, kMaxSteps}));
        return out;
    }
    const int N = static_cast<int>(count);

    // r: typed, else the city's published value for T.
    const std::string peakText(text::TrimView(request.peakText));
    if (peakText.empty()) {
        std::optional<PublishedPeak> published;
        try {
            published = publishedPeakFor(publishedPeaks(session, request.province, request.city), out.duration_min);
        } catch (const std::exception& e) {
            out.failure = std::string(kErrorPrefix) + formulaErrorText(e.what());
            return out;
        }
        if (!published) {
            out.inputError = fieldError(Field::Peak, "雨峰系数r",
                                        "该城市没有总历时" + numberText(out.duration_min) +
                                            "分钟的雨峰系数资料，请输入0～1之间的数值！");
            return out;
        }
        out.r = published->r;
        out.peakSource = published->source;
    } else {
        const auto v = text::tryTextToFloat(peakText);
        if (!v || !std::isfinite(*v)) {
            out.inputError = fieldError(Field::Peak, "雨峰系数r", "“" + peakText + "”不是数值，请检查！");
            return out;
        }
        if (*v < 0 || *v > 1) {
            out.inputError = fieldError(Field::Peak, "雨峰系数r", "须在0～1之间，请检查！");
            return out;
        }
        out.r = *v;
        out.peakSource = "用户输入";
    }

    // The window depths through the calculation's own formula choice, one point per length.
    IdfRequest idf;
    idf.province = request.province;
    idf.city = request.city;
    idf.formulaEntry = request.formulaEntry;
    idf.mainFormulaOnly = request.mainFormulaOnly;
    std::vector<double> windows(static_cast<std::size_t>(N));
    for (int k = 1; k <= N; ++k) windows[static_cast<std::size_t>(k - 1)] = out.step_min * k;
    const IdfOutcome curves = computeIdfCurves(session, idf, {out.P_years}, std::move(windows));
    if (curves.inputError) {
        out.failure = curves.inputError->message;
        return out;
    }
    if (!curves.failure.empty()) {
        out.failure = curves.failure;
        return out;
    }
    if (!curves.notice.empty()) {
        out.notice = curves.notice;
        return out;
    }
    out.formulaEntryCount = curves.formulaEntryCount;
    const std::vector<IdfPoint>& points = curves.series.front().points;
    // Points without a value: all of them is a P the city has no formula for, a part of them
    // durations beyond what the formulas serve; an evaluation error is a failure.
    std::size_t missing = 0;
    const IdfPoint* firstMissing = nullptr;
    const IdfPoint* lastPresent = nullptr;
    for (const IdfPoint& p : points) {
        if (p.q_lsha) {
            lastPresent = &p;
            continue;
        }
        if (p.missingReason.rfind(kErrorPrefix, 0) == 0) {
            out.failure = text::FormatText("历时t=%g分钟：", {p.t_min}) + p.missingReason;
            return out;
        }
        ++missing;
        if (!firstMissing) firstMissing = &p;
    }
    if (missing == points.size()) {
        out.inputError = fieldError(Field::ReturnPeriod, "重现期P",
                                    "P=" + numberText(out.P_years) + "年超出该城市公式的适用范围（" +
                                        firstMissing->missingReason + "），请检查！");
        return out;
    }
    if (firstMissing) {
        const std::string served = lastPresent && firstMissing->t_min > lastPresent->t_min
                                       ? "；公式可用到" + numberText(lastPresent->t_min) + "分钟"
                                       : std::string();
        out.inputError = fieldError(Field::Duration, "总历时T",
                                    text::FormatText("历时t=%g分钟超出公式的适用范围（", {firstMissing->t_min}) +
                                        firstMissing->missingReason + "）" + served + "，请检查！");
        return out;
    }

    out.windowDepths_mm.reserve(static_cast<std::size_t>(N));
    for (const IdfPoint& p : points) {
        const double depth = *p.q_lsha * kMmMinPerLsha * p.t_min;
        if (!out.windowDepths_mm.empty() && depth < out.windowDepths_mm.back()) {
            out.failure = std::string(kErrorPrefix) +
                          text::FormatText("历时%g分钟的雨量%.3f mm小于历时%g分钟的雨量%.3f mm，无法构成雨型。",
                                           {p.t_min, depth, p.t_min - out.step_min, out.windowDepths_mm.back()});
            return out;
        }
        out.windowDepths_mm.push_back(depth);
        if (out.formulasUsed.empty() || out.formulasUsed.back().formula != p.formula)
            out.formulasUsed.push_back({p.formula, p.t_min, p.t_min});
        else
            out.formulasUsed.back().toWindow_min = p.t_min;
    }

    // Where the increments grow, a window away from the peak can hold more than H(kΔt).
    for (int k = 2; k < N; ++k) {
        const double a = out.windowDepths_mm[static_cast<std::size_t>(k - 1)] - out.windowDepths_mm[static_cast<std::size_t>(k - 2)];
        const double b = out.windowDepths_mm[static_cast<std::size_t>(k)] - out.windowDepths_mm[static_cast<std::size_t>(k - 1)];
        if (b > a * (1 + 1e-9) + 1e-12) {
            out.notes.push_back(text::FormatText(
                "历时%g分钟到%g分钟的雨量增量（%.3f mm）大于前一步（%.3f mm）：这里其他位置的连续时段可能多于公式雨量。",
                {out.step_min * k, out.step_min * (k + 1), b, a}));
            break;
        }
    }
    if (out.formulasUsed.size() > 1)
        out.notes.push_back("各时段长度按其历时选用公式，所用公式见“所用公式”。");

    const std::vector<double> depths = chicagoStepDepths(out.windowDepths_mm, out.r);
    out.peakStep = chicagoPeakIndex(N, out.r);
    double cumulative = 0;
    out.steps.reserve(depths.size());
    for (int k = 0; k < N; ++k) {
        DesignStormStep s;
        s.start_min = out.step_min * k;
        s.end_min = out.step_min * (k + 1);
        s.depth_mm = depths[static_cast<std::size_t>(k)];
        s.intensity_mm_min = s.depth_mm / out.step_min;
        s.intensity_mm_h = s.intensity_mm_min * 60;
        cumulative += s.depth_mm;
        s.cumulative_mm = cumulative;
        out.steps.push_back(s);
    }
    out.totalDepth_mm = out.windowDepths_mm.back();
    return out;
}

std::string designStormCsv(const DesignStormOutcome& o) {
    std::string csv = "start_min,end_min,intensity_mm_min,intensity_mm_h,depth_mm,cumulative_mm\r\n";
    for (const DesignStormStep& s : o.steps)
        csv += text::FormatText("%g,%g,%.4f,%.3f,%.4f,%.4f\r\n",
                                {s.start_min, s.end_min, s.intensity_mm_min, s.intensity_mm_h, s.depth_mm, s.cumulative_mm});
    return csv;
}

std::string swmmClockText(double minutes) {
    if (std::fabs(minutes - std::round(minutes)) > 1e-9) return text::FormatText("%.4f", {minutes / 60});
    const long long whole = static_cast<long long>(std::llround(minutes));
    const long long h = whole / 60, m = whole % 60;
    return std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

std::string designStormSwmmTimeseries(const DesignStormOutcome& o, const std::string& name) {
    std::string block = "[TIMESERIES]\r\n;;Name           Time       Value\r\n";
    block += text::FormatText(";P=%g a, T=%g min, step %g min, r=%g; intensity mm/h from each step's start\r\n",
                              {o.P_years, o.duration_min, o.step_min, o.r});
    for (const DesignStormStep& s : o.steps)
        block += name + " " + swmmClockText(s.start_min) + " " + text::FormatText("%.3f", {s.intensity_mm_h}) + "\r\n";
    if (!o.steps.empty()) block += name + " " + swmmClockText(o.steps.back().end_min) + " 0\r\n";
    return block;
}

}  // namespace pluvora::calc
