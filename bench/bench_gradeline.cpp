// Speed of the hydraulic grade line on a computed tree: each segment drains into one of the
// twenty segments numbered just below it (a tree of many junctions), pipes of 0.3 .. 1.2 m
// with inverts falling 2‰, design flows growing downstream, ground at every node, a
// tailwater that backs up the lower part of the tree.
//   target at 10,000 segments: < 50 ms
#include <benchmark/benchmark.h>

#include <random>

#include "network/GradeLine.h"
#include "text/Number.h"

using namespace pluvora::network;
using pluvora::text::FormatFixed;

namespace {

SegmentTable computedTree(int n) {
    SegmentTable t;
    t.setRowCount(n + 1);
    std::mt19937 random(7);
    // Segment k (1-based) runs from node "Nk" to the upstream node of a segment below it;
    // segment 1 ends at the outlet "OUT".
    std::vector<int> below(static_cast<std::size_t>(n) + 1, 0);
    std::vector<double> invert(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 2; k <= n; ++k) below[k] = std::max(1, k - 1 - static_cast<int>(random() % 20));
    for (int k = 1; k <= n; ++k) {
        const int r = k;
        const double length = 30 + k % 20;
        const double inner = 0.3 + 0.1 * ((n - k) * 10 / n);
        const double down = k == 1 ? 10.0 : invert[below[k]];
        invert[k] = down + length * 0.002;
        t.setSegmentNodes(r, "N" + std::to_string(k), k == 1 ? std::string("OUT") : "N" + std::to_string(below[k]));
        t.setCell(kColLength, r, FormatFixed(2, length));
        t.setCell(kColDesignFlow, r, FormatFixed(2, 20 + 200.0 * (n - k) / n));
        t.setCell(kColMaterial, r, "混凝土管");
        t.setCell(kColInner, r, FormatFixed(0, inner * 1000));
        t.setCell(kColUpInvert, r, FormatFixed(3, invert[k]));
        t.setCell(kColDownInvert, r, FormatFixed(3, down));
        t.setGroundElevation("N" + std::to_string(k), FormatFixed(2, invert[k] + 2.5));
    }
    return t;
}

void BM_GradeLine(benchmark::State& state) {
    const SegmentTable t = computedTree(static_cast<int>(state.range(0)));
    GradeLineRequest q;
    q.outfallLevelText = "11.2";
    q.pipeRoughness = [](const std::string&) { return std::optional<double>(0.013); };
    for (auto _ : state) {
        GradeLineOutcome o = computeGradeLine(t, q);
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_GradeLine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
