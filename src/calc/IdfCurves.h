// Intensity–duration–frequency curves of a city: the storm intensity q (L/s·ha) for a list
// of return periods P over a list of durations t, each point computed as the main
// calculation computes it — the same formula list, the same formula choice (for
// automatic-choice cities the formula chosen at that P and t, the city's table where it
// has one) and the same evaluation. A point no formula gives is missing, with the reason;
// it is never filled in.
//
// Typical use:
//   IdfRequest r;  r.province = "广东";  r.city = "广州(中心城区)";
//   IdfOutcome o = computeIdfCurves(session, r);     // session: an opened CalcSession
//   if (o.inputError) ...                            // a bad P or t list
//   std::string csv = idfCsv(o);
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pluvora::calc {

class CalcSession;

inline constexpr const char* kIdfDefaultReturnPeriods = "1,2,3,5,10,20,50,100";
inline constexpr const char* kIdfDefaultDurations = "5,10,15,20,25,30,40,50,60,70,80,90,100,110,120,150,180";
// The window's caption; its title adds province and city.
inline constexpr const char* kIdfCaption = "暴雨强度曲线";

struct IdfRequest {
    std::string province;
    std::string city;
    // The selected entry of the city's formula list and the "总公式优先" box, as in CalcRequest.
    int formulaEntry = 0;
    bool mainFormulaOnly = false;
    // Return periods (years) and durations (min), separated by commas ("," or "，").
    std::string returnPeriodsText = kIdfDefaultReturnPeriods;
    std::string durationsText = kIdfDefaultDurations;
    // The P and t texts of the main window: the point to mark when both are numbers > 0.
    std::string currentReturnPeriodText;
    std::string currentDurationText;
};

// One point of a curve: q, or the reason there is none.
struct IdfPoint {
    double P_years = 0;
    double t_min = 0;
    std::optional<double> q_lsha;
    // The formula list's entry the point was computed with ("直接查表" for the city's
    // table, the interpolation label for an interpolated formula); empty when missing.
    std::string formula;
    // Why q is missing ("没有对应的公式", "出错：…"); empty when q is there.
    std::string missingReason;
};

struct IdfSeries {
    double P_years = 0;
    std::string label;  // "P=5年"
    std::vector<IdfPoint> points;  // one per duration, in the order of IdfOutcome::durations
};

// A list that cannot be read: which one and the message.
struct IdfInputError {
    enum class List { ReturnPeriods, Durations };
    List list = List::ReturnPeriods;
    std::string message;  // "出错：[降雨历时t]…"
};

struct IdfOutcome {
    std::optional<IdfInputError> inputError;
    // A failure of the formula list itself (database error): "出错：…".
    std::string failure;
    // The city has no formula to compute with: the formula list's notice.
    std::string notice;
    // The title of the window: "暴雨强度曲线 — 广东 广州".
    std::string title;
    // The lists as read: ascending, each value once.
    std::vector<double> returnPeriods;
    std::vector<double> durations;
    std::vector<IdfSeries> series;  // one per return period
    // The entries of the city's formula list that name a formula ("临时" names none).
    int formulaEntryCount = 0;
    // The formula can differ between points (the city chooses by P and t).
    bool automaticChoice = false;
    // The main window's P and t, computed the same way, when both texts are numbers > 0.
    std::optional<IdfPoint> current;
    bool ok() const { return !inputError && failure.empty() && notice.empty(); }
};

// Reads a comma-separated list of numbers > 0; blank items are skipped, the result is sorted
// and each value kept once. On failure returns the error for that list.
std::optional<IdfInputError> readIdfList(const std::string& text, IdfInputError::List list,
                                         std::vector<double>& values);

// The curves. The session provides the database and the user formula lines; its own state
// (current city, selection, record) is left as it was.
IdfOutcome computeIdfCurves(CalcSession& session, const IdfRequest& request);

// The same for lists already read (each ascending, every value > 0, as readIdfList leaves
// them): the request's two list texts are not read. For callers that make long lists of
// durations (a design storm: one per window length).
IdfOutcome computeIdfCurves(CalcSession& session, const IdfRequest& request, std::vector<double> returnPeriods,
                            std::vector<double> durations);

// q as the calculation report prints it: rounded to 3 decimals, then "%g".
std::string idfNumberText(double value);
// "P=5年".
std::string idfSeriesLabel(double P_years);

// Consecutive points of a curve computed with the same formula, or missing for the same
// reason: the formula or the reason, and the first and last duration.
struct IdfRun {
    std::string text;  // the formula's entry, or the missing reason
    bool missing = false;
    double tFirst_min = 0;
    double tLast_min = 0;
};
std::vector<IdfRun> idfRuns(const IdfSeries& series);
// "P=5年：t=5～60分钟 公式二 …" — one line per run.
std::string idfRunText(const IdfSeries& series, const IdfRun& run);

// The lines under the chart: the current point ("P=5年，t=20分钟：q = 382.696 L/s.ha（公式四 …）"
// or why it has none), the stretches without a value, and for automatic choice where to
// see each point's formula.
std::vector<std::string> idfNotes(const IdfOutcome& outcome);

// The table the window shows: a row per duration, "t(min)" then a column per return period;
// missing points are empty cells, with their reason as the cell's note.
struct IdfTable {
    std::vector<std::string> header;               // "t(min)", "P=1年", ...
    std::vector<std::vector<std::string>> cells;   // [row][column], column 0 is t
    std::vector<std::vector<std::string>> notes;   // the formula or the missing reason
};
IdfTable idfTable(const IdfOutcome& outcome);

// The curves as CSV (CR LF lines): "t(min),P=1,P=2,…" then a row per duration; a missing
// point is an empty field.
std::string idfCsv(const IdfOutcome& outcome);

}  // namespace pluvora::calc
