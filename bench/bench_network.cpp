// Speed of the detailed outdoor calculation on a generated chain of segments (pipes with a
// rectangular or trapezoidal channel every few segments): the preliminary calculation, the
// workbook export, the data file's save and load. Run with 1,000 and 10,000 segments to
// see the growth.
//   targets at 1,000 segments: pass < 200 ms, export < 500 ms, save < 100 ms, load < 100 ms
#include <benchmark/benchmark.h>

#include <filesystem>

#include "../tests/core/network/PassFixture.h"
#include "network/DetailFile.h"
#include "network/NetworkPass.h"
#include "network/WorkbookExport.h"
#include "platform/FileIo.h"

using namespace pluvora::network;
namespace fs = std::filesystem;

namespace {

SegmentTable generatedChain(int n) {
    SegmentTable t;
    for (int i = 0; i < n; ++i) {
        SegmentInput in;
        in.length = 20 + i % 30;
        in.area = 0.0001 * (1 + i % 3);
        in.returnPeriod = 3;
        in.runoffCoefficient = 0.6;
        in.material = i % 7 == 3 ? "梯形明沟" : i % 5 == 2 ? "矩形明沟" : "塑料管";
        in.bottomWidth = 0.4;
        in.roughnessText = "0.013";
        in.sideSlopeText = "2";
        in.slope = 3 + i % 4;
        t.writeSegmentRow(SegmentEditMode::Add, in);
    }
    return t;
}

// One session for all runs: opening the database is the program's start-up, not the pass.
passfixture::Session& session() {
    static passfixture::Session s;
    return s;
}

SegmentTable computedChain(int n) {
    SegmentTable t = generatedChain(n);
    session().s.data().A_是复算 = false;
    CalcDetailSegments(t, session().s);
    return t;
}

void BM_PreliminaryCalculation(benchmark::State& state) {
    const SegmentTable input = generatedChain(static_cast<int>(state.range(0)));
    session().s.data().A_是复算 = false;
    for (auto _ : state) {
        SegmentTable t = input;
        CalcDetailSegments(t, session().s);
        benchmark::DoNotOptimize(t.totalAreaNum);
    }
    state.SetComplexityN(state.range(0));
}

void BM_WorkbookExport(benchmark::State& state) {
    const SegmentTable t = computedChain(static_cast<int>(state.range(0)));
    const fs::path dir = pluvora::platform::createUniqueTempFolder("bench-network");
    const WorkbookInfo info{"测试省", "测试市", "塑料管", 3, "q=2011(1+0.811lgP)/(t+8)^0.711"};
    for (auto _ : state) exportDetailWorkbook(t, info, dir / "out.xlsx");
    state.counters["bytes"] = static_cast<double>(fs::file_size(dir / "out.xlsx"));
    fs::remove_all(dir);
    state.SetComplexityN(state.range(0));
}

void BM_SaveDataFile(benchmark::State& state) {
    const SegmentTable t = computedChain(static_cast<int>(state.range(0)));
    const fs::path dir = pluvora::platform::createUniqueTempFolder("bench-network");
    for (auto _ : state) saveDetailFile(t, dir / "data.txt", "https://maker.example");
    fs::remove_all(dir);
    state.SetComplexityN(state.range(0));
}

void BM_LoadDataFile(benchmark::State& state) {
    const fs::path dir = pluvora::platform::createUniqueTempFolder("bench-network");
    saveDetailFile(computedChain(static_cast<int>(state.range(0))), dir / "data.txt", "https://maker.example");
    for (auto _ : state) {
        SegmentTable t;
        loadDetailFile(dir / "data.txt", t);
        benchmark::DoNotOptimize(t.rowCount());
    }
    fs::remove_all(dir);
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_PreliminaryCalculation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_WorkbookExport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SaveDataFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadDataFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
