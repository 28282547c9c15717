// The formula text builder and the writing-in of P and t. See FormulaText.h.
#include "formula/FormulaText.h"

#include "text/Number.h"
#include "text/Text.h"

namespace {

using pluvora::text::EqualsIgnoreAsciiCase;
using pluvora::text::ToUpperAscii;
using pluvora::text::TrimView;

bool equalsIgnoreCaseAt(std::string_view text, std::size_t pos, std::string_view pattern) {
    return text.size() - pos >= pattern.size() && EqualsIgnoreAsciiCase(text.substr(pos, pattern.size()), pattern);
}

// Replaces every occurrence of `from` (ASCII letters compared without case) by `to`,
// scanning left to right and continuing after each replacement.
std::string replaceAllIgnoreCase(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t i = 0;
    while (i < text.size()) {
        if (equalsIgnoreCaseAt(text, i, from)) {
            out.append(to);
            i += from.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// Replaces every letter `letter` (either case) by `replacement`.
std::string replaceLetter(std::string_view text, char letter, std::string_view replacement) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (ToUpperAscii(c) == ToUpperAscii(letter))
            out.append(replacement);
        else
            out.push_back(c);
    }
    return out;
}

std::string logText(std::int32_t type) {
    if (type & FormulaBits::Lg) return "lg";
    if (type & FormulaBits::Ln) return "ln";
    return "";
}

std::string leftText(std::int32_t type) {
    if (type & FormulaBits::I) return "i=";
    if (type & FormulaBits::Q) return "q=";
    return "";
}

std::string unitText(std::int32_t type) {
    if ((type & FormulaBits::UnitMask) == FormulaBits::UnitMask) return "(mm/h)";
    if (type & FormulaBits::UnitMmMin) return "(mm/min)";
    if (type & FormulaBits::UnitLsha) return "(L/s.ha)";
    return "";
}

}  // namespace

std::string CleanUpCalcText(std::string_view text) {
    // 1. "*" in front of a "(" that directly follows a digit.
    std::string s;
    s.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(' && i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') s.push_back('*');
        s.push_back(text[i]);
    }
    // 2. to 5.
    s = replaceLetter(s, 'p', "*p");
    s = replaceAllIgnoreCase(s, "lg*P", "(10gP)");
    s = replaceAllIgnoreCase(s, "lg(*P", "10g(P");
    s = replaceAllIgnoreCase(s, "ln*P", "(egP)");
    return s;
}

FormulaLabels BuildFormulaText(TFormulaObject& f) {
    const std::int32_t type = f.Formula_Type;
    const std::string L = logText(type);
    FormulaLabels labels;
    labels.left = leftText(type);

    std::string display = labels.left;
    std::string calc;

    if (TrimView(f.a1) == "@") {
        labels.top = f.c;
        labels.bottom1 = f.a1c;
        if (TrimView(f.a1c) == "1") {
            display += f.c;
            calc = "(" + f.c + ")";
        } else {
            display += f.c + "/" + f.a1c;
            calc += "(" + f.c + ")/(" + f.a1c + ")";
        }
    } else if (type & FormulaBits::StyleTwo) {
        const bool noC = TrimView(f.a1c) == "0";
        labels.top = noC ? f.a1 : f.a1 + "+" + f.a1c + L + "P";
        labels.bottom1 = "(t+" + f.b + ")";
        labels.bottom2 = f.n;
        if (noC) {
            display += "(" + f.a1 + ")/(t+" + f.b + ")^" + f.n;
            calc += "(" + f.a1 + ")/(t+" + f.b + ")^(" + f.n + ")";
        } else {
            display += "(" + f.a1 + "+" + f.a1c + L + "P)/(t+" + f.b + ")^" + f.n;
            calc += "(" + f.a1 + "+" + f.a1c + "*" + L + "P)/(t+" + f.b + ")^(" + f.n + ")";
        }
    } else if (type & FormulaBits::StyleOne) {
        const bool noC = TrimView(f.c) == "0";
        labels.top = noC ? f.a1 : f.a1 + "(1+" + f.c + L + "P)";
        const bool signed_ = !f.b.empty() && (f.b.front() == '+' || f.b.front() == '-');
        const std::string tb = "(t" + std::string(signed_ ? "" : "+") + f.b + ")";
        labels.bottom1 = tb;
        labels.bottom2 = f.n;
        if (noC) {
            display += f.a1 + "/" + tb + "^" + f.n;
            calc = f.a1 + "/" + tb + "^(" + f.n + ")";
        } else {
            display += f.a1 + "(1+" + f.c + L + "P)/" + tb + "^" + f.n;
            calc = f.a1 + "*(1+" + f.c + "*" + L + "P)/" + tb + "^(" + f.n + ")";
        }
    }

    labels.right = unitText(type);
    f.A_显示公式 = display + " " + labels.right;
    f.A_计算公式 = CleanUpCalcText(calc);
    return labels;
}

int Bottom1LabelWidth(int topWidth, int w1, int w2) { return (topWidth - w1 - w2) / 2 + w1; }

std::string WritePAndT(std::string_view calcText, double P, double t) {
    std::string withT = replaceLetter(calcText, 't', pluvora::text::FormatGeneral(t));
    return replaceLetter(withT, 'p', pluvora::text::FormatGeneral(P));
}

void WritePAndT(TFormulaObject& formula, double P, double t) {
    formula.A_计算公式 = WritePAndT(formula.A_计算公式, P, t);
}
