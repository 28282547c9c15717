// Speed of the profile drawing (DXF) on a generated path: every node with a ground
// elevation, every segment with inverts, a drop every tenth node, a grade line, a material.
// Run with 1,000 and 10,000 segments to see the growth.
//   target at 1,000 segments: drawing and writing the file well under 1 s (< 100 ms)
#include <benchmark/benchmark.h>

#include <filesystem>

#include "drawing/ProfileDxf.h"
#include "platform/FileIo.h"

using namespace pluvora::drawing;
namespace fs = std::filesystem;

namespace {

ProfileDrawingRequest generatedPath(int segments) {
    ProfileDrawingRequest r;
    auto& p = r.profile;
    double chainage = 0, invert = 95;
    for (int i = 0; i <= segments; ++i) {
        p.nodes.push_back({"Y" + std::to_string(i + 1), chainage, 100.0 - 0.001 * chainage});
        if (i == segments) break;
        const double length = 20 + i % 30;
        if (i % 10 == 9) invert -= 0.2;  // a drop
        pluvora::network::ProfileSegment s;
        s.row = i + 1;
        s.number = std::to_string(i + 1) + "-" + std::to_string(i + 2);
        s.length_m = length;
        s.diameterText = "dn400";
        s.height_m = 0.4;
        s.slope_permille = 2;
        s.upInvert_m = invert;
        invert -= length * 0.002;
        s.downInvert_m = invert;
        p.segments.push_back(s);
        r.materials.push_back("钢筋混凝土管");
        chainage += length;
    }
    for (const auto& n : p.nodes) r.waterLevels_m.push_back(*n.ground_m - 1.5);
    return r;
}

void BM_DrawProfile(benchmark::State& state) {
    const ProfileDrawingRequest r = generatedPath(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(drawProfile(r));
}
BENCHMARK(BM_DrawProfile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WriteProfileDxf(benchmark::State& state) {
    const ProfileDrawingRequest r = generatedPath(static_cast<int>(state.range(0)));
    const fs::path dir = pluvora::platform::createUniqueTempFolder("benchdxf");
    for (auto _ : state) benchmark::DoNotOptimize(writeProfileDxf(dir / "p.dxf", r));
    fs::remove_all(dir);
}
BENCHMARK(BM_WriteProfileDxf)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
