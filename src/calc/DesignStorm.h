// Design storms (设计暴雨雨型): a Chicago hyetograph (Keifer and Chu) built from a city's
// storm-intensity formula at a return period P, a total duration T, a time step Δt and a
// rain-peak coefficient r.
//
// Depths come from the calculation itself: for every window length d = kΔt (k = 1 … T/Δt)
// the formula choice of the main calculation picks the formula valid at P and d (a city that
// chooses by duration may use another formula for a long window than for a short one; a
// city with a look-up table reads its table at whole minutes, as the calculation does) and
// the window depth is H(d) = i(P, d) · d in mm.
//
// The pattern is built by nested windows around the peak step: the k-step window around the
// peak holds exactly H(kΔt); the k-th window grows on the side that keeps the steps before
// the peak step at round(r · (k − 1)). With non-increasing increments H(kΔt) − H((k−1)Δt) the
// largest depth of any k consecutive steps is exactly H(kΔt) (only rounding of doubles); the
// discretisation puts its error into the position instead: the share of a window before the
// peak step differs from r by less than one step. Where the increments grow somewhere (a
// formula switch, a table), the outcome says so in `notes`: there a window away from the peak
// can hold more than H(kΔt).
//
// Typical use:
//   DesignStormRequest q;  q.province = "广东";  q.city = "广州(中心城区)";
//   q.returnPeriodText = "3";  q.durationText = "120";  q.stepText = "5";  q.peakText = "0.4";
//   DesignStormOutcome o = computeDesignStorm(session, q);   // session: an opened CalcSession
//   if (o.inputError) ...              // the field and its balloon text
//   for (const DesignStormStep& s : o.steps) ... s.start_min, s.intensity_mm_h ...
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pluvora::calc {

class CalcSession;

// The window's caption; its title adds province and city.
inline constexpr const char* kDesignStormCaption = "设计雨型";
inline constexpr const char* kDesignStormDefaultDuration = "120";
inline constexpr const char* kDesignStormDefaultStep = "5";
// The durations and steps the window offers (min); other values may be typed.
inline constexpr double kDesignStormOfferedDurations[] = {60, 120, 180, 360, 720, 1440};
inline constexpr double kDesignStormOfferedSteps[] = {1, 5, 10};

struct DesignStormRequest {
    std::string province;
    std::string city;
    // The selected entry of the city's formula list and the "总公式优先" box, as in CalcRequest.
    int formulaEntry = 0;
    bool mainFormulaOnly = false;
    std::string returnPeriodText;                       // P, years
    std::string durationText = kDesignStormDefaultDuration;  // T, min
    std::string stepText = kDesignStormDefaultStep;          // Δt, min
    // r; empty: the value the city publishes for T, if there is one.
    std::string peakText;
};

// One step of the hyetograph.
struct DesignStormStep {
    double start_min = 0;
    double end_min = 0;
    double intensity_mm_min = 0;  // mean over the step
    double intensity_mm_h = 0;
    double depth_mm = 0;
    double cumulative_mm = 0;     // depth from the start to end_min
};

// A run of window lengths computed with one formula (the entry of the formula list, "直接查表"
// for the city's table, the interpolation label for an interpolated formula).
struct DesignStormFormulaUse {
    std::string formula;
    double fromWindow_min = 0;
    double toWindow_min = 0;
};

// A rain-peak coefficient a city publishes, with the storm durations it serves.
struct PublishedPeak {
    double r = 0;
    double fromDuration_min = 0;
    double toDuration_min = 0;
    std::string source;  // the publication (and the transcription it was read through)
};

// An input that cannot be used: which field and the balloon text.
struct DesignStormInputError {
    enum class Field { ReturnPeriod, Duration, Step, Peak };
    Field field = Field::ReturnPeriod;
    std::string message;  // "出错：[重现期P]…"
};

struct DesignStormOutcome {
    std::optional<DesignStormInputError> inputError;
    // A failure of the formula list or an evaluation: "出错：…".
    std::string failure;
    // The city has no formula to compute with: the formula list's notice.
    std::string notice;
    // "设计雨型 — 广东 广州(中心城区)".
    std::string title;
    double P_years = 0;
    double duration_min = 0;
    double step_min = 0;
    double r = 0;
    // Where r comes from: the publication, or "用户输入".
    std::string peakSource;
    // H(kΔt), k = 1 … N: the formula's depth of each window length (mm).
    std::vector<double> windowDepths_mm;
    std::vector<DesignStormStep> steps;
    int peakStep = 0;  // index into steps
    double totalDepth_mm = 0;
    std::vector<DesignStormFormulaUse> formulasUsed;
    // The entries of the city's formula list that name a formula.
    int formulaEntryCount = 0;
    // Remarks for the user (a window length where the increments grow, formulas that state no
    // duration range for a long storm).
    std::vector<std::string> notes;
    bool ok() const { return !inputError && failure.empty() && notice.empty(); }
};

// The hyetograph. The session provides the database and the user formula lines; its own
// state (current city, selection, record) is left as it was.
DesignStormOutcome computeDesignStorm(CalcSession& session, const DesignStormRequest& request);

// The published rain-peak coefficients of a city (none when the data has none), and the one
// serving a storm of T minutes.
std::vector<PublishedPeak> publishedPeaks(CalcSession& session, const std::string& province, const std::string& city);
std::optional<PublishedPeak> publishedPeakFor(const std::vector<PublishedPeak>& peaks, double duration_min);

// The nested-window construction on its own: windowDepths_mm[k-1] = H(kΔt), non-decreasing;
// returns the step depths (same count) with the peak step at round(r · (N − 1)).
std::vector<double> chicagoStepDepths(const std::vector<double>& windowDepths_mm, double r);
// The index of the peak step of N steps.
int chicagoPeakIndex(int stepCount, double r);

// CSV (CR LF lines): "start_min,end_min,intensity_mm_min,intensity_mm_h,depth_mm,cumulative_mm".
std::string designStormCsv(const DesignStormOutcome& outcome);
// A SWMM 5 [TIMESERIES] block: one line per step start "name hh:mm intensity" (mm/h, the
// start of the step; the rain gage's interval is Δt) and a closing 0 at T.
std::string designStormSwmmTimeseries(const DesignStormOutcome& outcome, const std::string& seriesName);
// "h:mm" of a minute count (90 → "1:30", 1440 → "24:00").
std::string swmmClockText(double minutes);

}  // namespace pluvora::calc
