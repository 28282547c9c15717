#include "network/NetworkPass.h"

#include <cctype>

#include "calc/CalcSession.h"
#include "calc/PipeCatalogue.h"
#include "calc/UnitCommon.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::network {
namespace {

using text::FormatFixed;
using text::FormatGeneral;
using text::Trim;

constexpr double kFullPipe = 1.0;

double number(const std::string& text) { return text::textToFloat(text); }

// The number that follows a marker up to the next blank (or the end).
double numberAfter(const std::string& text, const char* marker) {
    return number(text::TextBetween(text, marker, " "));
}

double divide(double a, double b) {
    if (b == 0) throw std::domain_error("除数为零");
    return a / b;
}

// The nominal diameter of a designation such as "dn300", "DN100" or "D108": the number
// after the catalogue prefix (the leading characters that are no digits).
double nominalOfDesignation(const std::string& designation) {
    std::size_t i = 0;
    while (i < designation.size() && !std::isdigit(static_cast<unsigned char>(designation[i])) && designation[i] != '.') ++i;
    return number(designation.substr(i));
}

std::string pipeTooSmall(const std::string& no) {
    return "管段\"" + text::Excerpt(no) + "\"流量超出了所选管材的管径上限，\r\n请增加坡度或者更换管材！";
}
std::string channelTooDeep(const std::string& no) {
    return "管段\"" + text::Excerpt(no) + "\"有效水深大于100m，\r\n请增加沟宽或者更换管材！";
}
std::string missingDiameter(const std::string& no) { return "在管段\"" + text::Excerpt(no) + "\"发现错误管径数据，请检查或先初算"; }
std::string missingDepth(const std::string& no) { return "在管段\"" + text::Excerpt(no) + "\"发现错误有效水深，请检查或先初算"; }

void runPass(SegmentTable& t, TAllData& d, const DetailPassServices& services) {
    const int n = t.dataRowCount();
    auto cellNumber = [&](int col, int row) { return number(t.cell(col, row)); };

    // Total length; areas passed on and the total area.
    double length = 0;
    for (int r = 1; r <= n; ++r) length += cellNumber(kColLength, r);
    t.totalPipeLength = FormatFixed(2, length);
    t.setCell(kColPassedArea, 1, FormatFixed(4, 0));
    for (int r = 2; r <= n; ++r)
        t.setCell(kColPassedArea, r, FormatFixed(4, cellNumber(kColPassedArea, r - 1) + cellNumber(kColArea, r - 1)));
    t.totalAreaNum = FormatFixed(4, cellNumber(kColPassedArea, n) + cellNumber(kColArea, n));

    // Empty slopes take the default slope; then the falls.
    for (int r = 1; r <= n; ++r)
        if (Trim(t.cell(kColSlope, r)).empty()) t.setCell(kColSlope, r, FormatFixed(1, number(services.defaultSlopeText)));
    for (int r = 1; r <= n; ++r)
        t.setCell(kColFall, r, FormatFixed(3, cellNumber(kColSlope, r) * cellNumber(kColLength, r) / 1000));

    // Area-weighted runoff coefficients.
    t.setCell(kColAvgRunoff, 1, FormatFixed(3, cellNumber(kColRunoff, 1)));
    for (int r = 2; r <= n; ++r) {
        double a = cellNumber(kColArea, r), tr = cellNumber(kColPassedArea, r);
        double psi = cellNumber(kColRunoff, r), psiAbove = cellNumber(kColAvgRunoff, r - 1);
        t.setCell(kColAvgRunoff, r, FormatFixed(3, divide(psi * a, a + tr) + divide(tr * psiAbove, a + tr)));
    }

    t.setCell(kColConcTime, 1, FormatFixed(3, d.A_地面集水时间t1));

    for (int r = 1; r <= n; ++r) {
        const std::string& no = t.cell(kColNumber, r);
        const std::string material = Trim(t.cell(kColMaterial, r));
        const bool trap = material.find("梯形明沟") != std::string::npos;
        const bool channel = trap || material.find("矩形明沟") != std::string::npos;

        d.A_重现期 = cellNumber(kColReturnPeriod, r);
        d.A_降雨历时 = cellNumber(kColConcTime, r);
        d.A_汇水面积 = (cellNumber(kColPassedArea, r) + cellNumber(kColArea, r)) * 10000;
        d.A_综合径流系数 = cellNumber(kColAvgRunoff, r);
        d.A_管道数量 = 1;
        d.A_横管坡度 = cellNumber(kColSlope, r);
        const double slope = d.A_横管坡度;
        if (channel) {
            d.A_管道材质 = trap ? "梯形明沟" : "矩形明沟";
            d.A_明沟粗糙系数 = numberAfter(material, "n=");
            d.A_明沟宽_m = number(Trim(t.cell(kColDiameter, r)));
            const std::string depthCell = Trim(t.cell(kColInner, r));
            d.A_明沟水深_m = depthCell.empty() ? 0 : numberAfter(depthCell, "×");
            d.A_明沟边坡系数 = trap ? numberAfter(material, "m=") : 0;
        } else {
            d.A_管道材质 = material;
        }
        const double width = d.A_明沟宽_m, depth = d.A_明沟水深_m;
        const double roughness = d.A_明沟粗糙系数, sideSlope = d.A_明沟边坡系数;

        services.mainCalc(d);
        const double q = d.A_暴雨强度_LSha;
        t.setCell(kColIntensity, r, FormatFixed(2, q));
        t.setCell(kColUnitFlow, r, FormatFixed(2, cellNumber(kColAvgRunoff, r) * q));
        const double qa = text::tryTextToFloat(t.cell(kColExtraFlow, r)).value_or(0);
        t.setCell(kColDesignFlow, r, FormatFixed(2, d.A_总雨水流量_ls + qa));

        double velocity = 0, capacityLs = 0;
        if (!channel) {
            calc::PipeSearchResult found;
            bool ok;
            // Reading the record is part of the search: a material that cannot be read
            // fails like one whose diameters are all too small.
            const calc::MaterialReader record = [&] { return services.readMaterial(material); };
            if (!d.A_是复算) {
                ok = calc::FindPipeDiameter(record, d.A_按内径计算, d.A_总雨水流量_m3s + qa / 1000, kFullPipe, slope, found);
            } else {
                const std::string designation = Trim(t.cell(kColDiameter, r));
                if (designation.empty()) throw DetailPassError(missingDiameter(no));
                ok = calc::PipeCapacityAtDiameter(record, d.A_按内径计算, nominalOfDesignation(designation), kFullPipe,
                                                  slope, found);
            }
            d.A_横管状态 = ok;
            if (!ok) throw DetailPassError(pipeTooSmall(no));
            d.A_横管管径 = found.nominalDiameter_mm;
            d.A_横管计算管径 = found.calcDiameter_mm;
            d.A_横管管径前缀 = found.prefix;
            d.A_横管流速_ms = found.velocity_ms;
            d.A_横管排水能力_m3s = found.flow_m3s;
            d.A_横管排水能力_ls = found.flow_m3s * 1000;
            d.A_横管排水能力_m3h = found.flow_m3s * 3600;
            velocity = found.velocity_ms;
            capacityLs = d.A_横管排水能力_ls;
            t.setCell(kColDiameter, r, found.prefix + FormatGeneral(found.nominalDiameter_mm));
            t.setCell(kColInner, r, FormatGeneral(found.calcDiameter_mm));
        } else {
            double h = depth;
            if (!d.A_是复算) {
                calc::ChannelDepth found;
                if (!calc::FindChannelDepth(sideSlope, slope / 1000, roughness, width, d.A_总雨水流量_ls + qa, found))
                    throw DetailPassError(channelTooDeep(no));
                h = found.depth_m;
                velocity = found.velocity_ms;
                capacityLs = found.capacity_ls;
            } else {
                if (h == 0) throw DetailPassError(missingDepth(no));
                calc::FlowSection section;
                if (!calc::ChannelFlowCapacity(sideSlope, slope / 1000, roughness, h, width, section))
                    throw std::domain_error("除数为零");
                velocity = section.velocity_ms;
                capacityLs = section.flow_m3s * 1000;
            }
            d.A_明沟水深_m = h;
            d.A_明沟流速_ms = velocity;
            d.A_明沟最大流量_ls = capacityLs;
            d.A_明沟最大流量_m3s = capacityLs / 1000;
            t.setCell(kColInner, r, FormatGeneral(width) + "×" + FormatGeneral(h));
        }
        t.setCell(kColFlowTime, r, FormatFixed(3, divide(divide(cellNumber(kColLength, r), velocity), 60)));
        if (r < n) t.setCell(kColConcTime, r + 1, FormatFixed(3, cellNumber(kColConcTime, r) + cellNumber(kColFlowTime, r)));
        t.setCell(kColVelocity, r, FormatFixed(2, velocity));
        t.setCell(kColCapacity, r, FormatFixed(3, capacityLs));
    }
}

}  // namespace

void CalcDetailSegments(SegmentTable& table, TAllData& data, const DetailPassServices& services) {
    if (table.isEmpty()) return;
    try {
        runPass(table, data, services);
    } catch (const DetailPassError&) {
        throw;
    } catch (const std::exception& e) {
        throw DetailPassError(std::string("出错：") + e.what());
    }
}

void CalcDetailSegments(SegmentTable& table, calc::CalcSession& session) {
    if (table.isEmpty()) return;
    TAllData& data = session.data();
    // t1 as the driver reads it (the main window keeps the record current on every key;
    // the pass does not rely on that).
    const std::string t1Name = calc::fieldCheckName(session.mode(), session.selectedMaterial(), calc::InputField::StormTime);
    if (auto err = session.CheckEditValue(calc::InputField::StormTime, data.A_地面集水时间t1, true, t1Name))
        throw DetailPassError(err->message);
    data.A_按内径计算 = session.calcByInner;

    calc::PipeCatalogue catalogue = session.catalogue();
    DetailPassServices services;
    services.defaultSlopeText = session.inputs()[calc::InputField::HengGuanPoDu];
    services.readMaterial = [&](const std::string& name) { return catalogue.ReadMaterialRecord(name); };
    services.mainCalc = [&](TAllData& d) {
        // A segment for which no formula gives an intensity must not take the previous
        // segment's values.
        d.A_暴雨强度_LSha = 0;
        d.A_总雨水流量_ls = 0;
        d.A_总雨水流量_m3s = 0;
        calc::CalcResult result = session.MyCalcFuncMain();
        switch (result.status) {
            case calc::CalcStatus::Failed: throw DetailPassError(result.errorMessage);
            case calc::CalcStatus::InputError: throw DetailPassError(result.inputError ? result.inputError->message : "");
            default: break;
        }
        if (!(d.A_暴雨强度_LSha > 0)) throw DetailPassError("出错：没有对应的公式");
    };
    CalcDetailSegments(table, data, services);
}

}  // namespace pluvora::network
