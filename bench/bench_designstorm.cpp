// Design storms on the shipped database.
//
// BM_DesignStorm1440: a 1440-minute storm at 1-minute steps of 上海 (one formula; 1440 window
// lengths through the calculation's formula choice and evaluation), the whole request →
// outcome path. BM_DesignStorm1440Automatic: the same for 成都, whose formula changes at
// 180 min. BM_ChicagoSteps1440: the nested-window placement alone on 1440 depths.
// Target: the storm in well under a millisecond of core time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "calc/CalcSession.h"
#include "calc/DesignStorm.h"
#include "database/FormulaDatabase.h"
#include "platform/FileIo.h"

using namespace pluvora::calc;

namespace {

std::unique_ptr<CalcSession> newSession() {
    static const std::filesystem::path folder = pluvora::platform::createUniqueTempFolder("pluvora-bench-storm");
    auto db = std::make_unique<pluvora::database::FormulaDatabase>();
    if (db->open().status != pluvora::database::OpenStatus::Ok) throw std::runtime_error("shipped database");
    auto s = std::make_unique<CalcSession>(std::move(db));
    s->useProgramFolder(folder);
    return s;
}

void runStorm(benchmark::State& state, const char* province, const char* city) {
    auto session = newSession();
    DesignStormRequest request;
    request.province = province;
    request.city = city;
    request.returnPeriodText = "5";
    request.durationText = "1440";
    request.stepText = "1";
    request.peakText = "0.4";
    for (auto _ : state) {
        DesignStormOutcome o = computeDesignStorm(*session, request);
        if (!o.ok()) state.SkipWithError("storm failed");
        benchmark::DoNotOptimize(o.totalDepth_mm);
    }
}

void BM_DesignStorm1440(benchmark::State& state) { runStorm(state, "上海", "上海"); }
void BM_DesignStorm1440Automatic(benchmark::State& state) { runStorm(state, "四川", "成都"); }

void BM_ChicagoSteps1440(benchmark::State& state) {
    std::vector<double> H(1440);
    for (std::size_t k = 0; k < H.size(); ++k) {
        const double d = static_cast<double>(k + 1);
        H[k] = 10 * d / std::pow(d + 15, 0.7);
    }
    for (auto _ : state) benchmark::DoNotOptimize(chicagoStepDepths(H, 0.4));
}

}  // namespace

BENCHMARK(BM_DesignStorm1440)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DesignStorm1440Automatic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChicagoSteps1440)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
