#include "calc/FormulaErrorText.h"

#include "formula/UnitFormula.h"

namespace pluvora::calc {

std::string formulaErrorText(std::string_view message) {
    static const struct {
        const char* english;
        const char* chinese;
    } kTexts[] = {
        {FormulaMessages::StackUnderflow, "表达式有误：运算符缺少运算数"},
        {FormulaMessages::InvalidOperation, "无效的浮点运算（如负数或零的对数）"},
        {FormulaMessages::DivisionByZero, "浮点运算除以零"},
        {FormulaMessages::Overflow, "浮点运算溢出（数值过大）"},
    };
    for (const auto& t : kTexts)
        if (message == t.english) return std::string(t.chinese) + "（" + t.english + "）";
    return std::string(message);
}

}  // namespace pluvora::calc
