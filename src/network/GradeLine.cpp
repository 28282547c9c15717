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

namespace {

constexpr double kPi = std::numbers::pi;
// A depth this close above normal depth is normal depth (below the 3 decimals shown).
constexpr double kUniformBand_m = 0.0002;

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
        double area, perimeter;
    };
    Wet wet(double y) const {
        if (circle) {
            if (y >= d) return {kPi * d * d / 4, kPi * d};
            const double theta = 2 * std::acos(std::clamp(1 - 2 * y / d, -1.0, 1.0));
            return {d * d / 8 * (theta - std::sin(theta)), d * theta / 2};
        }
        return {(b + m * y) * y, b + 2 * y * std::sqrt(1 + m * m)};
    }
    // The width of the water surface.
    double top(double y) const {
        if (circle) return y >= d ? 0 : 2 * std::sqrt(std::max(0.0, y * (d - y)));
        return b + 2 * m * y;
    }
    double area(double y) const { return wet(y).area; }
    // Manning's friction slope at depth y (the full section from the crown up).
    double frictionSlope(double y, double n, double q) const {
        const Wet w = wet(y);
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

// Smallest y in (lo, hi] with f(y) >= target, f rising: bisection to 1e-7 m.
template <class F>
double bisect(double lo, double hi, double target, F f) {
    for (int i = 0; i < 200 && hi - lo > 1e-9; ++i) {
        const double mid = (lo + hi) / 2;
        (f(mid) >= target ? hi : lo) = mid;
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
        const double top = s.top(y);
        const double a = s.area(y);
        return top <= 0 ? INFINITY : a * a * a / top;
    };
    if (s.circle) return bisect(0, s.d, target, f);
    return bisect(0, channelBound(s, target, f), target, f);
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
        return bisect(0, peak, q, f);
    }
    return bisect(0, channelBound(s, q, f), q, f);
}

struct SegmentData {
    int row = 0;
    std::string up, down;
    double length = 0, q = 0, n = 0;
    Section section;
    double invUp = 0, invDown = 0;
};

// One standard step: the depth at the upstream station (bed z1) from the downstream station
// (bed z2, depth y2) over dx.
double stepUp(const SegmentData& s, double z1, double z2, double y2, double dx, double yc) {
    const Section& sec = s.section;
    const double q = s.q;
    auto velocityHead = [&](double y) {
        const double a = sec.area(y);
        return a > 0 ? q * q / (a * a) / (2 * kGravity_ms2) : 0;
    };
    const double sf2 = sec.frictionSlope(y2, s.n, q);
    if (sec.circle && y2 >= sec.d) {
        // Full at the downstream station: pressure flow with the full section's slope.
        const double y1 = z2 + y2 + sf2 * dx - z1;
        if (y1 >= sec.d) return y1;
        // The level falls below the crown within the step: free surface from a full section.
        return stepUp(s, z1, z2, sec.d * (1 - 1e-9), dx, yc);
    }
    const double rhs = z2 + y2 + velocityHead(y2) + 0.5 * sf2 * dx;
    auto energy = [&](double y1) { return z1 + y1 + velocityHead(y1) - 0.5 * sec.frictionSlope(y1, s.n, q) * dx; };
    double lo = std::max(yc, 1e-6);
    if (energy(lo) >= rhs) return lo;  // no subcritical depth: held at the lower limit by the caller
    double hi = 0;
    if (sec.circle) {
        const double atCrown = energy(sec.d);
        if (atCrown < rhs) return sec.d + (rhs - atCrown);  // above the crown: the full section's head
        hi = sec.d;
    } else {
        hi = channelBound(sec, rhs, energy);
    }
    // Secant steps from the gradually-varied-flow estimate y₂ − Δx·(S₀ − S_f)/(1 − Fr²) (the
    // answer lies close to it), kept inside the bracket [lo, hi]; bisection where they do
    // not settle within 1 µm.
    const double a2 = sec.area(y2), t2 = sec.top(y2);
    const double froude2 = a2 > 0 ? q * q * t2 / (kGravity_ms2 * a2 * a2 * a2) : 0;
    const double s0 = dx > 0 ? (z1 - z2) / dx : 0;
    double guess = y2;
    if (froude2 < 0.9) guess = y2 - dx * (s0 - sf2) / (1 - froude2);
    double y = std::clamp(guess, lo, hi);
    double f = energy(y) - rhs;
    double yPrev = std::clamp(y + 1e-4, lo, hi), fPrev = energy(yPrev) - rhs;
    for (int i = 0; i < 12; ++i) {
        (f >= 0 ? hi : lo) = y;
        double next = fPrev != f ? y - f * (y - yPrev) / (f - fPrev) : (lo + hi) / 2;
        if (!(next > lo && next < hi)) next = (lo + hi) / 2;
        if (std::abs(next - y) < 1e-6) return next;
        yPrev = y, fPrev = f;
        y = next;
        f = energy(y) - rhs;
    }
    return bisect(lo, hi, rhs, energy);
}

struct Traced {
    double upDepth = 0, downDepth = 0;
    bool full = false;
};

// The water surface over a segment from the depth its downstream node offers (none: free).
Traced traceSegment(const SegmentData& s, std::optional<double> downDepth) {
    const Section& sec = s.section;
    const double slope = s.length > 0 ? (s.invUp - s.invDown) / s.length : 0;
    const double yc = criticalDepth(sec, s.q);
    const std::optional<double> yn = normalDepth(sec, s.q, s.n, slope);
    const double lower = std::max(yn.value_or(0), yc);
    Traced t;
    double y = std::max(downDepth.value_or(lower), lower);
    t.downDepth = y;
    t.full = sec.circle && y > sec.d;
    if (s.q <= 0) {
        // No flow: a level surface, or a dry invert.
        t.upDepth = std::max(0.0, s.invDown + y - s.invUp);
        return t;
    }
    const double dx = s.length / kStandardSteps;
    for (int i = 0; i < kStandardSteps; ++i) {
        // At normal depth the flow is uniform: it stays there upstream. A backwater curve
        // within kUniformBand_m of normal depth is taken as normal depth.
        if (yn && *yn >= yc && y - lower < kUniformBand_m && !(sec.circle && y >= sec.d)) {
            y = lower;
            break;
        }
        const double z2 = s.invDown + slope * dx * i;
        const double z1 = s.invDown + slope * dx * (i + 1);
        y = std::max(stepUp(s, z1, z2, y, dx, yc), lower);
        if (sec.circle && y > sec.d) t.full = true;
    }
    t.upDepth = y;
    return t;
}

// A number text of the request: empty → none; otherwise the value or the balloon.
struct ReadNumber {
    std::optional<double> value;
    bool bad = false;
};
ReadNumber readNumber(const std::string& raw) {
    const std::string t = text::Trim(raw);
    if (t.empty()) return {};
    auto v = text::tryTextToFloat(t);
    if (!v || !std::isfinite(*v)) return {std::nullopt, true};
    return {v, false};
}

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
    const ReadNumber allLevels = readNumber(request.outfallLevelText);
    if (allLevels.bad) return fail(GradeLineField::OutfallLevel, "", "出水口水位");
    std::map<std::string, std::optional<double>> outletLevels;
    for (const auto& [node, t] : request.outletLevelTexts) {
        const ReadNumber r = readNumber(t);
        if (r.bad) return fail(GradeLineField::OutfallLevel, node, "出水口" + quoted(node) + "的水位");
        outletLevels[text::Trim(node)] = r.value;
    }
    const ReadNumber allK = readNumber(request.nodeLossText);
    if (allK.bad || (allK.value && *allK.value < 0)) return fail(GradeLineField::NodeLoss, "", "局部损失系数");
    std::map<std::string, double> nodeK;
    for (const auto& [node, t] : request.nodeLossTexts) {
        const ReadNumber r = readNumber(t);
        if (r.bad || (r.value && *r.value < 0))
            return fail(GradeLineField::NodeLoss, node, "节点" + quoted(node) + "的局部损失系数");
        if (r.value) nodeK[text::Trim(node)] = *r.value;
    }
    const ReadNumber freeboard = readNumber(request.freeboardText);
    if (freeboard.bad || (freeboard.value && *freeboard.value < 0)) return fail(GradeLineField::Freeboard, "", "安全超高");
    out.freeboard_m = freeboard.value.value_or(0);

    const int rows = table.dataRowCount();
    out.segments.resize(static_cast<std::size_t>(rows));
    for (int r = 1; r <= rows; ++r) out.segments[static_cast<std::size_t>(r - 1)].row = r;
    if (table.isEmpty()) return out;
    const SegmentGraph g = buildSegmentGraph(table);

    // The nodes, in order of first mention.
    std::unordered_map<std::string, std::size_t> index;
    auto nodeAt = [&](const std::string& name) -> GradeLineNode& {
        auto [it, fresh] = index.emplace(name, out.nodes.size());
        if (fresh) {
            GradeLineNode n;
            n.node = name;
            n.ground_m = table.groundElevation(name);
            out.nodes.push_back(std::move(n));
        }
        return out.nodes[it->second];
    };
    std::vector<SegmentNodes> ends(static_cast<std::size_t>(rows) + 1);
    for (int r = 1; r <= rows; ++r) {
        ends[r] = table.segmentNodes(r);
        nodeAt(ends[r].upstream);
        nodeAt(ends[r].downstream);
    }
    // Kinds and coefficients.
    std::unordered_map<std::string, int> inflows;
    for (int r = 1; r <= rows; ++r) ++inflows[ends[r].downstream];
    for (GradeLineNode& n : out.nodes) {
        n.kind = inflows[n.node] >= 2 ? NodeKind::Junction : NodeKind::Straight;
        if (auto it = request.nodeKinds.find(n.node); it != request.nodeKinds.end()) n.kind = it->second;
        n.lossK = nodeLossDefaults()[static_cast<std::size_t>(n.kind)].k;
        if (allK.value) n.lossK = *allK.value;
        if (auto it = nodeK.find(n.node); it != nodeK.end()) n.lossK = it->second;
    }

    // The lowest pipe crown at each node, for the pressure flag.
    std::unordered_map<std::string, double> lowestCrown;
    auto crownAt = [&](const std::string& node, double crown) {
        auto [it, fresh] = lowestCrown.emplace(node, crown);
        if (!fresh) it->second = std::min(it->second, crown);
    };

    // From the outlets upstream: reverse of the order (downstream before upstream).
    for (auto it = g.order.rbegin(); it != g.order.rend(); ++it) {
        const int r = *it;
        const std::string segName = "管段" + quoted(text::Trim(table.cell(kColNumber, r)));
        GradeLineNode& downNode = out.nodes[index[ends[r].downstream]];
        const bool outlet = g.next[r] == 0;
        if (!outlet && !downNode.level_m) continue;  // said where the line stopped

        SegmentData s;
        s.row = r;
        s.length = number(table.cell(kColLength, r));
        s.q = number(table.cell(kColDesignFlow, r)) / 1000;
        const auto invUp = text::tryTextToFloat(text::Trim(table.cell(kColUpInvert, r)));
        const auto invDown = text::tryTextToFloat(text::Trim(table.cell(kColDownInvert, r)));
        if (!invUp || !invDown) {
            out.notes.push_back(segName + "没有管内底标高，其上游无法推算水力坡度线");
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
            const std::optional<double> n = request.pipeRoughness ? request.pipeRoughness(material) : std::nullopt;
            s.n = n.value_or(0);
        }
        if (!(s.n > 0) || !(s.length > 0) || (s.section.circle ? !(s.section.d > 0) : !(s.section.b > 0))) {
            out.notes.push_back(segName + "缺少管径、断面或粗糙系数，其上游无法推算水力坡度线");
            continue;
        }
        if (s.section.circle) {
            crownAt(ends[r].upstream, s.invUp + s.section.d);
            crownAt(ends[r].downstream, s.invDown + s.section.d);
        }

        std::optional<double> downDepth;
        if (outlet) {
            auto given = outletLevels.find(ends[r].downstream);
            const std::optional<double> level =
                given != outletLevels.end() && given->second ? given->second : allLevels.value;
            if (level) {
                if (std::llround(*level * 1000) <= std::llround(s.invDown * 1000))
                    out.notes.push_back("出水口" + quoted(ends[r].downstream) + "的水位" + text::FormatFixed(3, *level) +
                                        "m不高于管内底标高" + text::FormatFixed(3, s.invDown) + "m，按自由出流计算");
                else
                    downDepth = *level - s.invDown;
            }
        } else {
            downDepth = *downNode.level_m - s.invDown;
        }
        const Traced t = traceSegment(s, downDepth);
        GradeLineSegment& seg = out.segments[static_cast<std::size_t>(r - 1)];
        seg.downLevel_m = s.invDown + t.downDepth;
        seg.upLevel_m = s.invUp + t.upDepth;
        seg.full = t.full;
        if (outlet) downNode.level_m = seg.downLevel_m;

        GradeLineNode& upNode = out.nodes[index[ends[r].upstream]];
        const double wetArea = s.section.area(s.section.circle ? std::min(t.upDepth, s.section.d) : t.upDepth);
        const double v = wetArea > 0 ? s.q / wetArea : 0;
        upNode.level_m = *seg.upLevel_m + upNode.lossK * v * v / (2 * kGravity_ms2);
    }

    // Flags and depths below ground, in whole millimetres (3 decimals).
    auto mm = [](double v) { return std::llround(v * 1000); };
    for (GradeLineNode& n : out.nodes) {
        if (!n.level_m) continue;
        const long long level = mm(*n.level_m);
        if (auto c = lowestCrown.find(n.node); c != lowestCrown.end()) n.pressure = level > mm(c->second);
        if (n.ground_m) {
            const long long below = mm(*n.ground_m) - level;
            n.belowGround_m = static_cast<double>(below) / 1000;
            n.overflowRisk = below < mm(out.freeboard_m);
        }
    }
    return out;
}

}  // namespace pluvora::network
