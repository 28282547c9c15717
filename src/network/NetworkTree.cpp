#include "network/NetworkTree.h"

#include <queue>
#include <stdexcept>
#include <unordered_map>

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
            std::string path;
            int y = x;
            do {
                path += text::Excerpt(nodes[y].upstream) + "→";
                y = g.next[y];
            } while (y != x);
            path += text::Excerpt(nodes[x].upstream);
            throw NetworkError(NetworkFault::Cycle, x,
                               segmentName(table, x) + "处于环路中（" + path + "），管网不能成环，请检查！");
        }
    }
    return g;
}

// NOT YET COMPUTING: replaced by the invert computation in the next commit.
std::vector<InvertNote> CalcInverts(SegmentTable& table, const InvertSettings& settings) {
    (void)settings;
    buildSegmentGraph(table);
    for (int r = 1; r < table.rowCount(); ++r) {
        table.setCell(kColUpInvert, r, "");
        table.setCell(kColDownInvert, r, "");
    }
    return {};
}

// NOT YET COMPUTING: replaced by the profile in the next commit.
Profile profileFrom(const SegmentTable& table, const std::string& headNode) {
    buildSegmentGraph(table);
    throw std::invalid_argument("没有从节点\"" + text::Excerpt(text::Trim(headNode)) + "\"出发的管段");
}

}  // namespace pluvora::network
