#include "network/GradeLine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "calc/CalcDriver.h"
#include "network/NetworkTree.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::network {

const std::array<NodeLossDefault, 3>& nodeLossDefaults() {
    static const std::array<NodeLossDefault, 3> kDefaults{{
        {NodeKind::Straight, "直通", 0.0},
        {NodeKind::Bend, "转弯", 0.70},
        {NodeKind::Junction, "汇合", 0.40},
    }};
    return kDefaults;
}

std::vector<std::string> GradeLineNode::flags() const {
    std::vector<std::string> out;
    if (pressure) out.emplace_back(kFlagPressure);
    if (overflowRisk) out.emplace_back(kFlagOverflow);
    return out;
}

const GradeLineNode* GradeLineOutcome::node(const std::string& name) const {
    for (const GradeLineNode& n : nodes)
        if (n.node == name) return &n;
    return nullptr;
}

std::vector<const GradeLineNode*> GradeLineOutcome::flagged() const {
    std::vector<const GradeLineNode*> out;
    for (const GradeLineNode& n : nodes)
        if (n.pressure || n.overflowRisk) out.push_back(&n);
    return out;
}

void applyGradeLine(Profile& profile, const GradeLineOutcome& outcome) {
    for (ProfileNode& n : profile.nodes)
        if (const GradeLineNode* g = outcome.node(n.name)) n.waterLevel_m = g->level_m;
    for (ProfileSegment& s : profile.segments) {
        if (s.row < 1 || s.row > static_cast<int>(outcome.segments.size())) continue;
        const GradeLineSegment& g = outcome.segments[static_cast<std::size_t>(s.row - 1)];
        s.upWaterLevel_m = g.upLevel_m;
        s.downWaterLevel_m = g.downLevel_m;
    }
}

std::string levelText(const std::optional<double>& level_m) {
    return level_m ? text::FormatFixed(3, *level_m) : std::string();
}

std::string flagsText(const GradeLineNode& node) {
    std::string t;
    for (const std::string& f : node.flags()) t += (t.empty() ? "" : "、") + f;
    return t;
}

std::string flaggedNodeText(const GradeLineNode& node) {
    return "节点 " + node.node + ": 水位" + levelText(node.level_m) + "m，" + flagsText(node);
}

namespace {

constexpr double kPi = std::numbers::pi;
// A depth this close above normal depth is normal depth (below the 3 decimals shown).
constexpr double kUniformBand_m = 0.0002;
// A standard step is solved when the two sides of its energy equation agree to 0.1 µm.
constexpr double kEnergyTolerance_m = 1e-7;

double number(const std::string& t) { return text::tryTextToFloat(text::Trim(t)).value_or(0); }
std::string quoted(const std::string& s) { return "\"" + text::Excerpt(s) + "\""; }

// A cross-section: a circle of diameter d, or a trapezoid (rectangle: side slope 0) of bottom
// width b whose walls rise on above its depth.
struct Section {
    bool circle = true;
    double d = 0;      // circle
    double b = 0, m = 0;
    double height = 0;  // the crown (circle) or the channel depth

    struct Wet {
        double area, perimeter, top;  // top: the width of the water surface
    };
    Wet wet(double y) const {
        if (circle) {
            if (y >= d) return {kPi * d * d / 4, kPi * d, 0};
            // θ = 2·acos(c), c = 1 − 2y/d; sin θ = 2c·√(1 − c²).
            const double c = std::clamp(1 - 2 * y / d, -1.0, 1.0);
            const double s = std::sqrt(1 - c * c);
            const double theta = 2 * std::acos(c);
            return {d * d / 8 * (theta - 2 * c * s), d * theta / 2, d * s};
        }
        return {(b + m * y) * y, b + 2 * y * std::sqrt(1 + m * m), b + 2 * m * y};
    }
    double area(double y) const { return wet(y).area; }
    // Manning's friction slope of a wetted section (the full section from the crown up).
    static double frictionSlope(const Wet& w, double n, double q) {
        if (w.area <= 0 || w.perimeter <= 0) return 0;
        const double r = w.area / w.perimeter;
        return (n * q) * (n * q) / (w.area * w.area * r * std::cbrt(r));
    }
    double manningFlow(double y, double n, double s) const {
        const Wet w = wet(y);
        if (w.area <= 0) return 0;
        const double r = w.area / w.perimeter;
        return w.area * std::cbrt(r * r) * std::sqrt(s) / n;
    }
};

// The y in [lo, hi] where a rising f reaches target (f(lo) below it, f(hi) at or above it), to
// 1e-7 m: regula falsi with the Illinois halving, bisection where the secant cannot be drawn
// (an end at infinity). Returns the upper end of the last bracket.
template <class F>
double rootOfRising(double lo, double hi, double target, F f) {
    double fLo = f(lo) - target, fHi = f(hi) - target;
    if (fLo >= 0) return lo;
    if (!(fHi >= 0)) return hi;
    int kept = 0;  // which end the last step kept: −1 lower, +1 upper
    for (int i = 0; i < 200 && hi - lo > 1e-7; ++i) {
        double x = std::isfinite(fHi) && std::isfinite(fLo) ? (lo * fHi - hi * fLo) / (fHi - fLo) : (lo + hi) / 2;
        if (!(x > lo && x < hi)) x = (lo + hi) / 2;
        const double fx = f(x) - target;
        if (fx >= 0) {
            hi = x, fHi = fx;
            if (kept == -1) fLo /= 2;
            kept = -1;
        } else {
            lo = x, fLo = fx;
            if (kept == 1) fHi /= 2;
            kept = 1;
        }
        if (fx == 0) break;
    }
    return hi;
}

// An upper bound for a channel's depth search: doubles from the depth until f reaches target.
template <class F>
double channelBound(const Section& s, double target, F f) {
    double hi = std::max(s.height, 0.01);
    for (int i = 0; i < 60 && f(hi) < target; ++i) hi *= 2;
    return hi;
}

double criticalDepth(const Section& s, double q) {
    if (q <= 0) return 0;
    const double target = q * q / kGravity_ms2;
    auto f = [&](double y) {
        if (y <= 0) return 0.0;
        const Section::Wet w = s.wet(y);
        return w.top <= 0 ? INFINITY : w.area * w.area * w.area / w.top;
    };
    if (s.circle) return rootOfRising(0, s.d, target, f);
    return rootOfRising(0, channelBound(s, target, f), target, f);
}

// Normal depth; none on a level or adverse segment. A pipe that cannot carry the flow at
// any free-surface depth runs full: its crown.
std::optional<double> normalDepth(const Section& s, double q, double n, double slope) {
    if (q <= 0) return 0.0;
    if (!(slope > 0)) return std::nullopt;
    auto f = [&](double y) { return s.manningFlow(y, n, slope); };
    if (s.circle) {
        // The free-surface capacity peaks at y ≈ 0.938·d; below that it rises with y.
        const double peak = 0.9382 * s.d;
        if (f(peak) < q) return s.d;
        return rootOfRising(0, peak, q, f);
    }
    return rootOfRising(0, channelBound(s, q, f), q, f);
}

struct SegmentData {
    int row = 0;
    double length = 0, q = 0, n = 0;
    Section section;
    double invUp = 0, invDown = 0;
};

// What a station's depth gives the energy equation: the velocity head and the friction slope
// (and the square of its Froude number, Q²T/(gA³)).
struct StationHead {
    double velocityHead = 0, frictionSlope = 0, froudeSquared = 0;
};
StationHead headOf(const SegmentData& s, const Section::Wet& w) {
    if (!(w.area > 0)) return {};
    const double q2 = s.q * s.q;
    return {q2 / (w.area * w.area) / (2 * kGravity_ms2), Section::frictionSlope(w, s.n, s.q),
            q2 * w.top / (kGravity_ms2 * w.area * w.area * w.area)};
}
StationHead headAt(const SegmentData& s, double y) { return headOf(s, s.section.wet(y)); }

// The standard step over one segment: per segment the heads at the two depths that bound
// the search (the lower limit and the crown), and each station's head carried to the next.
struct Stepper {
    const SegmentData& s;
    double dx;
    double lo;             // the lowest subcritical depth searched
    StationHead atLo, atCrown;

    // lower: the segment's lower limit, the larger of its normal and critical depth (a
    // root below it would be held at it).
    Stepper(const SegmentData& seg, double stepLength, double lower)
        : s(seg), dx(stepLength), lo(std::max(lower, 1e-6)), atLo(headAt(seg, lo)) {
        if (s.section.circle) atCrown = headAt(seg, s.section.d);
    }

    double energy(double z1, double y1, const StationHead& h) const { return z1 + y1 + h.velocityHead - 0.5 * h.frictionSlope * dx; }

    // The depth at the upstream station (bed z1) from the downstream station (bed z2, depth y2
    // with its head h2); where the depth is a root of the energy equation, head gets its head.
    double up(double z1, double z2, double y2, const StationHead& h2, std::optional<StationHead>& head) const {
        const Section& sec = s.section;
        if (sec.circle && y2 >= sec.d) {
            // Full at the downstream station: pressure flow with the full section's slope.
            const double y1 = z2 + y2 + h2.frictionSlope * dx - z1;
            if (y1 >= sec.d) return y1;
            // The level falls below the crown within the step: free surface from a full section.
            const double below = sec.d * (1 - 1e-9);
            return up(z1, z2, below, headAt(s, below), head);
        }
        const double rhs = z2 + y2 + h2.velocityHead + 0.5 * h2.frictionSlope * dx;
        double lo = this->lo;
        if (energy(z1, lo, atLo) >= rhs) return lo;  // no subcritical depth: held at the lower limit by the caller
        double hi = 0;
        if (sec.circle) {
            const double crown = energy(z1, sec.d, atCrown);
            if (crown < rhs) return sec.d + (rhs - crown);  // above the crown: the full section's head
            hi = sec.d;
        } else {
            hi = channelBound(sec, rhs, [&](double y1) { return energy(z1, y1, headAt(s, y1)); });
        }
        // Newton steps on the energy equation from the gradually-varied-flow estimate
        // y₂ − Δx·(S₀ − S_f)/(1 − Fr²) (the answer lies close to it), kept inside the bracket
        // [lo, hi] (bisection where a step would leave it), until its two sides agree.
        const double froude2 = h2.froudeSquared;
        const double s0 = dx > 0 ? (z1 - z2) / dx : 0;
        double guess = y2;
        if (froude2 < 0.9) guess = y2 - dx * (s0 - h2.frictionSlope) / (1 - froude2);
        double y = std::clamp(guess, lo, hi);
        for (int i = 0; i < 100; ++i) {
            const Slope at = energyAndSlope(z1, y);
            const double f = at.energy - rhs;
            if (std::abs(f) <= kEnergyTolerance_m || hi - lo <= 1e-9) {
                head = at.head;
                return y;
            }
            (f > 0 ? hi : lo) = y;
            double next = y - f / at.slope;
            if (!(next > lo && next < hi)) next = (lo + hi) / 2;
            y = next;
        }
        return y;
    }

    // The energy at the upstream station at depth y1 and its derivative in y1:
    //   dE/dy = 1 − Q²T/(gA³) − ½Δx·dS_f/dy,  dS_f/dy = −S_f·(10/3·T/A − 4/3·P′/P),
    // with P′ = dP/dy: 2d/T in a circle, 2√(1 + m²) in a trapezoid.
    struct Slope {
        double energy, slope;
        StationHead head;
    };
    Slope energyAndSlope(double z1, double y1) const {
        const Section& sec = s.section;
        const Section::Wet w = sec.wet(y1);
        const StationHead h = headOf(s, w);
        const double dP = sec.circle ? (w.top > 0 ? 2 * sec.d / w.top : INFINITY) : 2 * std::sqrt(1 + sec.m * sec.m);
        const double dSf = -h.frictionSlope * (10.0 / 3 * w.top / w.area - 4.0 / 3 * dP / w.perimeter);
        return {z1 + y1 + h.velocityHead - 0.5 * h.frictionSlope * dx, 1 - h.froudeSquared - 0.5 * dx * dSf, h};
    }
};

struct Traced {
    double upDepth = 0, downDepth = 0;
    bool full = false;
};

// The water surface over a segment from the depth its downstream node offers (none: free).
Traced traceSegment(const SegmentData& s, std::optional<double> downDepth, int steps) {
    const Section& sec = s.section;
    const double slope = s.length > 0 ? (s.invUp - s.invDown) / s.length : 0;
    const std::optional<double> yn = normalDepth(sec, s.q, s.n, slope);
    // Critical depth matters only where it may lie above normal depth: no normal depth, or a
    // normal flow that is not subcritical.
    const bool mild = yn && *yn > 0 && headAt(s, *yn).froudeSquared < 1;
    const double lower = mild ? *yn : std::max(yn.value_or(0), criticalDepth(sec, s.q));
    Traced t;
    double y = std::max(downDepth.value_or(lower), lower);
    t.downDepth = y;
    t.full = sec.circle && y > sec.d;
    if (s.q <= 0) {
        // No flow: a level surface, or a dry invert.
        t.upDepth = std::max(0.0, s.invDown + y - s.invUp);
        return t;
    }
    const double dx = s.length / steps;
    const Stepper step(s, dx, lower);
    StationHead h = headAt(s, y);
    for (int i = 0; i < steps; ++i) {
        // At normal depth the flow is uniform: it stays there upstream. A backwater curve
        // within kUniformBand_m of normal depth is taken as normal depth.
        if (mild && y - lower < kUniformBand_m && !(sec.circle && y >= sec.d)) {
            y = lower;
            break;
        }
        const double z2 = s.invDown + slope * dx * i;
        const double z1 = s.invDown + slope * dx * (i + 1);
        std::optional<StationHead> upHead;
        const double root = step.up(z1, z2, y, h, upHead);
        y = std::max(root, lower);
        h = upHead && y == root ? *upHead : headAt(s, y);
        if (sec.circle && y > sec.d) t.full = true;
    }
    t.upDepth = y;
    return t;
}

// A number text of the request: empty → none; otherwise the value, or the balloon for no
// number or one of a larger magnitude than limit.
struct ReadNumber {
    std::optional<double> value;
    bool bad = false;
};
ReadNumber readNumber(const std::string& raw, double limit) {
    const std::string t = text::Trim(raw);
    if (t.empty()) return {};
    auto v = text::tryTextToFloat(t);
    if (!v || !std::isfinite(*v) || std::abs(*v) > limit) return {std::nullopt, true};
    return {v, false};
}

// The largest magnitudes taken: a water level or freeboard of 10 km (beyond any ground on
// earth) and a loss coefficient of 1000 are typing errors, not data.
constexpr double kLevelLimit_m = 10000;
constexpr double kLossLimit = 1000;

// A length in whole millimetres (3 decimals, half away from zero), as a double: no overflow
// for any finite value.
double mm(double v) { return std::round(v * 1000); }

std::string balloon(const std::string& name) { return std::string(calc::kErrorPrefix) + name + calc::kInputErrorSuffix; }

}  // namespace

GradeLineOutcome computeGradeLine(const SegmentTable& table, const GradeLineRequest& request) {
    GradeLineOutcome out;
    auto fail = [&](GradeLineField field, const std::string& node, const std::string& name) {
        out = GradeLineOutcome{};
        out.inputError = GradeLineInputError{field, node, balloon(name)};
        return out;
    };
    // The request's numbers first: nothing is computed from a bad one.
    const ReadNumber allLevels = readNumber(request.outfallLevelText, kLevelLimit_m);
    if (allLevels.bad) return fail(GradeLineField::OutfallLevel, "", "出水口水位");
    std::map<std::string, std::optional<double>> outletLevels;
    for (const auto& [node, t] : request.outletLevelTexts) {
        const ReadNumber r = readNumber(t, kLevelLimit_m);
        if (r.bad) return fail(GradeLineField::OutfallLevel, node, "出水口" + quoted(node) + "的水位");
        outletLevels[text::Trim(node)] = r.value;
    }
    const ReadNumber allK = readNumber(request.nodeLossText, kLossLimit);
    if (allK.bad || (allK.value && *allK.value < 0)) return fail(GradeLineField::NodeLoss, "", "局部损失系数");
    std::map<std::string, double> nodeK;
    for (const auto& [node, t] : request.nodeLossTexts) {
        const ReadNumber r = readNumber(t, kLossLimit);
        if (r.bad || (r.value && *r.value < 0))
            return fail(GradeLineField::NodeLoss, node, "节点" + quoted(node) + "的局部损失系数");
        if (r.value) nodeK[text::Trim(node)] = *r.value;
    }
    const ReadNumber freeboard = readNumber(request.freeboardText, kLevelLimit_m);
    if (freeboard.bad || (freeboard.value && *freeboard.value < 0)) return fail(GradeLineField::Freeboard, "", "安全超高");
    out.freeboard_m = freeboard.value.value_or(0);

    const int rows = table.dataRowCount();
    out.segments.resize(static_cast<std::size_t>(rows));
    for (int r = 1; r <= rows; ++r) out.segments[static_cast<std::size_t>(r - 1)].row = r;
    if (table.isEmpty()) return out;
    const SegmentGraph g = buildSegmentGraph(table);

    // The nodes, in order of first mention, and each row's two node indices.
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(static_cast<std::size_t>(rows) + 1);
    out.nodes.reserve(static_cast<std::size_t>(rows) + 1);
    auto nodeAt = [&](const std::string& name) {
        auto [it, fresh] = index.emplace(name, out.nodes.size());
        if (fresh) {
            GradeLineNode n;
            n.node = name;
            n.ground_m = table.groundElevation(name);
            out.nodes.push_back(std::move(n));
        }
        return it->second;
    };
    std::vector<std::size_t> upOf(static_cast<std::size_t>(rows) + 1), downOf(static_cast<std::size_t>(rows) + 1);
    for (int r = 1; r <= rows; ++r) {
        const SegmentNodes ends = table.segmentNodes(r);
        upOf[r] = nodeAt(ends.upstream);
        downOf[r] = nodeAt(ends.downstream);
    }
    // Kinds and coefficients.
    std::vector<int> inflows(out.nodes.size(), 0);
    for (int r = 1; r <= rows; ++r) ++inflows[downOf[r]];
    for (std::size_t i = 0; i < out.nodes.size(); ++i) {
        GradeLineNode& n = out.nodes[i];
        n.kind = inflows[i] >= 2 ? NodeKind::Junction : NodeKind::Straight;
        if (auto it = request.nodeKinds.find(n.node); it != request.nodeKinds.end()) n.kind = it->second;
        n.lossK = nodeLossDefaults()[static_cast<std::size_t>(n.kind)].k;
        if (allK.value) n.lossK = *allK.value;
        if (auto it = nodeK.find(n.node); it != nodeK.end()) n.lossK = it->second;
    }

    // The lowest pipe crown at each node, for the pressure flag.
    std::vector<double> lowestCrown(out.nodes.size(), INFINITY);
    auto crownAt = [&](std::size_t node, double crown) { lowestCrown[node] = std::min(lowestCrown[node], crown); };
    // Manning's n by material text, asked once per material.
    std::unordered_map<std::string, std::optional<double>> roughness;
    auto pipeN = [&](const std::string& material) {
        auto [it, fresh] = roughness.emplace(material, std::nullopt);
        if (fresh && request.pipeRoughness) it->second = request.pipeRoughness(material);
        return it->second.value_or(0);
    };

    // From the outlets upstream: reverse of the order (downstream before upstream).
    for (auto it = g.order.rbegin(); it != g.order.rend(); ++it) {
        const int r = *it;
        auto segName = [&] { return "管段" + quoted(text::Trim(table.cell(kColNumber, r))); };
        GradeLineNode& downNode = out.nodes[downOf[r]];
        const bool outlet = g.next[r] == 0;
        if (!outlet && !downNode.level_m) continue;  // said where the line stopped

        SegmentData s;
        s.row = r;
        s.length = number(table.cell(kColLength, r));
        s.q = number(table.cell(kColDesignFlow, r)) / 1000;
        const auto invUp = text::tryTextToFloat(text::Trim(table.cell(kColUpInvert, r)));
        const auto invDown = text::tryTextToFloat(text::Trim(table.cell(kColDownInvert, r)));
        if (!invUp || !invDown) {
            out.notes.push_back(segName() + "没有管内底标高，其上游无法推算水力坡度线");
            continue;
        }
        s.invUp = *invUp;
        s.invDown = *invDown;
        const std::string material = text::Trim(table.cell(kColMaterial, r));
        if (isChannelText(material)) {
            s.section.circle = false;
            s.section.b = number(table.cell(kColDiameter, r));
            s.n = number(text::TextBetween(material, "n=", " "));
            s.section.m = material.find("梯形明沟") != std::string::npos ? number(text::TextBetween(material, "m=", " ")) : 0;
            const std::string& cell = table.cell(kColInner, r);
            const std::size_t x = cell.find("×");
            s.section.height = x == std::string::npos ? 0 : number(cell.substr(x + std::string("×").size()));
        } else {
            s.section.d = number(table.cell(kColInner, r)) / 1000;
            s.section.height = s.section.d;
            s.n = pipeN(material);
        }
        if (!(s.n > 0) || !(s.length > 0) || (s.section.circle ? !(s.section.d > 0) : !(s.section.b > 0))) {
            out.notes.push_back(segName() + "缺少管径、断面或粗糙系数，其上游无法推算水力坡度线");
            continue;
        }
        if (s.section.circle) {
            crownAt(upOf[r], s.invUp + s.section.d);
            crownAt(downOf[r], s.invDown + s.section.d);
        }

        std::optional<double> downDepth;
        if (outlet) {
            auto given = outletLevels.find(downNode.node);
            const std::optional<double> level =
                given != outletLevels.end() && given->second ? given->second : allLevels.value;
            if (level) {
                if (mm(*level) <= mm(s.invDown))
                    out.notes.push_back("出水口" + quoted(downNode.node) + "的水位" + text::FormatFixed(3, *level) +
                                        "m不高于管内底标高" + text::FormatFixed(3, s.invDown) + "m，按自由出流计算");
                else
                    downDepth = *level - s.invDown;
            }
        } else {
            downDepth = *downNode.level_m - s.invDown;
        }
        const Traced t = traceSegment(s, downDepth, std::max(1, request.standardSteps));
        GradeLineSegment& seg = out.segments[static_cast<std::size_t>(r - 1)];
        seg.downLevel_m = s.invDown + t.downDepth;
        seg.upLevel_m = s.invUp + t.upDepth;
        seg.full = t.full;
        if (outlet) downNode.level_m = seg.downLevel_m;

        GradeLineNode& upNode = out.nodes[upOf[r]];
        const double wetArea = s.section.area(s.section.circle ? std::min(t.upDepth, s.section.d) : t.upDepth);
        const double v = wetArea > 0 ? s.q / wetArea : 0;
        upNode.level_m = *seg.upLevel_m + upNode.lossK * v * v / (2 * kGravity_ms2);
    }

    // Flags and depths below ground, in whole millimetres (3 decimals).
    for (std::size_t i = 0; i < out.nodes.size(); ++i) {
        GradeLineNode& n = out.nodes[i];
        if (!n.level_m) continue;
        const double level = mm(*n.level_m);
        if (std::isfinite(lowestCrown[i])) n.pressure = level > mm(lowestCrown[i]);
        if (n.ground_m) {
            const double below = mm(*n.ground_m) - level;
            n.belowGround_m = below / 1000;
            n.overflowRisk = below < mm(out.freeboard_m);
        }
    }
    return out;
}

}  // namespace pluvora::network
