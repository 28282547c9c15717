// The formula text builder: turns a TFormulaObject into its display text, its calculation
// text and the five label texts that draw the formula as a fraction, and writes the
// numbers for P and t into a calculation text before TFormula evaluates it.
//
// Formula shapes (L is "lg", "ln" or nothing, from the log bits):
//   style one   A(1+C·L P)/(t+b)^n    coefficients a1, c, b, n   (FormulaBits::StyleOne)
//   style two   (A+C·L P)/(t+b)^n     coefficients a1, a1c, b, n (FormulaBits::StyleTwo, wins)
//   free form   c/a1c                 a1 is "@"                  (c, a1c are expressions)
// The coefficient tests are on the texts: C written "0" gives the short form A/(t+b)^n,
// C written "0.0" does not.
#pragma once

#include <string>
#include <string_view>

#include "formula/TFormulaObject.h"

// The texts of the five labels that show the formula as a fraction:
//   left  top      right          e.g.  q=  2011(1+0.811lgP)  (L/s.ha)
//         ──────                          ────────────────
//         bottom1 bottom2                 (t+8) 0.711
struct FormulaLabels {
    std::string left;     // "q=", "i=" or empty
    std::string top;      // numerator
    std::string bottom1;  // denominator, right-aligned in its label
    std::string bottom2;  // exponent of the denominator (smaller font)
    std::string right;    // unit text "(L/s.ha)", "(mm/min)", "(mm/h)" or empty
};

// Fills formula.A_显示公式 and formula.A_计算公式 (cleaned up, P and t still as letters)
// anew and returns the label texts. A record with neither style bit nor "@" gets an empty
// calculation text, which TFormula::Calc rejects with "无效的表达式".
FormulaLabels BuildFormulaText(TFormulaObject& formula);

// The clean-up of a calculation text, in this order: "*" in front of every "(" that
// directly follows a digit; every "p" (either case) becomes "*p"; then, ignoring case,
// "lg*P" -> "(10gP)", "lg(*P" -> "10g(P", "ln*P" -> "(egP)".
std::string CleanUpCalcText(std::string_view text);

// Width of the bottom1 label that centres the denominator and its exponent under the
// fraction bar: (topWidth - w1 - w2) / 2 + w1, halved in integers toward zero.
// w1 and w2 are the measured widths of bottom1 and bottom2, each in its own label's font.
int Bottom1LabelWidth(int topWidth, int w1, int w2);

// Writes t and then P into the calculation text: every "T" (either case) becomes the
// general number text of t, then every "P" (either case) that of P. Returns the new text.
std::string WritePAndT(std::string_view calcText, double P, double t);

// The same on the record itself: formula.A_计算公式 is replaced by the text with the numbers.
void WritePAndT(TFormulaObject& formula, double P, double t);
