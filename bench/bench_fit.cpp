// Deriving a formula: a 9 × 19 intensity table (the long-duration set of durations, 5–1440 min)
// read and fitted (nine single-P formulas and the total formula). Target: well under 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "fit/FormulaFit.h"

namespace {

std::string table9x19() {
    const double durations[] = {5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180, 240, 360, 540, 720, 900, 1080, 1260, 1440};
    const double periods[] = {1, 2, 3, 5, 10, 20, 30, 50, 100};
    std::string out = "q(L/s.ha)";
    for (double t : durations) out += "," + std::to_string(t);
    out += "\n";
    for (double P : periods) {
        out += std::to_string(P);
        for (double t : durations) out += "," + std::to_string(167 * 15.0 * (1 + 0.6 * std::log10(P)) / std::pow(t + 14.0, 0.78));
        out += "\n";
    }
    return out;
}

void BM_FitTable9x19(benchmark::State& state) {
    const pluvora::fit::FitRequest request{"bench.csv", table9x19(), false};
    for (auto _ : state) {
        auto outcome = pluvora::fit::fitFormula(request);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_FitTable9x19)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
