#include "network/NetworkPass.h"

#include <cmath>

#include "calc/CalcDriver.h"
#include "calc/CalcSession.h"
#include "calc/HydraulicConstants.h"
#include "calc/PipeCatalogue.h"
#include "calc/UnitCommon.h"
#include "network/NetworkTree.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::network {
namespace {

using text::FormatFixed;
using text::FormatGeneral;
using text::Trim;

using namespace calc::hydraulics;

double number(const std::string& text) { return text::textToFloat(text); }

double divide(double a, double b) {
    if (b == 0) throw std::domain_error("除数为零");
    return a / b;
}

// The nominal diameter of a designation such as "dn300", "DN100" or "D108".
double nominalOfDesignation(const std::string& designation) { return number(std::string(designationNumber(designation))); }

std::string pipeTooSmall(const std::string& no) {
    return "管段\"" + text::Excerpt(no) + "\"流量超出了所选管材的管径上限，\r\n请增加坡度或者更换管材！";
}
std::string channelTooDeep(const std::string& no) {
    return "管段\"" + text::Excerpt(no) + "\"有效水深大于100m，\r\n请增加沟宽或者更换管材！";
}
// The main calculation's message for one segment, naming it: "出错：没有对应的公式" →
// "出错：管段"2-3"，没有对应的公式".
std::string segmentMessage(const std::string& no, const std::string& message) {
    const std::string named = "管段\"" + text::Excerpt(no) + "\"，";
    const std::string prefix = calc::kErrorPrefix;
    if (message.rfind(prefix, 0) == 0) return prefix + named + message.substr(prefix.size());
    return named + message;
}
std::string missingDiameter(const std::string& no) { return "在管段\"" + text::Excerpt(no) + "\"发现错误管径数据，请检查或先初算"; }
std::string missingDepth(const std::string& no) { return "在管段\"" + text::Excerpt(no) + "\"发现错误有效水深，请检查或先初算"; }

// What the conduit of one segment is computed from: the segment's texts as written.
struct ConduitInput {
    std::string number;     // the segment's number, for the messages
    std::string material;   // the material cell, trimmed
    bool channel = false;
    bool trapezoid = false;
    bool recalc = false;    // 复算: the diameter or depth is given
    bool byInnerDiameter = true;
    double slope_permille = 0;
    double designFlow_ls = 0;   // total flow + additional flow
    double designFlow_m3s = 0;
    std::string designation;    // pipe re-calculation: "dn300"
    double width_m = 0, depth_m = 0, roughness = 0, sideSlope = 0;  // channels
};

// What the computation of the conduit gives.
struct ConduitResult {
    calc::PipeSearchResult pipe;   // pipes
    double depth_m = 0;            // channels
    double velocity_ms = 0;
    double capacity_ls = 0;
    bool carried = true;           // false: no diameter of the material carries the flow
};

// Sizes (初算) or checks (复算) the pipe or channel of one segment; a pipe that carries
// the flow in no diameter comes back not carried, every other failure throws
// DetailPassError with the segment's message.
ConduitResult computeConduit(const ConduitInput& in, const DetailPassServices& services) {
    ConduitResult out;
    if (!in.channel) {
        bool ok;
        // Reading the record is part of the search: a material that cannot be read fails
        // like one whose diameters are all too small.
        const calc::MaterialReader record = [&] { return services.readMaterial(in.material); };
        if (!in.recalc) {
            ok = calc::FindPipeDiameter(record, in.byInnerDiameter, in.designFlow_m3s, kFillFull, in.slope_permille,
                                        out.pipe);
        } else {
            if (in.designation.empty()) throw DetailPassError(missingDiameter(in.number));
            ok = calc::PipeCapacityAtDiameter(record, in.byInnerDiameter, nominalOfDesignation(in.designation),
                                              kFillFull, in.slope_permille, out.pipe);
        }
        out.carried = ok;
        if (!ok) return out;
        out.velocity_ms = out.pipe.velocity_ms;
        out.capacity_ls = out.pipe.flow_m3s * kLitresPerCubicMetre;
        return out;
    }
    const double gradient = in.slope_permille / kPermillePerRatio;
    if (!in.recalc) {
        calc::ChannelDepth found;
        if (!calc::FindChannelDepth(in.sideSlope, gradient, in.roughness, in.width_m, in.designFlow_ls, found))
            throw DetailPassError(channelTooDeep(in.number));
        out.depth_m = found.depth_m;
        out.velocity_ms = found.velocity_ms;
        out.capacity_ls = found.capacity_ls;
    } else {
        if (in.depth_m == 0) throw DetailPassError(missingDepth(in.number));
        calc::FlowSection section;
        if (!calc::ChannelFlowCapacity(in.sideSlope, gradient, in.roughness, in.depth_m, in.width_m, section))
            throw std::domain_error("除数为零");
        out.depth_m = in.depth_m;
        out.velocity_ms = section.velocity_ms;
        out.capacity_ls = section.flow_m3s * kLitresPerCubicMetre;
    }
    return out;
}

// The conduit's results in the calculation record.
void applyConduit(TAllData& d, const ConduitInput& in, const ConduitResult& r) {
    if (!in.channel) {
        d.A_横管管径 = r.pipe.nominalDiameter_mm;
        d.A_横管计算管径 = r.pipe.calcDiameter_mm;
        d.A_横管管径前缀 = r.pipe.prefix;
        d.A_横管流速_ms = r.pipe.velocity_ms;
        d.A_横管排水能力_m3s = r.pipe.flow_m3s;
        d.A_横管排水能力_ls = r.pipe.flow_m3s * kLitresPerCubicMetre;
        d.A_横管排水能力_m3h = r.pipe.flow_m3s * kSecondsPerHour;
    } else {
        d.A_明沟水深_m = r.depth_m;
        d.A_明沟流速_ms = r.velocity_ms;
        d.A_明沟最大流量_ls = r.capacity_ls;
        d.A_明沟最大流量_m3s = r.capacity_ls / kLitresPerCubicMetre;
    }
}

// g: the joins; a chain is rows 1..N, each row's single incoming segment the row above.
// done[r] is set once row r has its results of this pass.
void runPass(SegmentTable& t, const SegmentGraph& g, TAllData& d, const DetailPassServices& services,
             std::vector<char>& done) {
    const int n = t.dataRowCount();
    // A cell read as a number: an empty or no number is refused naming the segment and the
    // column; a result too large for a number (from inputs such as 1e308) likewise, before
    // it is written.
    auto named = [&](int col, int row) {
        return std::string(calc::kErrorPrefix) + "管段\"" + text::Excerpt(Trim(t.cell(kColNumber, row))) + "\"的\"" + std::string(columnHeader(col)) + "\"";
    };
    auto cellNumber = [&](int col, int row) {
        if (auto v = text::tryTextToFloat(t.cell(col, row))) return *v;
        if (Trim(t.cell(col, row)).empty()) throw DetailPassError(named(col, row) + "为空，请填写");
        throw DetailPassError(named(col, row) + "中\"" + text::Excerpt(Trim(t.cell(col, row))) + "\"不是有效的数值");
    };
    auto fixed = [&](int col, int row, int decimals, double v) {
        // Rounded to its decimals, a finite value can still be too large for a number (1e308
        // at four decimals): out of range as well.
        if (!std::isfinite(text::RoundHalfUp(decimals, v)))
            throw DetailPassError(named(col, row) + "超出数值范围（计算结果过大），请检查输入的数值");
        t.setCell(col, row, FormatFixed(decimals, v));
    };
    auto total = [&](double v, const char* what) {
        if (!std::isfinite(v)) throw DetailPassError(std::string(calc::kErrorPrefix) + what + "超出数值范围（计算结果过大），请检查输入的数值");
        return v;
    };

    // Total length; areas passed on and the total area (the outlets' areas).
    double length = 0;
    for (int r = 1; r <= n; ++r) length += cellNumber(kColLength, r);
    t.totalPipeLength = FormatFixed(2, total(length, "管(沟)总长度"));
    for (int r : g.order) {
        double passed = 0;
        for (int k : g.incoming[r]) passed += cellNumber(kColPassedArea, k) + cellNumber(kColArea, k);
        fixed(kColPassedArea, r, 4, passed);
    }
    double totalArea = 0;
    for (int r = 1; r <= n; ++r)
        if (g.next[r] == 0) totalArea += cellNumber(kColPassedArea, r) + cellNumber(kColArea, r);
    t.totalAreaNum = FormatFixed(4, total(totalArea, "区域总面积"));

    // Empty slopes take the default slope; then the falls.
    for (int r = 1; r <= n; ++r)
        if (Trim(t.cell(kColSlope, r)).empty()) fixed(kColSlope, r, 1, number(services.defaultSlopeText));
    for (int r = 1; r <= n; ++r)
        fixed(kColFall, r, 3, cellNumber(kColSlope, r) * cellNumber(kColLength, r) / kPermillePerRatio);

    // Area-weighted runoff coefficients: a head segment its own; below, its own area and
    // each incoming segment's whole area (own + passed) with that segment's average. One
    // incoming segment weighs with the passed-area text, as the chain always did.
    for (int r : g.order) {
        const std::vector<int>& in = g.incoming[r];
        if (in.empty()) {
            fixed(kColAvgRunoff, r, 3, cellNumber(kColRunoff, r));
            continue;
        }
        double a = cellNumber(kColArea, r), tr = cellNumber(kColPassedArea, r);
        double avg = divide(cellNumber(kColRunoff, r) * a, a + tr);
        for (int k : in) {
            const double w = in.size() == 1 ? tr : cellNumber(kColPassedArea, k) + cellNumber(kColArea, k);
            avg += divide(w * cellNumber(kColAvgRunoff, k), a + tr);
        }
        fixed(kColAvgRunoff, r, 3, avg);
    }

    // Additional flows: every segment, in a chain or a network alike, carries the outside
    // flow of its own cell (the user repeats it on the rows below where it goes on).
    std::vector<double> extra(static_cast<std::size_t>(n) + 1, 0);
    for (int r : g.order) extra[r] = text::tryTextToFloat(t.cell(kColExtraFlow, r)).value_or(0);

    for (int r : g.order) {
        // Concentration time: t1 at a head, else the longest time of arrival from above.
        if (g.incoming[r].empty()) {
            fixed(kColConcTime, r, 3, d.A_地面集水时间t1);
        } else {
            double arrival = 0;
            bool first = true;
            for (int k : g.incoming[r]) {
                const double a = cellNumber(kColConcTime, k) + cellNumber(kColFlowTime, k);
                if (first || a > arrival) arrival = a;
                first = false;
            }
            fixed(kColConcTime, r, 3, arrival);
        }
        // The segment's inputs, read from its cells as written.
        ConduitInput in;
        in.number = t.cell(kColNumber, r);
        in.material = Trim(t.cell(kColMaterial, r));
        in.trapezoid = in.material.find("梯形明沟") != std::string::npos;
        in.channel = in.trapezoid || in.material.find("矩形明沟") != std::string::npos;
        in.recalc = d.A_是复算;
        in.byInnerDiameter = d.A_按内径计算;
        in.slope_permille = cellNumber(kColSlope, r);
        if (in.channel) {
            // The figures inside a channel's texts, each named with its cell when missing.
            auto partNumber = [&](int col, const std::string& cell, const char* marker, const char* what) {
                if (auto v = text::tryTextToFloat(text::TextBetween(cell, marker, " "))) return *v;
                throw DetailPassError(named(col, r) + "中没有有效的" + what);
            };
            in.roughness = partNumber(kColMaterial, in.material, "n=", "粗糙系数（n=）");
            in.width_m = cellNumber(kColDiameter, r);
            const std::string depthCell = Trim(t.cell(kColInner, r));
            in.depth_m = depthCell.empty() ? 0 : partNumber(kColInner, depthCell, "×", "水深（×后的数值）");
            in.sideSlope = in.trapezoid ? partNumber(kColMaterial, in.material, "m=", "边坡系数（m=）") : 0;
        } else {
            in.designation = Trim(t.cell(kColDiameter, r));
        }

        // The main calculation's intensity and flow for the segment's P, t, F and ψ.
        d.A_重现期 = cellNumber(kColReturnPeriod, r);
        d.A_降雨历时 = cellNumber(kColConcTime, r);
        d.A_汇水面积 = (cellNumber(kColPassedArea, r) + cellNumber(kColArea, r)) * kSquareMetresPerHectare;
        d.A_综合径流系数 = cellNumber(kColAvgRunoff, r);
        d.A_管道数量 = 1;
        d.A_横管坡度 = in.slope_permille;
        if (in.channel) {
            d.A_管道材质 = in.trapezoid ? "梯形明沟" : "矩形明沟";
            d.A_明沟粗糙系数 = in.roughness;
            d.A_明沟宽_m = in.width_m;
            d.A_明沟水深_m = in.depth_m;
            d.A_明沟边坡系数 = in.sideSlope;
        } else {
            d.A_管道材质 = in.material;
        }
        try {
            services.mainCalc(d);
        } catch (const DetailPassError& e) {
            throw DetailPassError(segmentMessage(in.number, e.what()));
        }
        const double q = d.A_暴雨强度_LSha;
        fixed(kColIntensity, r, 2, q);
        fixed(kColUnitFlow, r, 2, cellNumber(kColAvgRunoff, r) * q);
        const double qa = extra[r];
        fixed(kColDesignFlow, r, 2, d.A_总雨水流量_ls + qa);
        in.designFlow_ls = d.A_总雨水流量_ls + qa;
        in.designFlow_m3s = d.A_总雨水流量_m3s + qa / kLitresPerCubicMetre;

        const ConduitResult result = computeConduit(in, services);
        if (!in.channel) d.A_横管状态 = result.carried;
        if (!result.carried) throw DetailPassError(pipeTooSmall(in.number));
        applyConduit(d, in, result);
        if (!in.channel) {
            t.setCell(kColDiameter, r, result.pipe.prefix + FormatGeneral(result.pipe.nominalDiameter_mm));
            t.setCell(kColInner, r, FormatGeneral(result.pipe.calcDiameter_mm));
        } else {
            t.setCell(kColInner, r, FormatGeneral(in.width_m) + "×" + FormatGeneral(result.depth_m));
        }
        fixed(kColFlowTime, r, 3, divide(divide(cellNumber(kColLength, r), result.velocity_ms), kSecondsPerMinute));
        fixed(kColVelocity, r, 2, result.velocity_ms);
        fixed(kColCapacity, r, 3, result.capacity_ls);
        done[r] = 1;
    }
}

// A pass that stopped leaves no velocity or capacity of an earlier pass in the rows it did
// not compute: those belong to other flows, and a row without a velocity is not checked.
void clearUnfinished(SegmentTable& t, const std::vector<char>& done) {
    for (int r = 1; r <= t.dataRowCount(); ++r) {
        if (done[r]) continue;
        t.setCell(kColVelocity, r, "");
        t.setCell(kColCapacity, r, "");
    }
}

}  // namespace

void CalcDetailSegments(SegmentTable& table, TAllData& data, const DetailPassServices& services) {
    if (table.isEmpty()) return;
    // A network that is no forest is refused before anything is written.
    const SegmentGraph graph = buildSegmentGraph(table);
    std::vector<char> done(static_cast<std::size_t>(table.dataRowCount()) + 1, 0);
    try {
        runPass(table, graph, data, services, done);
    } catch (const DetailPassError&) {
        clearUnfinished(table, done);
        throw;
    } catch (const std::exception& e) {
        clearUnfinished(table, done);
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
        const calc::CalcOutcome result = session.recalculate();
        switch (result.status) {
            case calc::CalcStatus::Failed: throw DetailPassError(result.errorMessage);
            case calc::CalcStatus::InputError: throw DetailPassError(result.inputError ? result.inputError->message : "");
            default: break;
        }
        if (!(d.A_暴雨强度_LSha > 0)) throw DetailPassError(std::string(calc::kErrorPrefix) + calc::kNoFormulaText);
    };
    CalcDetailSegments(table, data, services);
}

}  // namespace pluvora::network
