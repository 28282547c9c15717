#include "calc/FormulaChoice.h"

#include <cctype>
#include <cmath>

#include "calc/CalcSession.h"
#include "calc/StormIntensity.h"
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

// Builds the current formula's texts (keeping the labels for the display) and evaluates it.
void buildAndCalculate(CalcSession& s) {
    s.display().labels = BuildFormulaText(*s.currentFormula());
    CalcStormIntensity(s);
}

// The outcome without a formula: the selector's last entry says so, the formula display
// shows only the caption, and the result area stays empty.
void showNoFormula(CalcSession& s) {
    auto& entries = s.formulaEntries();
    if (!entries.empty()) {
        entries.back().text = "没有对应的公式";
        s.selectFormulaEntry(static_cast<int>(entries.size()) - 1);
    }
    s.display().partsVisible = false;
    s.display().caption = "没有对应的公式";
    s.report().clear();
}

void setLastEntry(CalcSession& s, const std::string& text) {
    auto& entries = s.formulaEntries();
    if (entries.empty()) return;
    entries.back().text = text;
    s.selectFormulaEntry(static_cast<int>(entries.size()) - 1);
}

}  // namespace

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

void CalcIntervalVariables(CalcSession& s) {
    TFormulaObject* cur = s.currentFormula();
    if (!cur) return;
    if (!mentionsPOrT(cur->a1) && !mentionsPOrT(cur->c) && !mentionsPOrT(cur->a1c) && !mentionsPOrT(cur->b) &&
        !mentionsPOrT(cur->n))
        return;
    TFormulaObject& w = s.workingCopy();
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
        s.setCurrentFormula(&w);
    }
    std::string& r = s.report();
    r += "区间变量计算：";
    r += CRLF;
    const TAllData& d = s.data();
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
        const std::string_view t = text::TrimView(*k.text);
        if (t.empty() || (k.isC && t == "0")) continue;
        r += k.label + *k.text + " = ";
        std::string value = EvalIntervalVariable(*k.text, d.A_重现期, d.A_降雨历时);
        r += value + CRLF;
        *k.text = std::move(value);
    }
}

void SelectFormulaByCondition(CalcSession& s) {
    s.setCurrentFormula(nullptr);
    auto& formulas = s.cityFormulas();
    const TAllData& d = s.data();
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        if (conditionHolds(formulas[i].A_condition, d.A_重现期, d.A_降雨历时)) {
            s.selectFormulaEntry(static_cast<int>(i));
            s.setCurrentFormula(&formulas[i]);
            CalcIntervalVariables(s);
            return;
        }
    }
}

void ChooseFormulaOrNone(CalcSession& s) {
    SelectFormulaByCondition(s);
    if (s.currentFormula())
        buildAndCalculate(s);
    else
        showNoFormula(s);
}

void ChooseFormulaOrInterpolate(CalcSession& s) {
    SelectFormulaByCondition(s);
    if (!s.currentFormula()) {
        const double P = s.data().A_重现期;
        s.report() += "公式重现期没有符合要求的，用插值法确定公式";
        s.report() += CRLF;
        setLastEntry(s, FormatText("插值法公式 P=%g", {P}));

        const auto& formulas = s.cityFormulas();
        const std::size_t N = formulas.size();
        std::vector<double> Pi;
        for (const auto& f : formulas) Pi.push_back(conditionReturnPeriod(f.A_condition));
        bool found = false;
        for (std::size_t i = 0; N >= 2 && i + 1 < N; ++i) {
            if (Pi[i] < P && P < Pi[i + 1]) {
                InterpolateFormula(formulas[i], formulas[i + 1], P, s.workingCopy());
                found = true;
                break;
            }
        }
        if (!found && N >= 2) {
            if (P < Pi[0]) {
                InterpolateFormula(formulas[0], formulas[1], P, s.workingCopy());
                found = true;
            }
            if (P > Pi[N - 1]) {
                InterpolateFormula(formulas[N - 2], formulas[N - 1], P, s.workingCopy());
                found = true;
            }
        }
        if (!found) {
            // No pair to interpolate between (fewer than two formulas, a P equal to a
            // formula's return period whose condition did not hold, or a list not ordered
            // by rising P): nothing to evaluate.
            showNoFormula(s);
            return;
        }
        s.setCurrentFormula(&s.workingCopy());
    }
    buildAndCalculate(s);
}

void LookupStormTable(CalcSession& s) {
    const TAllData& d = s.data();
    std::optional<database::DirectIntensityRow> row;
    const auto& list = s.cityFormulaList();
    if (list.automatic) {
        row = s.database().directIntensity(list.autocityid, static_cast<int>(d.A_重现期),
                                           static_cast<int>(d.A_降雨历时));
    }
    std::string& r = s.report();
    r += FormatText("依据重现期P=%g年，降雨历时t=%g分钟进行数据库查询……", {d.A_重现期, d.A_降雨历时}) + CRLF;
    if (!row) {
        r += FormatText("没有在数据库中查询到%s-%s对应暴雨强度,按公式计算", {d.Province, d.City}) + CRLF;
        ChooseFormulaOrNone(s);
        return;
    }
    double q = row->storm;
    const int unit = row->type & FormulaBits::UnitMask;
    if (unit == FormulaBits::UnitMask)
        q = row->storm / 0.006 / 60;
    else if (unit & FormulaBits::UnitMmMin)
        q = row->storm / 0.006;
    r += FormatText("在数据库中查询到%s-%s暴雨强度：%g (L/s.ha)", {d.Province, d.City, q}) + CRLF;

    const auto& entries = s.formulaEntries();
    if (!entries.empty() && entries.front().formula >= 0 &&
        entries.front().formula < static_cast<int>(s.cityFormulas().size())) {
        TFormulaObject* first = &s.cityFormulas()[static_cast<std::size_t>(entries.front().formula)];
        s.setCurrentFormula(first);
        if (!text::TrimView(first->A_source).empty()) r += "数据出处：" + first->A_source + CRLF;
        if (!text::TrimView(first->A_Area).empty()) r += "适用地区：" + first->A_Area + CRLF;
    } else {
        s.setCurrentFormula(nullptr);
    }
    ReportDirectLookupFlow(s, q);
    setLastEntry(s, "直接查表");
    s.display().partsVisible = false;
    s.display().caption = FormatText("q = %g (L/s.ha)", {q});
}

}  // namespace pluvora::calc
