// TFormula: infix text -> postfix token list -> value on a stack. See UnitFormula.h.
#include "formula/UnitFormula.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "formula/FormulaText.h"
#include "text/Number.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal literal: digits with an optional ".", at least one digit, then an
// optional exponent "E"/"e" with an optional sign and at least one digit.
bool isDecimalLiteral(std::string_view s) {
    std::size_t i = 0, n = s.size(), digits = 0;
    while (i < n && isDigit(s[i])) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && isDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == n;
}

[[noreturn]] void fail(const char* message) { throw FormulaError(message); }

// Natural logarithm with the faults of the floating-point unit: ln 0 divides by zero,
// ln of a negative number is an invalid operation.
double checkedLn(double x) {
    if (x == 0) fail(FormulaMessages::DivisionByZero);
    if (!(x > 0)) fail(FormulaMessages::InvalidOperation);
    return std::log(x);
}

// base^n for a whole n, by repeated squaring and multiplication.
double intPower(double base, long long n) {
    bool negative = n < 0;
    unsigned long long k = negative ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
    double result = 1, factor = base;
    while (k != 0) {
        if (k & 1U) result *= factor;
        k >>= 1U;
        if (k != 0) factor *= factor;
    }
    if (!negative) return result;
    if (result == 0) fail(base == 0 ? FormulaMessages::DivisionByZero : FormulaMessages::Overflow);
    return 1 / result;
}

double power(double base, double exponent) {
    if (exponent == 0) return 1;
    if (base == 0 && exponent > 0) return 0;
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= INT_MAX)
        return intPower(base, static_cast<long long>(exponent));
    return std::exp(exponent * checkedLn(base));
}

}  // namespace

TFormula::TFormula() {
    ConstValue.emplace("∏", 3.1415926);
    ConstValue.emplace("e", 2.71828);
}

bool TFormula::IsOperandChar(char c) {
    switch (c) {
    case '(': case ')': case '*': case '+': case '-': case '/': case '^': case 'g':
        return false;
    default:
        return true;
    }
}

int TFormula::OperatorPriority(char c) {
    switch (c) {
    case '+': case '-': return 1;
    case '*': case '/': return 2;
    case '^': case 'g': return 3;
    default: return 0;
    }
}

double TFormula::ApplyOperator(char op, double L, double R) {
    double value = 0;
    switch (op) {
    case '+': value = L + R; break;
    case '-': value = L - R; break;
    case '*': value = L * R; break;
    case '/': value = R == 0 ? 0 : L / R; break;
    case '^': value = power(L, R); break;
    case 'g': {
        double num = checkedLn(R);
        double den = checkedLn(L);
        if (den == 0) fail(num == 0 ? FormulaMessages::InvalidOperation : FormulaMessages::DivisionByZero);
        value = num / den;
        break;
    }
    default: fail(FormulaMessages::UnrecognisedValue);
    }
    if (std::isnan(value)) fail(FormulaMessages::InvalidOperation);
    if (std::isinf(value)) fail(FormulaMessages::Overflow);
    return value;
}

double TFormula::ParseOperand(std::string_view token) const {
    if (isDecimalLiteral(token)) {
        double value = 0;
        auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (ec == std::errc() && ptr == token.data() + token.size()) return value;
        fail(FormulaMessages::UnrecognisedValue);  // out of the range of a double
    }
    if (auto it = ConstValue.find(token); it != ConstValue.end()) return it->second;
    fail(FormulaMessages::UnrecognisedValue);
}

void TFormula::ToPostfix(PostfixList& list, std::string_view text, bool leadingSign) const {
    std::string stack;  // operators and "(" waiting
    stack.reserve(text.size());
    list.tokens.reserve(text.size() + 1);
    list.operandChars.reserve(text.size() + 1);

    // The current operand is operandChars[operandBegin, end). A leading sign reads as 0+… / 0-….
    std::uint32_t operandBegin = 0;
    if (leadingSign) list.operandChars.push_back('0');
    auto flush = [&] {
        auto end = static_cast<std::uint32_t>(list.operandChars.size());
        if (end != operandBegin) list.tokens.push_back(Token{0, operandBegin, end - operandBegin});
        operandBegin = end;
    };
    auto emitOperator = [&](char op) { list.tokens.push_back(Token{op, 0, 0}); };

    for (char c : text) {
        if (c == ' ') continue;
        if (IsOperandChar(c)) {
            list.operandChars.push_back(c);
            continue;
        }
        flush();
        if (c == '(') {
            stack.push_back(c);
        } else if (c == ')') {
            while (!stack.empty()) {
                char top = stack.back();
                stack.pop_back();
                if (top == '(') break;
                emitOperator(top);
            }
        } else if (stack.empty()) {
            stack.push_back(c);
        } else {
            for (;;) {
                char top = stack.back();
                if (OperatorPriority(c) > OperatorPriority(top)) {
                    stack.push_back(c);
                    break;
                }
                stack.pop_back();
                emitOperator(top);
                if (stack.empty()) {
                    stack.push_back(c);
                    break;
                }
            }
        }
    }
    flush();
    while (!stack.empty()) {
        emitOperator(stack.back());
        stack.pop_back();
    }
}

double TFormula::EvalPostfix(const PostfixList& list) const {
    auto textOf = [&](const Token& t) {
        return t.op != 0 ? std::string_view(&t.op, 1)
                         : std::string_view(list.operandChars).substr(t.begin, t.length);
    };
    double result = 0;
    if (list.tokens.size() == 1) return ParseOperand(textOf(list.tokens.front()));

    std::vector<double> values;
    values.reserve(list.tokens.size());
    for (const Token& t : list.tokens) {
        switch (t.op) {
        case '*': case '+': case '-': case '/': case '^': case 'g': {
            if (values.size() < 2) fail(FormulaMessages::StackUnderflow);
            double R = values.back();
            values.pop_back();
            double L = values.back();
            values.pop_back();
            result = ApplyOperator(t.op, L, R);
            values.push_back(result);
            break;
        }
        default:
            values.push_back(ParseOperand(textOf(t)));
        }
    }
    return result;
}

double TFormula::Calc(std::string_view AFormulaStr) const {
    if (AFormulaStr.empty()) fail(FormulaMessages::InvalidExpression);
    bool leadingSign = AFormulaStr.front() == '+' || AFormulaStr.front() == '-';
    try {
        PostfixList list;
        ToPostfix(list, AFormulaStr, leadingSign);
        return EvalPostfix(list);
    } catch (const FormulaError&) {
        throw;
    } catch (const std::exception& e) {
        throw FormulaError(e.what());
    }
}

namespace {

bool isPLetter(char c) { return c == 'p' || c == 'P'; }
bool isTLetter(char c) { return c == 't' || c == 'T'; }

// The number the general text of v stands for (15 significant digits): whole numbers of
// fewer digits are their own text.
double generalValue(double v) {
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return v;
    const std::string s = pluvora::text::FormatGeneral(v);
    double back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    return back;
}

}  // namespace

FormulaProgram::FormulaProgram(std::string_view calcText) : text_(calcText) {
    if (text_.empty()) return;
    leadingSign_ = text_.front() == '+' || text_.front() == '-';
    TFormula::PostfixList list;
    reader_.ToPostfix(list, text_, leadingSign_);
    steps_.reserve(list.tokens.size());
    for (const TFormula::Token& token : list.tokens) {
        Step step{Kind::Operator, token.op, 0, {}};
        if (token.op == 0 || token.op == '(') {
            // An operand; an unclosed "(" left in the list is read as one (and fails) as Calc does.
            const std::string operand =
                token.op != 0 ? std::string(1, token.op) : list.operandChars.substr(token.begin, token.length);
            if (operand.size() == 1 && isPLetter(operand[0])) {
                step.kind = Kind::P;
            } else if (operand.size() == 1 && isTLetter(operand[0])) {
                step.kind = Kind::T;
            } else {
                bool letters = false;
                for (char c : operand) letters = letters || isPLetter(c) || isTLetter(c);
                step.kind = Kind::Text;
                step.text = operand;
                if (!letters) {
                    try {
                        step.value = reader_.ParseOperand(operand);
                        step.kind = Kind::Number;
                        step.text.clear();
                    } catch (const FormulaError&) {
                        // left as text: it fails where Calc would fail, in the same order
                    }
                }
            }
        }
        steps_.push_back(std::move(step));
    }
}

double FormulaProgram::at(double P, double t) const {
    // Values whose text would change the text's shape (a sign in front, INF, NAN) take the
    // long way through the text.
    const bool plain = std::isfinite(P) && std::isfinite(t) && P >= 0 && t >= 0;
    if (text_.empty() || !plain) return TFormula().Calc(WritePAndT(text_, P, t));
    try {
        return evaluate(generalValue(P), generalValue(t));
    } catch (const FormulaError&) {
        throw;
    } catch (const std::exception& e) {
        throw FormulaError(e.what());
    }
}

double FormulaProgram::evaluate(double P, double t) const {
    auto operandValue = [&](const Step& s) {
        switch (s.kind) {
        case Kind::Number: return s.value;
        case Kind::P: return P;
        case Kind::T: return t;
        default: {
            std::string withValues = WritePAndT(s.text, P, t);
            return reader_.ParseOperand(withValues);
        }
        }
    };
    if (steps_.size() == 1) return operandValue(steps_.front());
    double values[64];
    std::vector<double> more;
    const bool small = steps_.size() <= 64;
    if (!small) more.resize(steps_.size());
    double* stack = small ? values : more.data();
    std::size_t depth = 0;
    double result = 0;
    for (const Step& s : steps_) {
        if (s.kind == Kind::Operator) {
            if (depth < 2) throw FormulaError(FormulaMessages::StackUnderflow);
            const double R = stack[--depth];
            const double L = stack[--depth];
            result = TFormula::ApplyOperator(s.op, L, R);
            stack[depth++] = result;
        } else {
            stack[depth++] = operandValue(s);
        }
    }
    return result;
}
