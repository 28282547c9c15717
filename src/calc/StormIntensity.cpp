#include "calc/StormIntensity.h"

#include <cmath>

#include "calc/HydraulicConstants.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"
#include "text/Number.h"

namespace pluvora::calc {

using namespace hydraulics;

namespace {
const char* const CRLF = "\r\n";
}  // namespace

void requireFinite(double value) {
    if (std::isnan(value)) throw FormulaError(FormulaMessages::InvalidOperation);
    if (std::isinf(value)) throw FormulaError(FormulaMessages::Overflow);
}

Intensity evaluateFormulaIntensity(TFormulaObject& f, double P, double t) {
    WritePAndT(f, P, t);
    const Intensity i = intensityOfUnitValue(TFormula().Calc(f.A_计算公式), f.Formula_Type);
    requireFinite(i.q_lsha);
    requireFinite(i.i_mmMin);
    requireFinite(i.i_mmH);
    return i;
}

Intensity evaluateFormulaIntensity(const FormulaProgram& program, std::int32_t unitBits, double P, double t) {
    const Intensity i = intensityOfUnitValue(program.at(P, t), unitBits);
    requireFinite(i.q_lsha);
    requireFinite(i.i_mmMin);
    requireFinite(i.i_mmH);
    return i;
}

RainFlow rainFlowOf(const Intensity& intensity, double k, double psi, double area_m2) {
    RainFlow f;
    f.intensity = intensity;
    f.unitFlow_ls = k * psi * intensity.q_lsha;
    f.totalFlow_ls = f.unitFlow_ls * area_m2 / kSquareMetresPerHectare;
    ConvertFlowUnits(f.totalFlow_ls, f.totalFlow_m3s, f.totalFlow_m3h);
    requireFinite(f.unitFlow_ls);
    requireFinite(f.totalFlow_ls);
    requireFinite(f.totalFlow_m3h);
    return f;
}

void applyRainFlow(TAllData& d, const RainFlow& f) {
    d.A_暴雨强度_LSha = f.intensity.q_lsha;
    d.A_暴雨强度_MmMin = f.intensity.i_mmMin;
    d.A_暴雨强度_MmH = f.intensity.i_mmH;
    d.A_单位雨水流量_ls = f.unitFlow_ls;
    d.A_总雨水流量_ls = f.totalFlow_ls;
    d.A_总雨水流量_m3s = f.totalFlow_m3s;
    d.A_总雨水流量_m3h = f.totalFlow_m3h;
}

void applyPipeFlow(TAllData& d, double totalFlow_ls, double pipes) {
    double ls = totalFlow_ls / pipes, m3s = 0, m3h = 0;
    ConvertFlowUnits(ls, m3s, m3h);
    requireFinite(ls);
    requireFinite(m3h);
    d.A_雨水流量_ls = ls;
    d.A_雨水流量_m3s = m3s;
    d.A_雨水流量_m3h = m3h;
}

void appendFormulaSection(std::string& r, const TFormulaObject& f) {
    r += "暴雨强度公式：";
    r += CRLF;
    r += "      " + f.A_显示公式 + CRLF;
    if (!text::TrimView(f.A_source).empty()) r += "      公式出处：" + f.A_source + CRLF;
    if (!text::TrimView(f.A_Area).empty()) r += "      适用地区：" + f.A_Area + CRLF;
    if (!text::TrimView(f.A_condition).empty()) r += "      适用条件：" + f.A_title + CRLF;
}

}  // namespace pluvora::calc
