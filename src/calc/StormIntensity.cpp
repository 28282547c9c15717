#include "calc/StormIntensity.h"

#include "calc/CalcSession.h"
#include "calc/Conveyance.h"
#include "calc/Units.h"
#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::calc {

namespace {
const char* const CRLF = "\r\n";
}  // namespace

void CalcStormIntensity(CalcSession& s) {
    TFormulaObject& f = *s.currentFormula();
    TAllData& d = s.data();

    WritePAndT(f, d.A_重现期, d.A_降雨历时);
    const double value = TFormula().Calc(f.A_计算公式);

    const std::int32_t unit = f.Formula_Type & FormulaBits::UnitMask;
    if (unit == FormulaBits::UnitMask) {
        d.A_暴雨强度_MmH = value;
        d.A_暴雨强度_MmMin = 0;
        d.A_暴雨强度_LSha = 0;
    } else if (unit & FormulaBits::UnitMmMin) {
        d.A_暴雨强度_MmMin = value;
        d.A_暴雨强度_MmH = 0;
        d.A_暴雨强度_LSha = 0;
    } else {  // L/s·ha, also for a record without unit bits
        d.A_暴雨强度_LSha = value;
        d.A_暴雨强度_MmMin = 0;
        d.A_暴雨强度_MmH = 0;
    }
    ConvertIntensityUnits(d.A_暴雨强度_LSha, d.A_暴雨强度_MmMin, d.A_暴雨强度_MmH);

    d.A_单位雨水流量_ls = d.A_流量校正系数 * d.A_综合径流系数 * d.A_暴雨强度_LSha;
    d.A_总雨水流量_ls = d.A_单位雨水流量_ls * d.A_汇水面积 / 10000;
    d.A_总雨水流量_m3s = 0;
    d.A_总雨水流量_m3h = 0;
    ConvertFlowUnits(d.A_总雨水流量_ls, d.A_总雨水流量_m3s, d.A_总雨水流量_m3h);

    if (s.mode() == CalcMode::OutdoorDetailed) return;

    d.A_雨水流量_ls = d.A_总雨水流量_ls / d.A_管道数量;
    d.A_雨水流量_m3s = 0;
    d.A_雨水流量_m3h = 0;
    ConvertFlowUnits(d.A_雨水流量_ls, d.A_雨水流量_m3s, d.A_雨水流量_m3h);

    std::string& r = s.report();
    r += "暴雨强度公式：";
    r += CRLF;
    r += "      " + f.A_显示公式 + CRLF;
    if (!text::TrimView(f.A_source).empty()) r += "      公式出处：" + f.A_source + CRLF;
    if (!text::TrimView(f.A_Area).empty()) r += "      适用地区：" + f.A_Area + CRLF;
    if (!text::TrimView(f.A_condition).empty()) r += "      适用条件：" + f.A_title + CRLF;

    SizeConveyance(s);
}

void ReportDirectLookupFlow(CalcSession& s, double q) {
    const TAllData& d = s.data();
    const auto& measure = s.textWidthFunction();
    std::string& r = s.report();
    r += "其中：";
    r += CRLF;
    r += text::PadToWidth(text::FormatText("      重现期         P = %g年", {d.A_重现期}), 220, U' ', measure) +
         text::FormatText("  降雨历时 t = %g分钟", {d.A_降雨历时}) + CRLF;
    r += text::PadToWidth(text::FormatText("      流量校正系数k = %g", {d.A_流量校正系数}), 220, U' ', measure) +
         text::FormatText("汇水面积 F = %gm2 ", {d.A_汇水面积}) + CRLF;
    r += text::FormatText("      综合径流系数ψ = %g ", {d.A_综合径流系数}) + CRLF;
    r += "计算 ： ";
    r += CRLF;
    const double q3 = text::RoundHalfUp(3, q);
    r += text::FormatText("      暴雨强度q = %g(L/S.ha)", {q3}) + CRLF;
    const double Q = text::RoundHalfUp(2, d.A_流量校正系数 * d.A_综合径流系数 * q3 * d.A_汇水面积 / 10000);
    r += "      雨水流量Q = K*ψ*q*F/10000";
    r += CRLF;
    r += text::FormatText("      =%g*%g*%g*%g/10000", {d.A_流量校正系数, d.A_综合径流系数, q3, d.A_汇水面积}) + CRLF;
    r += text::FormatText("      =%g(L/s)", {Q}) + CRLF;
}

}  // namespace pluvora::calc
