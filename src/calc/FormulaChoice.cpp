#include "calc/FormulaChoice.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include <limits>

#include "calc/Units.h"
#include "database/FormulaDatabase.h"
#include "formula/FormulaCondition.h"
#include "formula/FormulaText.h"
#include "formula/TFormulaObject.h"
#include "formula/UnitFormula.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::calc {

using text::FormatGeneral;
using text::FormatText;
using text::FormatUpToFiveDecimals;
using text::textToFloat;

namespace {

const char* const CRLF = "\r\n";

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
}

bool mentionsPOrT(const std::string& text) {
    return text.find_first_of("PpTt") != std::string::npos;
}

int lastEntry(const database::CityFormulaList& list) { return static_cast<int>(list.entries.size()) - 1; }

// The outcome without a formula: the selector's last entry says so and is selected.
void noFormula(const database::CityFormulaList& list, FormulaChoice& out) {
    out.outcome = FormulaChoice::Outcome::NoFormula;
    out.formula = nullptr;
    if (!list.entries.empty()) {
        out.lastEntryText = kNoFormulaText;
        out.entry = lastEntry(list);
    }
}

// Replaces coefficient texts in P or T of the chosen formula by their values (in the
// working copy, which becomes the chosen formula), tracing each.
void computeIntervalVariables(double P, double t, TFormulaObject& w, FormulaChoice& out) {
    TFormulaObject* cur = out.formula;
    if (!mentionsPOrT(cur->a1) && !mentionsPOrT(cur->c) && !mentionsPOrT(cur->a1c) && !mentionsPOrT(cur->b) &&
        !mentionsPOrT(cur->n))
        return;
    if (cur != &w) {
        w.Formula_Type = cur->Formula_Type;
        w.a1 = cur->a1;
        w.c = cur->c;
        w.a1c = cur->a1c;
        w.b = cur->b;
        w.n = cur->n;
        w.A_title = cur->A_title;
        w.A_source = cur->A_source;
        w.A_Area = cur->A_Area;
        w.A_condition = cur->A_condition;
        out.formula = &w;
    }
    out.intervalStep = true;
    struct Coefficient {
        std::string* text;
        const char* label;
        bool isC;
    } coefficients[] = {{&w.a1, "      167A = ", false},
                        {&w.c, "      c = ", true},
                        {&w.a1c, "      Ac = ", false},
                        {&w.b, "      b = ", false},
                        {&w.n, "      n = ", false}};
    for (auto& k : coefficients) {
        const std::string_view trimmed = text::TrimView(*k.text);
        if (trimmed.empty() || (k.isC && trimmed == "0")) continue;
        out.intervalValues.push_back({k.label, *k.text, std::nullopt});
        std::string value = EvalIntervalVariable(*k.text, P, t);
        out.intervalValues.back().value = value;
        *k.text = std::move(value);
    }
}

// The first formula of the list whose conditions hold becomes the chosen one (its entry,
// the same index, selected), after its interval variables are computed.
bool chooseByCondition(const ChoiceInput& in, database::CityFormulaList& list, TFormulaObject& w,
                       FormulaChoice& out) {
    out.formula = nullptr;
    for (std::size_t i = 0; i < list.formulas.size(); ++i) {
        if (conditionHolds(list.formulas[i].A_condition, in.P_years, in.t_min)) {
            out.entry = static_cast<int>(i);
            out.formula = &list.formulas[i];
            computeIntervalVariables(in.P_years, in.t_min, w, out);
            out.outcome = FormulaChoice::Outcome::Formula;
            return true;
        }
    }
    return false;
}

void chooseOrNone(const ChoiceInput& in, database::CityFormulaList& list, TFormulaObject& w, FormulaChoice& out) {
    if (!chooseByCondition(in, list, w, out)) noFormula(list, out);
}

void chooseOrInterpolate(const ChoiceInput& in, database::CityFormulaList& list, TFormulaObject& w,
                         FormulaChoice& out) {
    if (chooseByCondition(in, list, w, out)) return;
    const double P = in.P_years;
    out.interpolation = true;
    if (!list.entries.empty()) {
        out.lastEntryText = FormatText("插值法公式 P=%g", {P});
        out.entry = lastEntry(list);
    }
    const auto& formulas = list.formulas;
    const std::size_t N = formulas.size();
    std::vector<double> Pi;
    for (const auto& f : formulas) Pi.push_back(conditionReturnPeriod(f.A_condition));
    bool found = false;
    for (std::size_t i = 0; N >= 2 && i + 1 < N; ++i) {
        if (Pi[i] < P && P < Pi[i + 1]) {
            InterpolateFormula(formulas[i], formulas[i + 1], P, w);
            found = true;
            break;
        }
    }
    if (!found && N >= 2) {
        if (P < Pi[0]) {
            InterpolateFormula(formulas[0], formulas[1], P, w);
            found = true;
        }
        if (P > Pi[N - 1]) {
            InterpolateFormula(formulas[N - 2], formulas[N - 1], P, w);
            found = true;
        }
        if (found) out.extrapolatedBeyond = std::make_pair(Pi[0], Pi[N - 1]);
    }
    if (!found) {
        // No pair to interpolate between (fewer than two formulas, a P equal to a
        // formula's return period whose condition did not hold, or a list not ordered by
        // rising P): nothing to evaluate.
        noFormula(list, out);
        return;
    }
    out.formula = &w;
    out.outcome = FormulaChoice::Outcome::Formula;
}

void lookUpTable(const ChoiceInput& in, database::CityFormulaList& list, TFormulaObject& w, FormulaChoice& out) {
    out.lookupTried = true;
    std::optional<database::DirectIntensityRow> row;
    const auto P = lookupKey(in.P_years);
    const auto t = lookupKey(in.t_min);
    if (list.automatic && P && t && in.lookup) row = in.lookup(list.autocityid, *P, *t);
    if (!row) {
        chooseOrNone(in, list, w, out);
        return;
    }
    out.lookupIntensity_lsha = intensityOfUnitValue(row->storm, row->type).q_lsha;
    const auto& entries = list.entries;
    out.formula = nullptr;
    if (!entries.empty() && entries.front().formula >= 0 &&
        entries.front().formula < static_cast<int>(list.formulas.size()))
        out.formula = &list.formulas[static_cast<std::size_t>(entries.front().formula)];
    out.outcome = FormulaChoice::Outcome::DirectLookup;
    if (!entries.empty()) {
        out.lastEntryText = kDirectLookupEntryText;
        out.entry = lastEntry(list);
    }
}

}  // namespace

AutoChoice autoChoiceOf(int calcType) {
    switch (calcType) {
    case 1: return AutoChoice::ConditionOrInterpolation;
    case 2: return AutoChoice::ConditionOnly;
    case 3: return AutoChoice::TableLookup;
    case 4: return AutoChoice::ConditionByReturnPeriod;
    default: return AutoChoice::None;
    }
}

std::optional<int> lookupKey(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(std::numeric_limits<int>::min()) ||
        whole > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(whole);
}

std::string EvalIntervalVariable(const std::string& text, double P, double t) {
    std::string expr = text::ToUpperAscii(text);
    replaceAll(expr, "LN", "*eg");
    replaceAll(expr, "LG", "*10g");
    // A P or T written directly after a number or a closing parenthesis multiplies it
    // ("12.8P^0.231" is 12.8·P^0.231); without the "*" the number of P would be appended
    // to the digits before it (12.85^0.231 for P = 5).
    for (std::size_t i = 1; i < expr.size(); ++i) {
        const char c = expr[i];
        const char before = expr[i - 1];
        if ((c == 'P' || c == 'T') && (std::isdigit(static_cast<unsigned char>(before)) || before == '.' || before == ')')) {
            expr.insert(i, 1, '*');
            ++i;
        }
    }
    replaceAll(expr, "P", FormatGeneral(P));
    replaceAll(expr, "T", FormatGeneral(t));
    return FormatUpToFiveDecimals(TFormula().Calc(expr));
}

void InterpolateFormula(const TFormulaObject& A, const TFormulaObject& B, double P, TFormulaObject& w) {
    const std::string label = FormatText("P=%g", {P});
    const double PA = conditionReturnPeriod(A.A_condition);
    const double PB = conditionReturnPeriod(B.A_condition);
    auto lerp = [&](const std::string& a, const std::string& b) {
        const double va = textToFloat(a);
        const double vb = textToFloat(b);
        return FormatUpToFiveDecimals(va + (vb - va) * (P - PA) / (PB - PA));
    };
    std::string a1 = lerp(A.a1, B.a1);
    std::string b = lerp(A.b, B.b);
    std::string n = lerp(A.n, B.n);
    w.Formula_Type = A.Formula_Type;
    w.c = A.c;
    w.a1c = A.a1c;
    w.A_source = A.A_source;
    w.A_Area = A.A_Area;
    w.A_title = label;
    w.A_condition = label;
    w.a1 = std::move(a1);
    w.b = std::move(b);
    w.n = std::move(n);
}

void chooseFormula(const ChoiceInput& in, database::CityFormulaList& list, TFormulaObject& working,
                   FormulaChoice& out) {
    if (!list.automatic || in.mainFormulaOnly) {
        const int record = in.selectedEntry >= 0 && in.selectedEntry < static_cast<int>(list.entries.size())
                               ? list.entries[static_cast<std::size_t>(in.selectedEntry)].formula
                               : -1;
        if (record < 0 || record >= static_cast<int>(list.formulas.size())) {
            out.outcome = FormulaChoice::Outcome::NotPicked;
            return;
        }
        out.formula = &list.formulas[static_cast<std::size_t>(record)];
        out.outcome = FormulaChoice::Outcome::Formula;
        // The formula's stated range: computed all the same, with a word in the report. A
        // condition that cannot be read states nothing here.
        const std::string& condition = out.formula->A_condition;
        try {
            if (!text::TrimView(condition).empty() && !conditionHolds(condition, in.P_years, in.t_min))
                out.outsideCondition = condition;
        } catch (const text::ConversionError&) {
        }
        return;
    }
    switch (autoChoiceOf(list.calc_type)) {
    case AutoChoice::ConditionOrInterpolation: chooseOrInterpolate(in, list, working, out); break;
    case AutoChoice::ConditionOnly:
    case AutoChoice::ConditionByReturnPeriod: chooseOrNone(in, list, working, out); break;
    case AutoChoice::TableLookup: lookUpTable(in, list, working, out); break;
    case AutoChoice::None: out.outcome = FormulaChoice::Outcome::NothingEvaluated; break;
    }
}

void appendChoiceReport(std::string& r, const FormulaChoice& choice, double P, double t, const std::string& province,
                        const std::string& city) {
    if (choice.lookupTried) {
        r += FormatText("依据重现期P=%g年，降雨历时t=%g分钟进行数据库查询……", {P, t}) + CRLF;
        if (!choice.lookupIntensity_lsha) {
            r += FormatText("没有在数据库中查询到%s-%s对应暴雨强度,按公式计算", {province, city}) + CRLF;
        } else {
            r += FormatText("在数据库中查询到%s-%s暴雨强度：%g (L/s.ha)", {province, city, *choice.lookupIntensity_lsha}) +
                 CRLF;
            if (const TFormulaObject* first = choice.formula) {
                if (!text::TrimView(first->A_source).empty()) r += "数据出处：" + first->A_source + CRLF;
                if (!text::TrimView(first->A_Area).empty()) r += "适用地区：" + first->A_Area + CRLF;
            }
        }
    }
    if (choice.intervalStep) {
        r += "区间变量计算：";
        r += CRLF;
        for (const auto& v : choice.intervalValues) {
            r += v.label + v.text + " = ";
            if (v.value) r += *v.value + CRLF;
        }
    }
    if (choice.interpolation) {
        r += "公式重现期没有符合要求的，用插值法确定公式";
        r += CRLF;
    }
    if (const auto& range = choice.extrapolatedBeyond)
        r += FormatText("注：重现期P=%g年在各公式的重现期%g～%g年之外，由两端的公式外推，结果仅供参考",
                        {P, range->first, range->second}) +
             CRLF;
    if (const auto& condition = choice.outsideCondition)
        r += FormatText("注：重现期P=%g年、降雨历时t=%g分钟不符合所选公式的适用条件“%s”，结果仅供参考",
                        {P, t, *condition}) +
             CRLF;
}

}  // namespace pluvora::calc
