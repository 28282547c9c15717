// The channel depth search: bisection over the 1 mm steps against the literal upward scan.
// The worst case is a flow that is never reached, where the scan takes all 1,000,000 steps;
// the bisection must be at least 1000 times faster there. Also the per-keystroke pipe
// sizing of a catalogue material.
//
// Before the Google Benchmark runs, main times both depth searches on the worst case in the
// same process, prints the figures and the ratio, and exits with status 1 when the ratio is
// below 1000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "calc/UnitCommon.h"

using namespace pluvora::calc;

namespace {

struct Channel {
    double m, i, n, b, flow_ls;
};
// Rectangle 0.40 m, n 0.013, i 0.005: 1e9 L/s needs more than 1000 m of depth.
constexpr Channel kNeverReached{0, 0.005, 0.013, 0.40, 1e9};
// The same channel carrying 670 m³/s: reached at about 900 m, the bisection's longest path.
constexpr Channel kDeep{0, 0.005, 0.013, 0.40, 670000};
// The same channel carrying 10 L/s: 43 steps.
constexpr Channel kTypical{0, 0.005, 0.013, 0.40, 10};

void BM_DepthBisection(benchmark::State& state, Channel c) {
    for (auto _ : state) {
        ChannelDepth r;
        benchmark::DoNotOptimize(FindChannelDepth(c.m, c.i, c.n, c.b, c.flow_ls, r));
        benchmark::DoNotOptimize(r);
    }
}
void BM_DepthScan(benchmark::State& state, Channel c) {
    for (auto _ : state) {
        ChannelDepth r;
        benchmark::DoNotOptimize(detail::FindChannelDepthByScan(c.m, c.i, c.n, c.b, c.flow_ls, r));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK_CAPTURE(BM_DepthBisection, never_reached, kNeverReached);
BENCHMARK_CAPTURE(BM_DepthScan, never_reached, kNeverReached)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DepthBisection, deep_900m, kDeep);
BENCHMARK_CAPTURE(BM_DepthScan, deep_900m, kDeep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DepthBisection, typical_10ls, kTypical);
BENCHMARK_CAPTURE(BM_DepthScan, typical_10ls, kTypical);

// Diameter search over the shipped PVC-U catalogue (resources/data/pipe.tsv), for a flow
// beyond its largest diameter: one capacity computation per entry.
void BM_FindPipeDiameterWholeList(benchmark::State& state) {
    const MaterialRecord plastic{"塑料管",
                                 {50, 75, 90, 110, 125, 160, 200, 250, 315},
                                 {46, 70.4, 83.6, 103.6, 118.6, 152, 190.2, 237.6, 299.6},
                                 "dn",
                                 0.009,
                                 "塑料管"};
    for (auto _ : state) {
        PipeSearchResult r;
        benchmark::DoNotOptimize(FindPipeDiameter(plastic, false, 10.0, 1.0, 10, r));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FindPipeDiameterWholeList);

// Best of `rounds` timings of `runs` calls, in nanoseconds per call.
template <typename F>
double bestNanosPerCall(F f, int rounds, int runs) {
    double best = 1e300;
    for (int k = 0; k < rounds; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        for (int j = 0; j < runs; ++j) f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / runs);
    }
    return best;
}


// Times both searches on one channel, prints the figures; true when they agree and the
// bisection is at least 1000 times faster.
bool compare(const char* title, Channel c) {
    ChannelDepth fast, scan;
    const bool fastOk = FindChannelDepth(c.m, c.i, c.n, c.b, c.flow_ls, fast);
    const bool scanOk = detail::FindChannelDepthByScan(c.m, c.i, c.n, c.b, c.flow_ls, scan);
    const double scanNs = bestNanosPerCall(
        [&] {
            ChannelDepth r;
            benchmark::DoNotOptimize(detail::FindChannelDepthByScan(c.m, c.i, c.n, c.b, c.flow_ls, r));
        },
        3, 1);
    const double fastNs = bestNanosPerCall(
        [&] {
            ChannelDepth r;
            benchmark::DoNotOptimize(FindChannelDepth(c.m, c.i, c.n, c.b, c.flow_ls, r));
        },
        5, 2000);
    const double ratio = scanNs / fastNs;
    const bool agree = fastOk == scanOk && fast.steps == scan.steps;
    std::printf("%s\n", title);
    std::printf("  literal scan : %12.0f ns per search (%s, %lld steps)\n", scanNs, scanOk ? "found" : "not reached",
                static_cast<long long>(scanOk ? scan.steps : kMaxChannelDepthSteps));
    std::printf("  bisection    : %12.0f ns per search (%s, %lld steps)\n", fastNs, fastOk ? "found" : "not reached",
                static_cast<long long>(fast.steps));
    std::printf("  speed-up     : %12.0f x (required: 1000 x)%s\n\n", ratio, agree ? "" : "  THE SEARCHES DISAGREE");
    return agree && ratio >= 1000;
}

}  // namespace

int main(int argc, char** argv) {
    bool ok = compare("Channel depth, flow never reached (1,000,000 steps):", kNeverReached);
    ok = compare("Channel depth, flow reached at about 900 m:", kDeep) && ok;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
