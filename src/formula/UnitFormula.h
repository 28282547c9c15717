// TFormula: the expression evaluator of the formula engine.
//
// It computes the calculation text of a storm-intensity formula once P and t have been
// written in as numbers. It knows decimal numbers, the two constants "∏" (3.1415926) and
// "e" (2.71828), the operators + - * / ^ g (L g R = log of R to the base L) and parentheses.
// The text is converted to postfix order and evaluated on a stack.
//
// Rules worth knowing before calling it:
//   - priorities: + - 1, * / 2, ^ g 3; every operator is left-associative (2^3^2 = 64);
//   - a blank (U+0020) is dropped wherever it stands, also inside a number;
//   - only a leading "+" or "-" is a sign (read as 0+… / 0-…); "2*-3" is an error;
//   - "/" by zero gives 0 without error;
//   - two operands without an operator between them ("2(3)") give 0, no error;
//   - a surplus ")" only empties the operator stack; an unmatched "(" is an error.
//
// Errors are thrown as FormulaError; what() is the text the program shows after "出错：".
// One instance per evaluation is the intended use, but an instance keeps no state between
// calls of Calc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// An evaluation error; what() is the message exactly as the program shows it.
class FormulaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message texts of FormulaError.
namespace FormulaMessages {
inline constexpr const char* InvalidExpression = "无效的表达式";
inline constexpr const char* UnrecognisedValue = "无法识别的数值!";
inline constexpr const char* StackUnderflow = "Unbalanced stack or queue operation";
inline constexpr const char* InvalidOperation = "Invalid floating point operation";
inline constexpr const char* DivisionByZero = "Floating point division by zero";
inline constexpr const char* Overflow = "Floating point overflow";
}  // namespace FormulaMessages

class FormulaProgram;

class TFormula {
public:
    TFormula();

    // Evaluates the text; throws FormulaError with the program's message on any error.
    double Calc(std::string_view AFormulaStr) const;

    // The named constants ("∏" and "e"), case-sensitive keys.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using ConstantMap = std::unordered_map<std::string, double, KeyHash, std::equal_to<>>;
    const ConstantMap& constants() const { return ConstValue; }

private:
    // One entry of the postfix list: an operator character (op != 0, "(" included when
    // a "(" was never closed) or an operand, whose characters are operandChars[begin, begin+length).
    struct Token {
        char op;
        std::uint32_t begin;
        std::uint32_t length;
    };
    struct PostfixList {
        std::vector<Token> tokens;
        std::string operandChars;  // operand characters, blanks removed, tokens back to back
    };

    double ParseOperand(std::string_view token) const;
    void ToPostfix(PostfixList& list, std::string_view text, bool leadingSign) const;
    double EvalPostfix(const PostfixList& list) const;
    static double ApplyOperator(char op, double L, double R);
    static bool IsOperandChar(char c);
    static int OperatorPriority(char c);

    ConstantMap ConstValue;

    friend class FormulaProgram;
};

// A calculation text read once with P and t still as letters (as BuildFormulaText leaves it),
// then evaluated at many points without reading the text again. at(P, t) gives what
// TFormula().Calc(WritePAndT(text, P, t)) gives, value and error alike: P and t enter as the
// numbers their general text (15 significant digits) stands for. For a curve or a storm that
// evaluates one formula at hundreds of durations.
class FormulaProgram {
public:
    explicit FormulaProgram(std::string_view calcText);
    double at(double P, double t) const;
    const std::string& text() const { return text_; }

private:
    enum class Kind : std::uint8_t { Operator, Number, P, T, Text };
    struct Step {
        Kind kind;
        char op;        // Operator
        double value;   // Number
        std::string text;  // Text: an operand that must be read at each point (it holds P or t
                           // beside other characters, or cannot be read at all)
    };
    double evaluate(double P, double t) const;

    std::string text_;
    bool leadingSign_ = false;
    std::vector<Step> steps_;
    TFormula reader_;
};
