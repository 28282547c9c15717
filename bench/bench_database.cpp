// Cost of opening the formula database (copy of the shipped file to a temporary file, key
// derivation, version check, formula total) and of a city change (the city formula list
// rebuilt with its queries), on the shipped database.
// Targets: open under 150 ms, city change under 1 ms.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "database/CityFormulaList.h"
#include "database/FormulaDatabase.h"
#include "database/RegionLists.h"

using namespace pluvora::database;

namespace {

void requireOpen(FormulaDatabase& db) {
    auto r = db.open();
    if (r.status != OpenStatus::Ok) throw std::runtime_error("the shipped database did not open: " + r.message);
}

// The first city (in list order) of the province with the most database formulas, and
// one city with automatic choice when there is one.
struct Pick {
    std::string province, city;
};

Pick busiestCity(FormulaDatabase& db, bool wantAutomatic) {
    Pick best;
    std::size_t most = 0;
    for (const auto& province : buildProvinceList(db, {}).names())
        for (const auto& city : buildCityList(db, {}, province).names()) {
            if (wantAutomatic && !db.automaticCity(province, city)) continue;
            auto n = db.formulasOfCity(province, city).size();
            if (n > most) {
                most = n;
                best = {province, city};
            }
        }
    return best;
}

void BM_OpenDatabase(benchmark::State& state) {
    for (auto _ : state) {
        FormulaDatabase db;  // writes the copy
        requireOpen(db);     // key derivation, version, total
        benchmark::DoNotOptimize(db.formulaTotal());
    }  // closes and deletes the copy
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond);

void cityChange(benchmark::State& state, bool automatic) {
    FormulaDatabase db;
    requireOpen(db);
    Pick pick = busiestCity(db, automatic);
    if (pick.city.empty()) {
        state.SkipWithError("no such city in the shipped database");
        return;
    }
    const std::vector<std::string> userLines = {"// none", "0|0"};
    std::size_t entries = 0;
    for (auto _ : state) {
        auto list = buildCityFormulaList(db, userLines, pick.province, pick.city, false);
        entries = list.entries.size();
        benchmark::DoNotOptimize(list);
    }
    state.SetLabel(pick.province + "-" + pick.city + ", " + std::to_string(entries) + " entries");
}

void BM_CityChange(benchmark::State& state) { cityChange(state, false); }
void BM_CityChangeAutomatic(benchmark::State& state) { cityChange(state, true); }
BENCHMARK(BM_CityChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityChangeAutomatic)->Unit(benchmark::kMicrosecond);

// A province change: the city list rebuilt (query plus initials keys and sorting).
void BM_ProvinceChange(benchmark::State& state) {
    FormulaDatabase db;
    requireOpen(db);
    Pick pick = busiestCity(db, false);
    for (auto _ : state) benchmark::DoNotOptimize(buildCityList(db, {}, pick.province));
    state.SetLabel(pick.province);
}
BENCHMARK(BM_ProvinceChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
