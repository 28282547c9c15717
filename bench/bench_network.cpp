// Speed of the detailed outdoor calculation on a generated chain of segments (pipes with a
// rectangular or trapezoidal channel every few segments): the preliminary calculation, the
// workbook export, the data file's save and load. Run with 1,000 and 10,000 segments to
// see the growth.
//   targets at 1,000 segments: pass < 200 ms, export < 500 ms, save < 100 ms, load < 100 ms
// And on a random tree (each segment drains into one of the twenty segments numbered just
// below it, rows in shuffled order, ground at every node): the preliminary calculation and
// the inverts.
//   target at 10,000 segments: pass + inverts < 1 s
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>

#include "../tests/core/network/PassFixture.h"
#include "network/DetailFile.h"
#include "network/NetworkPass.h"
#include "network/NetworkTree.h"
#include "network/WorkbookExport.h"
#include "platform/FileIo.h"
#include "text/Number.h"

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

// Segment k (1..n) runs from node k to node p(k) < k, p(k) drawn from the twenty nodes below
// k; node 0 is the outlet. Rows hold the segments in a shuffled order.
SegmentTable randomTree(int n) {
    std::mt19937 random(20240601);
    std::vector<int> parent(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 2; k <= n; ++k) parent[k] = k - 1 - static_cast<int>(random() % static_cast<unsigned>(std::min(k - 1, 20)));
    parent[1] = 0;
    std::vector<int> rows(static_cast<std::size_t>(n));
    std::iota(rows.begin(), rows.end(), 1);
    std::shuffle(rows.begin(), rows.end(), random);
    SegmentTable t;
    for (int k : rows) {
        SegmentInput in;
        in.length = 20 + k % 30;
        in.area = 0.0001 * (1 + k % 3);
        in.returnPeriod = 3;
        in.runoffCoefficient = 0.6;
        in.material = k % 7 == 3 ? "梯形明沟" : k % 5 == 2 ? "矩形明沟" : "塑料管";
        in.bottomWidth = 0.4;
        in.roughnessText = "0.013";
        in.sideSlopeText = "2";
        in.slope = 3 + k % 4;
        in.nodes = SegmentNodesInput{std::to_string(k), std::to_string(parent[k]), "", ""};
        t.writeSegmentRow(SegmentEditMode::Add, in);
    }
    // Ground falling 1 ‰ of the node numbers towards the outlet.
    for (int k = 0; k <= n; ++k) t.setGroundElevation(std::to_string(k), pluvora::text::FormatFixed(2, 100 + 0.001 * k));
    return t;
}

void BM_RandomTreeCalculationAndInverts(benchmark::State& state) {
    const SegmentTable input = randomTree(static_cast<int>(state.range(0)));
    session().s.data().A_是复算 = false;
    std::size_t notes = 0;
    for (auto _ : state) {
        SegmentTable t = input;
        CalcDetailSegments(t, session().s);
        notes = CalcInverts(t, InvertSettings{}).size();
        benchmark::DoNotOptimize(t.totalAreaNum);
    }
    state.counters["notes"] = static_cast<double>(notes);
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_RandomTreeCalculationAndInverts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PreliminaryCalculation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_WorkbookExport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SaveDataFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadDataFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
