// The formula list of a city with many user formulas of that city: building it must grow
// linearly with the number of user lines (each user line used to erase over the whole
// list). 100,000 user formulas of 北京, every tenth one replacing an earlier user formula of
// the same id, on the shipped database.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "database/CityFormulaList.h"
#include "database/FormulaDatabase.h"

using namespace pluvora::database;

namespace {

std::vector<std::string> userFormulas(int count) {
    std::vector<std::string> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int id = 50001 + (i % 10 == 9 ? i - 9 : i);  // every tenth repeats an earlier id
        lines.push_back(std::to_string(id) + "|北京|北京|4369|3000|0.5||10|0.8");
    }
    return lines;
}

void BM_CityFormulaListWithUserFormulas(benchmark::State& state) {
    FormulaDatabase db;
    if (db.open().status != OpenStatus::Ok) throw std::runtime_error("the shipped database did not open");
    const auto lines = userFormulas(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto list = buildCityFormulaList(db, lines, "北京", "北京", false);
        benchmark::DoNotOptimize(list.formulas.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CityFormulaListWithUserFormulas)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
