#include "calc/UnitCommon.h"

#include <cmath>
#include <numbers>

#include "calc/HydraulicConstants.h"
#include "calc/Units.h"

namespace pluvora::calc {

using namespace hydraulics;

namespace {

bool allFinite(const FlowSection& s) {
    return std::isfinite(s.area_m2) && std::isfinite(s.perimeter_m) && std::isfinite(s.radius_m) &&
           std::isfinite(s.velocity_ms) && std::isfinite(s.flow_m3s);
}

// v = R^(2/3) · S^(1/2) / n and Q = A · v, completing a section whose A, P are set.
// A failed power or division shows as a value that is not finite.
bool completeManning(FlowSection& s, double gradient, double roughness) {
    s.radius_m = s.area_m2 / s.perimeter_m;
    s.velocity_ms = std::pow(s.radius_m, 2.0 / 3.0) * std::pow(gradient, 0.5) / roughness;
    s.flow_m3s = s.area_m2 * s.velocity_ms;
    return allFinite(s);
}

}  // namespace

bool PipeFlowCapacity(double diameter_mm, double fill, double slope_permille, double roughness, FlowSection& out) {
    const double d = diameter_mm / kMillimetresPerMetre;
    FlowSection s;
    if (fill == kFillFull) {
        s.area_m2 = std::numbers::pi * (d / 2) * (d / 2);
        s.perimeter_m = std::numbers::pi * d;
    } else {
        const double g = 1 - 2 * fill;
        const double alpha = std::acos(g);  // half the central angle of the wetted arc
        const double sine = std::sqrt(1 - g * g);
        s.area_m2 = d * d * (2 * alpha - 2 * sine * g) / 8;
        s.perimeter_m = d * alpha;
    }
    if (!completeManning(s, slope_permille / kPermillePerRatio, roughness)) return false;
    out = s;
    return true;
}

bool ChannelFlowCapacity(double sideSlope, double gradient, double roughness, double depth_m, double width_m,
                         FlowSection& out) {
    const double h = depth_m;
    const double m = sideSlope;
    FlowSection s;
    s.area_m2 = (m * h + width_m) * h;
    s.perimeter_m = width_m + 2 * std::sqrt(h * h * (m * m + 1));
    if (!completeManning(s, gradient, roughness)) return false;
    out = s;
    return true;
}

namespace {

double requiredFlow_m3s(double requiredFlow_ls) {
    double ls = requiredFlow_ls, m3s = 0, m3h = 0;
    ConvertFlowUnits(ls, m3s, m3h);
    return m3s;
}

}  // namespace

namespace detail {

bool FindChannelDepthByScan(double sideSlope, double gradient, double roughness, double width_m,
                            double requiredFlow_ls, ChannelDepth& out) {
    const double required = requiredFlow_m3s(requiredFlow_ls);
    double h = 0, capacity = 0, velocity = 0;
    std::int64_t steps = 0;
    while (capacity < required && steps < kMaxChannelDepthSteps) {
        h += kChannelDepthStep_m;
        FlowSection s;
        if (ChannelFlowCapacity(sideSlope, gradient, roughness, h, width_m, s)) {
            capacity = s.flow_m3s;
            velocity = s.velocity_ms;
        }
        ++steps;
    }
    if (steps < kMaxChannelDepthSteps) {
        out = ChannelDepth{h, velocity, capacity * kLitresPerCubicMetre, steps};
        return true;
    }
    out = ChannelDepth{};
    return false;
}

}  // namespace detail

bool FindChannelDepth(double sideSlope, double gradient, double roughness, double width_m, double requiredFlow_ls,
                      ChannelDepth& out) {
    // With a bottom width and side slope of 0 or more, area and hydraulic radius grow with
    // the depth, so "step k carries the flow" is false up to one step and true after it.
    if (!(sideSlope >= 0 && width_m >= 0))
        return detail::FindChannelDepthByScan(sideSlope, gradient, roughness, width_m, requiredFlow_ls, out);

    const double required = requiredFlow_m3s(requiredFlow_ls);
    if (!(0 < required)) {  // met before the first step
        out = ChannelDepth{};
        return true;
    }
    FlowSection section;
    auto carries = [&](std::int64_t step) {
        FlowSection s;
        if (!ChannelFlowCapacity(sideSlope, gradient, roughness, static_cast<double>(step) / kMillimetresPerMetre, width_m, s))
            return false;
        if (!(s.flow_m3s >= required)) return false;
        section = s;
        return true;
    };
    // The scan succeeds only when the flow is reached in fewer than the maximum steps.
    std::int64_t lo = 1, hi = kMaxChannelDepthSteps - 1;
    if (!carries(hi)) {
        out = ChannelDepth{};
        return false;
    }
    FlowSection found = section;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (carries(mid)) {
            hi = mid;
            found = section;
        } else {
            lo = mid + 1;
        }
    }
    out = ChannelDepth{static_cast<double>(lo) / kMillimetresPerMetre, found.velocity_ms, found.flow_m3s * kLitresPerCubicMetre, lo};
    return true;
}

// ---- pipe searches ----------------------------------------------------------------------

namespace {

// Sets the diameter and prefix outputs for list entry i; false when the entry has no
// inner diameter (the record is then unusable from this entry on).
bool selectEntry(const MaterialRecord& material, std::size_t i, bool byInner, PipeSearchResult& out) {
    if (i >= material.innerDiameters.size()) return false;
    out.nominalDiameter_mm = material.nominalDiameters[i];
    out.calcDiameter_mm = byInner ? material.innerDiameters[i] : material.nominalDiameters[i];
    out.prefix = material.prefix;
    return true;
}

// Index of the first entry whose nominal diameter equals the given one, or -1.
long findNominal(const MaterialRecord& material, double nominal_mm) {
    for (std::size_t i = 0; i < material.nominalDiameters.size(); ++i)
        if (material.nominalDiameters[i] == nominal_mm) return static_cast<long>(i);
    return -1;
}

template <typename Search>
bool withRecord(const MaterialReader& read, Search search) {
    MaterialRecord record;
    try {
        record = read();
    } catch (...) {
        return false;
    }
    return search(record);
}

}  // namespace

bool FindPipeDiameter(const MaterialRecord& material, bool byInnerDiameter, double requiredFlow_m3s, double fill,
                      double slope_permille, PipeSearchResult& out) {
    for (std::size_t i = 0; i < material.nominalDiameters.size(); ++i) {
        if (!selectEntry(material, i, byInnerDiameter, out)) return false;
        FlowSection s;
        if (PipeFlowCapacity(out.calcDiameter_mm, fill, slope_permille, material.roughness, s)) {
            out.flow_m3s = s.flow_m3s;
            out.velocity_ms = s.velocity_ms;
            if (s.flow_m3s >= requiredFlow_m3s) return true;
        }
    }
    return false;
}

bool FindPipeSlope(const MaterialRecord& material, bool byInnerDiameter, double nominalDiameter_mm,
                   double requiredFlow_m3s, double fill, PipeSearchResult& out) {
    const long i = findNominal(material, nominalDiameter_mm);
    if (i < 0 || !selectEntry(material, static_cast<std::size_t>(i), byInnerDiameter, out)) return false;
    const bool plastic = material.pipeType == kPlasticPipeType;
    const double velocityLimit = plastic ? kVelocityLimitPlastic_ms : kVelocityLimitOther_ms;
    double slope = kSlopeSearchStart_permille;
    for (int trial = 0; trial < kSlopeSearchTrials; ++trial, slope += kSlopeSearchStep_permille) {
        FlowSection s;
        if (!PipeFlowCapacity(out.calcDiameter_mm, fill, slope, material.roughness, s)) return false;
        out.slope_permille = slope;
        out.flow_m3s = s.flow_m3s;
        out.velocity_ms = s.velocity_ms;
        if (s.velocity_ms > velocityLimit) return false;
        if (s.flow_m3s >= requiredFlow_m3s) return true;
    }
    return false;
}

bool PipeCapacityAtDiameter(const MaterialRecord& material, bool byInnerDiameter, double nominalDiameter_mm,
                            double fill, double slope_permille, PipeSearchResult& out) {
    const long i = findNominal(material, nominalDiameter_mm);
    if (i < 0 || !selectEntry(material, static_cast<std::size_t>(i), byInnerDiameter, out)) return false;
    FlowSection s;
    if (!PipeFlowCapacity(out.calcDiameter_mm, fill, slope_permille, material.roughness, s)) return false;
    out.flow_m3s = s.flow_m3s;
    out.velocity_ms = s.velocity_ms;
    return true;
}

bool FindPipeDiameter(const MaterialReader& read, bool byInnerDiameter, double requiredFlow_m3s, double fill,
                      double slope_permille, PipeSearchResult& out) {
    return withRecord(read, [&](const MaterialRecord& r) {
        return FindPipeDiameter(r, byInnerDiameter, requiredFlow_m3s, fill, slope_permille, out);
    });
}

bool FindPipeSlope(const MaterialReader& read, bool byInnerDiameter, double nominalDiameter_mm,
                   double requiredFlow_m3s, double fill, PipeSearchResult& out) {
    return withRecord(read, [&](const MaterialRecord& r) {
        return FindPipeSlope(r, byInnerDiameter, nominalDiameter_mm, requiredFlow_m3s, fill, out);
    });
}

bool PipeCapacityAtDiameter(const MaterialReader& read, bool byInnerDiameter, double nominalDiameter_mm,
                            double fill, double slope_permille, PipeSearchResult& out) {
    return withRecord(read, [&](const MaterialRecord& r) {
        return PipeCapacityAtDiameter(r, byInnerDiameter, nominalDiameter_mm, fill, slope_permille, out);
    });
}

}  // namespace pluvora::calc
