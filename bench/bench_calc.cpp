// The calculation driver on the shipped database.
//
// BM_MyCalcFuncMain: one run of the driver for a typical city in the outdoor estimate mode
// with a pipe material, as every key released in an input field runs it (target: median
// under 50 µs).
//
// Before the Google Benchmark runs, main sweeps every province, city and formula of the
// shipped database for P = 1…9 and 10…130 by 5 with t = 10 in the outdoor estimate mode,
// prints the calculations per second (target at least 20,000/s) and every calculation that
// ends with an error message, with its message. A crash ends the program; error messages do
// not change the exit status.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calc/CalcSession.h"
#include "database/FormulaDatabase.h"
#include "platform/FileIo.h"

using namespace pluvora::calc;

namespace {

std::filesystem::path emptyProgramFolder() {
    static const std::filesystem::path folder = pluvora::platform::createUniqueTempFolder("pluvora-bench-calc");
    return folder;
}

std::unique_ptr<CalcSession> newSession(CalcMode mode) {
    auto db = std::make_unique<pluvora::database::FormulaDatabase>();
    auto r = db->open();
    if (r.status != pluvora::database::OpenStatus::Ok) {
        std::fprintf(stderr, "database did not open: %s\n", r.message.c_str());
        std::exit(2);
    }
    auto s = std::make_unique<CalcSession>(std::move(db));
    s->setProgramFolder(emptyProgramFolder());
    s->loadMaterials();
    s->setMode(mode);
    s->refreshProvinces();
    s->setStartupFlag(false);
    return s;
}

void BM_MyCalcFuncMain(benchmark::State& state) {
    auto s = newSession(CalcMode::OutdoorEstimate);
    s->selectCity("广东", "广州(中心城区)");
    s->inputs()[InputField::FlowArea] = "10000";
    const char* years[] = {"2", "3", "5", "10"};
    std::size_t k = 0;
    for (auto _ : state) {
        s->inputs()[InputField::RepeatYear] = years[k++ % 4];
        auto r = s->MyCalcFuncMain();
        if (r.status != CalcStatus::Done) state.SkipWithError(r.errorMessage.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(s->selectedMaterial());
}
BENCHMARK(BM_MyCalcFuncMain)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Every province, city and formula entry, P = 1…9 and 10…130 by 5, t = 10.
void sweep() {
    auto s = newSession(CalcMode::OutdoorEstimate);
    s->inputs()[InputField::FlowArea] = "10000";
    s->inputs()[InputField::StormTime] = "10";
    std::vector<std::string> years;
    for (int P = 1; P <= 9; ++P) years.push_back(std::to_string(P));
    for (int P = 10; P <= 130; P += 5) years.push_back(std::to_string(P));

    long long runs = 0, done = 0, failed = 0, inputErrors = 0, empty = 0;
    std::map<std::string, std::vector<std::string>> failures;  // message -> where
    double seconds = 0, cpuSeconds = 0;
    auto cpuNow = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec + ts.tv_nsec * 1e-9;
    };
    for (const auto& province : s->provinces().names()) {
        s->refreshCities(province);
        for (const auto& city : s->cities().names()) {
            s->selectCity(province, city);
            const int entries = static_cast<int>(s->formulaEntries().size());
            for (int e = 0; e < entries; ++e) {
                if (s->formulaEntries()[static_cast<std::size_t>(e)].formula < 0) continue;
                for (const auto& P : years) {
                    s->selectFormulaEntry(e);
                    s->inputs()[InputField::RepeatYear] = P;
                    const auto t0 = std::chrono::steady_clock::now();
                    const double c0 = cpuNow();
                    auto r = s->MyCalcFuncMain();
                    cpuSeconds += cpuNow() - c0;
                    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                    ++runs;
                    switch (r.status) {
                    case CalcStatus::Done:
                        ++done;
                        if (r.report.empty()) ++empty;
                        break;
                    case CalcStatus::Failed:
                        ++failed;
                        failures[r.errorMessage].push_back(province + "-" + city + " 公式" + std::to_string(e + 1) +
                                                           " P=" + P);
                        break;
                    case CalcStatus::InputError:
                        ++inputErrors;
                        failures[r.inputError->message].push_back(province + "-" + city + " P=" + P);
                        break;
                    case CalcStatus::Idle: break;
                    }
                }
            }
        }
    }
    std::printf("sweep: %lld calculations in %.3f s = %.0f calculations/s wall clock, %.0f/s CPU time "
                "(target >= 20000/s)\n",
                runs, seconds, runs / seconds, runs / cpuSeconds);
    std::printf("sweep: %lld reports, %lld of them empty (没有对应的公式), %lld error messages, %lld input errors\n",
                done, empty, failed, inputErrors);
    for (const auto& [message, where] : failures) {
        std::printf("  %s  (%zu times) e.g.", message.c_str(), where.size());
        for (std::size_t i = 0; i < where.size() && i < 3; ++i) std::printf(" [%s]", where[i].c_str());
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    sweep();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(emptyProgramFolder(), ec);
    return 0;
}
