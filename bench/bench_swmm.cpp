// Speed of the SWMM 5 model of a computed network and of reading an engine report of the
// same size: a random tree of 1,000 and 10,000 segments (each drains into one of the twenty
// segments numbered just below it, ground at every node, pipes and channels).
//   targets at 10,000 segments: writing the model < 1 s, reading the report < 1 s
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

#include "../tests/core/network/PassFixture.h"
#include "network/NetworkPass.h"
#include "network/NetworkTree.h"
#include "network/SwmmModel.h"
#include "network/SwmmReport.h"
#include "text/Number.h"

using namespace pluvora::network;

namespace {

passfixture::Session& session() {
    static passfixture::Session s;
    return s;
}

SegmentTable computedTree(int n) {
    std::mt19937 random(20240601);
    std::vector<int> parent(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 2; k <= n; ++k) parent[k] = k - 1 - static_cast<int>(random() % static_cast<unsigned>(std::min(k - 1, 20)));
    SegmentTable t;
    for (int k = 1; k <= n; ++k) {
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
    for (int k = 0; k <= n; ++k) t.setGroundElevation(std::to_string(k), pluvora::text::FormatFixed(2, 100 + 0.001 * k));
    session().s.data().A_是复算 = false;
    CalcDetailSegments(t, session().s);
    CalcInverts(t, InvertSettings{});
    return t;
}

SwmmModelRequest request(const SegmentTable& t) {
    SwmmModelRequest r;
    r.table = &t;
    r.rain.step_min = 5;
    r.rain.intensity_mm_h.assign(24, 40);
    r.pipeRoughness = [](const std::string&) { return std::optional<double>(0.009); };
    return r;
}

void BM_WriteSwmmModel(benchmark::State& state) {
    const SegmentTable t = computedTree(static_cast<int>(state.range(0)));
    const SwmmModelRequest r = request(t);
    for (auto _ : state) {
        SwmmModelOutcome m = buildSwmmModel(r);
        if (!m.ok()) state.SkipWithError(m.failure.c_str());
        benchmark::DoNotOptimize(m.text.data());
    }
    state.SetComplexityN(state.range(0));
}

// A report in the engine's layout with every table holding n rows.
std::string reportOfSize(int n) {
    std::string s = "\n  **************************        Volume         Depth\n  Runoff Quantity Continuity     hectare-m            mm\n"
                    "  **************************     ---------       -------\n  Continuity Error (%) .....        -0.021\n\n"
                    "  **************************        Volume        Volume\n  Flow Routing Continuity        hectare-m      10^6 ltr\n"
                    "  **************************     ---------     ---------\n  Continuity Error (%) .....         0.037\n";
    char line[200];
    s += "\n  **********************\n  Node Surcharge Summary\n  **********************\n";
    for (int k = 1; k <= n; ++k) {
        std::snprintf(line, sizeof line, "  %-20d JUNCTION %10.2f %14.3f %12.3f\n", k, 0.01 * (k % 50), 0.001 * (k % 300), 1.5);
        s += line;
    }
    s += "\n  *********************\n  Node Flooding Summary\n  *********************\n";
    for (int k = 1; k <= n; k += 3) {
        std::snprintf(line, sizeof line, "  %-20d %7.2f %9.2f   %4d  %02d:%02d%12.3f %9.3f\n", k, 0.3, 12.5, 0, 1, 5, 0.004, 0.0);
        s += line;
    }
    s += "\n  ********************\n  Link Flow Summary\n  ********************\n";
    for (int k = 1; k <= n; ++k) {
        std::snprintf(line, sizeof line, "  %-20s CONDUIT %9.2f  %4d  %02d:%02d   %7.2f  %6.2f  %6.2f\n",
                      (std::to_string(k) + "-" + std::to_string(k / 2)).c_str(), 10.0 + k % 97, 0, 1, 7, 1.1, 0.93, 0.8);
        s += line;
    }
    s += "\n  *************************\n  Conduit Surcharge Summary\n  *************************\n";
    for (int k = 1; k <= n; k += 2) {
        std::snprintf(line, sizeof line, "  %-20s    %8.2f  %8.2f  %8.2f  %8.2f     %8.2f\n",
                      (std::to_string(k) + "-" + std::to_string(k / 2)).c_str(), 0.1, 0.2, 0.1, 0.05, 0.01);
        s += line;
    }
    return s;
}

void BM_ReadSwmmReport(benchmark::State& state) {
    const std::string text = reportOfSize(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SwmmReport r = parseSwmmReport(text);
        if (r.links.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("links not read");
        benchmark::DoNotOptimize(r.nodes.size());
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_WriteSwmmModel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadSwmmReport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
