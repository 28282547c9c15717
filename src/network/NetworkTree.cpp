#include "network/NetworkTree.h"

#include <algorithm>
#include <queue>
#include <stdexcept>
#include <unordered_map>

#include "text/Number.h"
#include "text/ExcerptList.h"
#include "text/Text.h"

namespace pluvora::network {
namespace {

std::string segmentName(const SegmentTable& t, int row) { return "管段\"" + text::Excerpt(text::Trim(t.cell(kColNumber, row))) + "\""; }

}  // namespace

SegmentGraph buildSegmentGraph(const SegmentTable& table) {
    const int n = table.dataRowCount();
    SegmentGraph g;
    g.incoming.assign(static_cast<std::size_t>(n) + 1, {});
    g.next.assign(static_cast<std::size_t>(n) + 1, 0);
    std::vector<SegmentNodes> nodes(static_cast<std::size_t>(n) + 1);
    // The segment leaving each node.
    std::unordered_map<std::string, int> leaving;
    for (int r = 1; r <= n; ++r) {
        nodes[r] = table.segmentNodes(r);
        const SegmentNodes& s = nodes[r];
        if (s.upstream.empty() || s.downstream.empty())
            throw NetworkError(NetworkFault::EmptyNode, r, segmentName(table, r) + "的起点或终点为空，请检查！");
        if (s.upstream == s.downstream)
            throw NetworkError(NetworkFault::EqualNodes, r,
                               segmentName(table, r) + "的起点和终点相同（" + text::Excerpt(s.upstream) + "），请检查！");
        auto [it, fresh] = leaving.emplace(s.upstream, r);
        if (!fresh)
            throw NetworkError(NetworkFault::Bifurcation, r,
                               "节点\"" + text::Excerpt(s.upstream) + "\"有两个下游管段：" + segmentName(table, it->second) +
                                   "和" + segmentName(table, r) + "，管网不能分叉，请检查！");
    }
    for (int r = 1; r <= n; ++r) {
        auto it = leaving.find(nodes[r].downstream);
        if (it == leaving.end()) continue;
        g.next[r] = it->second;
        g.incoming[static_cast<std::size_t>(it->second)].push_back(r);
    }
    // Kahn's order, the lowest row first among those ready: a chain keeps its rows' order.
    std::vector<int> waiting(static_cast<std::size_t>(n) + 1);
    std::priority_queue<int, std::vector<int>, std::greater<>> ready;
    for (int r = 1; r <= n; ++r) {
        waiting[r] = static_cast<int>(g.incoming[r].size());
        if (waiting[r] == 0) ready.push(r);
    }
    g.order.reserve(static_cast<std::size_t>(n));
    while (!ready.empty()) {
        const int r = ready.top();
        ready.pop();
        g.order.push_back(r);
        if (const int d = g.next[r]; d && --waiting[d] == 0) ready.push(d);
    }
    if (static_cast<int>(g.order.size()) < n) {
        // Every row left over lies on a cycle or below one; name the first on a cycle.
        for (int r = 1; r <= n; ++r) {
            if (waiting[r] == 0) continue;
            // Walk down from r until a row repeats: that row is on the cycle. A row below a
            // cycle reaches an outlet instead.
            std::vector<char> seen(static_cast<std::size_t>(n) + 1, 0);
            int x = r;
            while (x && !seen[x]) {
                seen[x] = 1;
                x = g.next[x];
            }
            if (!x) continue;
            // The cycle's nodes from x round to x again; a long one quoted by its first nodes
            // and its length.
            std::vector<std::string> first;
            std::size_t length = 0;
            int y = x;
            do {
                if (first.size() < text::kExcerptItems) first.push_back(nodes[y].upstream);
                ++length;
                y = g.next[y];
            } while (y != x);
            if (length < text::kExcerptItems) first.push_back(nodes[x].upstream);
            // ("1→2→3→1"; of ten nodes or more "1→2→…→9→…等100000个节点").
            const std::string path = length < text::kExcerptItems
                                         ? text::ExcerptList(first, "→")
                                         : text::ExcerptList(first, length, "→", text::kExcerptItems - 1) + "节点";
            throw NetworkError(NetworkFault::Cycle, x,
                               segmentName(table, x) + "处于环路中（" + path + "），管网不能成环，请检查！");
        }
    }
    return g;
}

namespace {

double number(const std::string& t) { return text::tryTextToFloat(text::Trim(t)).value_or(0); }

// The conduit of a computed row: height for crowns (inner diameter or channel depth) and
// for cover (the larger of nominal and inner diameter; a channel: its depth), m.
struct Conduit {
    bool channel = false;
    double height_m = 0;
    double coverHeight_m = 0;
    std::string label;  // "dn300" or "0.4×0.35"
};

Conduit conduitOf(const SegmentTable& t, int r) {
    Conduit c;
    c.channel = isChannelText(t.cell(kColMaterial, r));
    if (c.channel) {
        const std::string& cell = t.cell(kColInner, r);
        const std::size_t x = cell.find("×");
        c.height_m = x == std::string::npos ? 0 : number(cell.substr(x + std::string("×").size()));
        c.coverHeight_m = c.height_m;
        c.label = text::Trim(cell);
    } else {
        const std::string designation = text::Trim(t.cell(kColDiameter, r));
        const double nominal = number(std::string(designationNumber(designation)));
        const double inner = number(t.cell(kColInner, r));
        c.height_m = inner / 1000;
        c.coverHeight_m = std::max(nominal, inner) / 1000;
        c.label = designation;
    }
    return c;
}

std::string metres(double v) { return text::FormatFixed(3, v) + "m"; }
double rounded3(double v) { return text::textToFloat(text::FormatFixed(3, v)); }

}  // namespace

std::vector<InvertNote> CalcInverts(SegmentTable& table, const InvertSettings& settings) {
    std::vector<InvertNote> notes;
    if (table.isEmpty()) return notes;
    const SegmentGraph g = buildSegmentGraph(table);
    const int n = table.dataRowCount();
    for (int r = 1; r <= n; ++r) {
        table.setCell(kColUpInvert, r, "");
        table.setCell(kColDownInvert, r, "");
    }
    if (table.groundElevations().empty()) return notes;

    std::vector<std::optional<double>> down(static_cast<std::size_t>(n) + 1);
    std::vector<double> crownDown(static_cast<std::size_t>(n) + 1, 0);
    auto note = [&](InvertNoteKind kind, int r, const std::string& node, std::string message) {
        notes.push_back({kind, r, node, std::move(message)});
    };
    for (int r : g.order) {
        const SegmentNodes nodes = table.segmentNodes(r);
        const Conduit c = conduitOf(table, r);
        bool known = true;
        for (int k : g.incoming[r]) known = known && down[k].has_value();
        if (!known) continue;  // said where the inverts stopped
        if (c.height_m <= 0) {
            note(InvertNoteKind::NoConduit, r, nodes.upstream,
                 segmentName(table, r) + "没有管径或沟深，无法推算管内底标高，请先计算");
            continue;
        }
        const std::optional<double> groundUp = table.groundElevation(nodes.upstream);
        const double cover = c.channel ? settings.freeboard_m : settings.minCover_m;
        std::optional<double> up;
        auto lower = [&](double bound) { up = up ? std::min(*up, bound) : bound; };
        if (groundUp) lower(*groundUp - cover - c.coverHeight_m);
        for (int k : g.incoming[r]) {
            lower(crownDown[k] - c.height_m);  // crown not above the incoming crown
            lower(*down[k]);                   // invert not above the incoming invert
        }
        if (!up) {
            note(InvertNoteKind::MissingGround, r, nodes.upstream,
                 "节点\"" + text::Excerpt(nodes.upstream) + "\"没有地面标高，" + segmentName(table, r) +
                     "及其下游无法推算管内底标高");
            continue;
        }
        const double length = number(table.cell(kColLength, r));
        const double slope = number(table.cell(kColSlope, r));
        table.setCell(kColUpInvert, r, text::FormatFixed(3, *up));
        const double upText = number(table.cell(kColUpInvert, r));
        table.setCell(kColDownInvert, r, text::FormatFixed(3, upText - length * slope / 1000));
        down[r] = number(table.cell(kColDownInvert, r));
        crownDown[r] = *down[r] + c.height_m;

        // Depth and cover at both ends.
        const std::pair<const std::string*, double> ends[] = {{&nodes.upstream, upText}, {&nodes.downstream, *down[r]}};
        for (const auto& [node, invert] : ends) {
            const std::optional<double> ground = table.groundElevation(*node);
            if (!ground) continue;
            const double depth = rounded3(*ground - invert);
            if (settings.maxDepth_m && depth > *settings.maxDepth_m)
                note(InvertNoteKind::TooDeep, r, *node,
                     segmentName(table, r) + "在节点\"" + text::Excerpt(*node) + "\"处埋深" + metres(depth) +
                         "，大于最大埋深" + metres(*settings.maxDepth_m));
            const double coverHere = rounded3(*ground - invert - c.coverHeight_m);
            if (!c.channel && coverHere < settings.minCover_m)
                note(InvertNoteKind::ShallowCover, r, *node,
                     segmentName(table, r) + "在节点\"" + text::Excerpt(*node) + "\"处覆土" + metres(coverHere) +
                         "，小于最小覆土" + metres(settings.minCover_m));
            if (c.channel && coverHere < settings.freeboard_m)
                note(InvertNoteKind::LowFreeboard, r, *node,
                     segmentName(table, r) + "在节点\"" + text::Excerpt(*node) + "\"处超高" + metres(coverHere) +
                         "，小于最小超高" + metres(settings.freeboard_m));
        }
    }
    std::stable_sort(notes.begin(), notes.end(), [](const InvertNote& a, const InvertNote& b) { return a.row < b.row; });
    return notes;
}

Profile profileFrom(const SegmentTable& table, const std::string& headNode) {
    const std::string head = text::Trim(headNode);
    auto none = [&] { return std::invalid_argument("没有从节点\"" + text::Excerpt(head) + "\"出发的管段"); };
    if (table.isEmpty()) throw none();
    const SegmentGraph g = buildSegmentGraph(table);
    int r = 0;
    for (int i = 1; i < table.rowCount(); ++i)
        if (table.segmentNodes(i).upstream == head) r = i;
    if (!r) throw none();

    Profile p;
    p.nodes.push_back({head, 0, table.groundElevation(head)});
    double chainage = 0;
    for (; r; r = g.next[r]) {
        const SegmentNodes nodes = table.segmentNodes(r);
        const Conduit c = conduitOf(table, r);
        ProfileSegment s;
        s.row = r;
        s.number = text::Trim(table.cell(kColNumber, r));
        s.length_m = number(table.cell(kColLength, r));
        s.diameterText = c.label;
        s.height_m = c.height_m;
        s.slope_permille = number(table.cell(kColSlope, r));
        s.upInvert_m = text::tryTextToFloat(text::Trim(table.cell(kColUpInvert, r)));
        s.downInvert_m = text::tryTextToFloat(text::Trim(table.cell(kColDownInvert, r)));
        p.segments.push_back(std::move(s));
        chainage += p.segments.back().length_m;
        p.nodes.push_back({nodes.downstream, chainage, table.groundElevation(nodes.downstream)});
    }
    return p;
}

}  // namespace pluvora::network
