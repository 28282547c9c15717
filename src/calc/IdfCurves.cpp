#include "calc/IdfCurves.h"
#include "calc/FormulaErrorText.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "calc/CalcDriver.h"
#include "calc/CalcSession.h"
#include "calc/FormulaChoice.h"
#include "calc/StormIntensity.h"
#include "database/CityFormulaList.h"
#include "database/FormulaDatabase.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::calc {

namespace {

const char* listName(IdfInputError::List list) {
    return list == IdfInputError::List::ReturnPeriods ? "[重现期P]" : "[降雨历时t]";
}

// Splits at "," and "，".
std::vector<std::string> splitItems(const std::string& text) {
    static const std::string wideComma = "，";
    std::vector<std::string> items;
    std::string item;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ',') {
            items.push_back(item);
            item.clear();
            ++i;
        } else if (text.compare(i, wideComma.size(), wideComma) == 0) {
            items.push_back(item);
            item.clear();
            i += wideComma.size();
        } else {
            item += text[i++];
        }
    }
    items.push_back(item);
    return items;
}

// The formula list of the city as the main calculation builds it on a city change (a
// "总公式优先" the city cannot honour comes back as the plain list, cancelMainOnly set).
database::CityFormulaList cityList(CalcSession& session, const IdfRequest& r) {
    return database::buildCityFormulaList(session.database(), session.userFormulaLines(), r.province, r.city,
                                          r.mainFormulaOnly);
}

// One point through the formula choice and the evaluation of the main calculation.
class PointCalculator {
public:
    PointCalculator(CalcSession& session, database::CityFormulaList list, const IdfRequest& r)
        : db_(session.database()), list_(std::move(list)) {
        mainOnly_ = r.mainFormulaOnly && !list_.cancelMainOnly;
        selected_ = (r.formulaEntry >= 0 && r.formulaEntry < static_cast<int>(list_.entries.size())) ? r.formulaEntry
                                                                                                       : -1;
    }

    bool automaticChoice() const { return list_.automatic && !mainOnly_; }

    IdfPoint at(double P, double t) {
        IdfPoint point;
        point.P_years = P;
        point.t_min = t;
        ChoiceInput in;
        in.list = &list_;
        in.selectedEntry = selected_;
        in.mainFormulaOnly = mainOnly_;
        in.P_years = P;
        in.t_min = t;
        in.lookup = [this](int id, int p, int minutes) { return db_.directIntensity(id, p, minutes); };
        FormulaChoice choice;
        try {
            chooseFormula(in, list_, working_, choice);
            switch (choice.outcome) {
            case FormulaChoice::Outcome::NotPicked: point.missingReason = "没有选择公式"; return point;
            case FormulaChoice::Outcome::NothingEvaluated:
            case FormulaChoice::Outcome::NoFormula: point.missingReason = kNoFormulaText; return point;
            case FormulaChoice::Outcome::DirectLookup:
                point.q_lsha = *choice.lookupIntensity_lsha;
                point.formula = kDirectLookupEntryText;
                return point;
            case FormulaChoice::Outcome::Formula: break;
            }
            TFormulaObject& f = *choice.formula;
            const double q = evaluateFormulaIntensity(programOf(f), f.Formula_Type, P, t).q_lsha;
            point.q_lsha = q;
            point.formula = entryText(choice);
        } catch (const std::exception& e) {
            point.q_lsha.reset();
            point.formula.clear();
            point.missingReason = std::string(kErrorPrefix) + formulaErrorText(e.what());
        }
        return point;
    }

private:
    // The calculation text read once per distinct text: a curve or a storm evaluates one
    // formula at many durations.
    // A record of the list keeps its coefficients from point to point: its text is built and
    // read once; the working copy (interpolated, or with coefficients computed from P and t)
    // is built anew each time.
    const FormulaProgram& programOf(TFormulaObject& f) {
        if (&f != &working_) {
            auto it = records_.find(&f);
            if (it == records_.end()) {
                BuildFormulaText(f);
                it = records_.emplace(&f, FormulaProgram(f.A_计算公式)).first;
            }
            return it->second;
        }
        BuildFormulaText(f);
        return programOf(f.A_计算公式);
    }
    const FormulaProgram& programOf(const std::string& calcText) {
        auto it = programs_.find(calcText);
        if (it == programs_.end()) {
            if (programs_.size() >= 256) programs_.clear();  // texts that change with t: keep it small
            it = programs_.emplace(calcText, FormulaProgram(calcText)).first;
        }
        return it->second;
    }

    std::string entryText(const FormulaChoice& choice) const {
        if (choice.lastEntryText) return *choice.lastEntryText;
        const int entry = choice.entry >= 0 ? choice.entry : selected_;
        if (entry >= 0 && entry < static_cast<int>(list_.entries.size()))
            return list_.entries[static_cast<std::size_t>(entry)].text;
        return choice.formula ? choice.formula->A_title : std::string();
    }

    database::FormulaDatabase& db_;
    database::CityFormulaList list_;
    TFormulaObject working_;
    std::unordered_map<std::string, FormulaProgram> programs_;
    std::unordered_map<const TFormulaObject*, FormulaProgram> records_;
    bool mainOnly_ = false;
    int selected_ = -1;
};

}  // namespace

std::optional<IdfInputError> readIdfList(const std::string& text, IdfInputError::List list,
                                         std::vector<double>& values) {
    values.clear();
    const std::string name = listName(list);
    for (const std::string& raw : splitItems(text)) {
        const std::string item(text::TrimView(raw));
        if (item.empty()) continue;
        const auto v = text::tryTextToFloat(item);
        if (!v) return IdfInputError{list, std::string(kErrorPrefix) + name + "中的“" + item + "”不是数值，请检查！"};
        if (!(*v > 0)) return IdfInputError{list, std::string(kErrorPrefix) + name + "中的“" + item + "”须大于0，请检查！"};
        values.push_back(*v);
    }
    if (values.empty()) return IdfInputError{list, std::string(kErrorPrefix) + name + "没有数值，请输入以逗号分隔的数值！"};
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return std::nullopt;
}

IdfOutcome computeIdfCurves(CalcSession& session, const IdfRequest& request) {
    IdfOutcome out;
    out.title = std::string(kIdfCaption) + " — " + request.province + " " + request.city;
    if ((out.inputError = readIdfList(request.returnPeriodsText, IdfInputError::List::ReturnPeriods, out.returnPeriods)))
        return out;
    if ((out.inputError = readIdfList(request.durationsText, IdfInputError::List::Durations, out.durations)))
        return out;
    return computeIdfCurves(session, request, std::move(out.returnPeriods), std::move(out.durations));
}

IdfOutcome computeIdfCurves(CalcSession& session, const IdfRequest& request, std::vector<double> returnPeriods,
                            std::vector<double> durations) {
    IdfOutcome out;
    out.title = std::string(kIdfCaption) + " — " + request.province + " " + request.city;
    out.returnPeriods = std::move(returnPeriods);
    out.durations = std::move(durations);

    database::CityFormulaList list;
    try {
        list = cityList(session, request);
    } catch (const std::exception& e) {
        out.failure = std::string(kErrorPrefix) + e.what();
        return out;
    }
    if (list.empty || list.formulas.empty() || list.nothingLeft) {
        out.notice = list.notice.empty() ? std::string(kNoFormulaText) : list.notice;
        return out;
    }

    out.formulaEntryCount = static_cast<int>(std::count_if(list.entries.begin(), list.entries.end(),
                                                           [](const database::FormulaEntry& e) { return e.formula >= 0; }));
    PointCalculator calculator(session, std::move(list), request);
    out.automaticChoice = calculator.automaticChoice();
    for (double P : out.returnPeriods) {
        IdfSeries series;
        series.P_years = P;
        series.label = idfSeriesLabel(P);
        series.points.reserve(out.durations.size());
        for (double t : out.durations) series.points.push_back(calculator.at(P, t));
        out.series.push_back(std::move(series));
    }
    const auto P = text::tryTextToFloat(request.currentReturnPeriodText);
    const auto t = text::tryTextToFloat(request.currentDurationText);
    if (P && t && *P > 0 && *t > 0) out.current = calculator.at(*P, *t);
    return out;
}

std::string idfNumberText(double value) { return text::FormatText("%g", {text::RoundHalfUp(3, value)}); }

std::string idfSeriesLabel(double P_years) { return text::FormatText("P=%g年", {P_years}); }

std::vector<IdfRun> idfRuns(const IdfSeries& series) {
    std::vector<IdfRun> runs;
    for (const IdfPoint& p : series.points) {
        const bool missing = !p.q_lsha;
        const std::string& text = missing ? p.missingReason : p.formula;
        if (!runs.empty() && runs.back().missing == missing && runs.back().text == text) {
            runs.back().tLast_min = p.t_min;
            continue;
        }
        runs.push_back({text, missing, p.t_min, p.t_min});
    }
    return runs;
}

std::string idfRunText(const IdfSeries& series, const IdfRun& run) {
    const std::string range = run.tFirst_min == run.tLast_min
                                  ? text::FormatText("t=%g分钟", {run.tFirst_min})
                                  : text::FormatText("t=%g～%g分钟", {run.tFirst_min, run.tLast_min});
    return series.label + "：" + range + " " + (run.missing ? "无数值（" + run.text + "）" : run.text);
}

std::vector<std::string> idfNotes(const IdfOutcome& o) {
    std::vector<std::string> notes;
    if (o.current) {
        const IdfPoint& c = *o.current;
        notes.push_back(c.q_lsha ? idfSeriesLabel(c.P_years) + "，t=" + text::FormatText("%g", {c.t_min}) + "分钟：q = " +
                                       idfNumberText(*c.q_lsha) + " L/s.ha（" + c.formula + "）"
                                 : "当前点无数值：" + c.missingReason);
    }
    for (const IdfSeries& s : o.series)
        for (const IdfRun& run : idfRuns(s))
            if (run.missing) notes.push_back(idfRunText(s, run));
    if (o.automaticChoice) notes.push_back("按P-t自动选择：各点所用公式见表格的提示。");
    return notes;
}

IdfTable idfTable(const IdfOutcome& o) {
    IdfTable table;
    table.header.push_back("t(min)");
    for (const IdfSeries& s : o.series) table.header.push_back(s.label);
    for (std::size_t row = 0; row < o.durations.size(); ++row) {
        std::vector<std::string> cells{text::FormatText("%g", {o.durations[row]})};
        std::vector<std::string> notes{std::string()};
        for (const IdfSeries& s : o.series) {
            const IdfPoint& p = s.points[row];
            cells.push_back(p.q_lsha ? idfNumberText(*p.q_lsha) : std::string());
            notes.push_back(p.q_lsha ? p.formula : p.missingReason);
        }
        table.cells.push_back(std::move(cells));
        table.notes.push_back(std::move(notes));
    }
    return table;
}

std::string idfCsv(const IdfOutcome& o) {
    std::string csv = "t(min)";
    for (const IdfSeries& s : o.series) csv += text::FormatText(",P=%g", {s.P_years});
    csv += "\r\n";
    for (std::size_t row = 0; row < o.durations.size(); ++row) {
        csv += text::FormatText("%g", {o.durations[row]});
        for (const IdfSeries& s : o.series) {
            csv += ',';
            if (const auto& q = s.points[row].q_lsha) csv += idfNumberText(*q);
        }
        csv += "\r\n";
    }
    return csv;
}

}  // namespace pluvora::calc
