// The calculation driver on the shipped database.
//
// BM_Calculate: one calculation (request in, outcome out) for a typical city in the outdoor
// estimate mode with a pipe material, as every key released in an input field makes it
// (target: median under 50 µs). BM_CalculateCustomPipeFile: the same with the material
// overridden by a custom pipe file; BM_CalculateDirectIntensity: a city whose intensity
// comes from a direct intensity table.
//
// Before the Google Benchmark runs, main sweeps every province, city and formula of the
// shipped database for P = 1…9 and 10…130 by 5 with t = 10 in the outdoor estimate mode,
// prints the calculations per second (target at least 20,000/s) and every calculation that
// ends with an error message, with its message, and a digest of every outcome. A crash ends the program; error messages do
// not change the exit status.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "calc/CalcSession.h"
#include "database/FormulaDatabase.h"
#include "calc/PipeCatalogue.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

using namespace pluvora::calc;

namespace {

std::filesystem::path emptyProgramFolder() {
    static const std::filesystem::path folder = pluvora::platform::createUniqueTempFolder("pluvora-bench-calc");
    return folder;
}

// A session on the shipped database and a program folder, with the request of a fresh
// window in the mode.
struct Bench {
    std::unique_ptr<CalcSession> session;
    CalcRequest request;
};

Bench newSession(CalcMode mode, const std::filesystem::path& folder = emptyProgramFolder()) {
    auto db = std::make_unique<pluvora::database::FormulaDatabase>();
    auto r = db->open();
    if (r.status != pluvora::database::OpenStatus::Ok) {
        std::fprintf(stderr, "database did not open: %s\n", r.message.c_str());
        std::exit(2);
    }
    Bench b{std::make_unique<CalcSession>(std::move(db)), {}};
    b.session->useProgramFolder(folder);
    b.request = b.session->defaultRequest(mode);
    return b;
}

// The keystroke loop: every iteration types the next return period of `years` and runs
// the calculation, as a key release in the return-period edit does.
void typeReturnPeriods(benchmark::State& state, Bench& b, const std::vector<const char*>& years) {
    std::size_t k = 0;
    for (auto _ : state) {
        b.request.inputs[InputField::RepeatYear] = years[k++ % years.size()];
        auto r = b.session->calculate(b.request);
        if (r.status != CalcStatus::Done) state.SkipWithError(r.errorMessage.c_str());
        benchmark::DoNotOptimize(r);
    }
}

void BM_Calculate(benchmark::State& state) {
    auto b = newSession(CalcMode::OutdoorEstimate);
    b.request.province = "广东";
    b.request.city = "广州(中心城区)";
    b.request.inputs[InputField::FlowArea] = "10000";
    typeReturnPeriods(state, b, {"2", "3", "5", "10"});
    state.SetLabel(b.request.material);
}
BENCHMARK(BM_Calculate)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The same with a custom pipe file in the program folder that overrides the material (same
// diameters as table pipe) among seven other sections: every run looks the material up in
// it. The file is left to settle for a few seconds first, as a file the user saved earlier.
std::filesystem::path customPipeFolder;  // made by the first run of the benchmark below

void BM_CalculateCustomPipeFile(benchmark::State& state) {
    static const std::filesystem::path folder = [] {
        auto f = pluvora::platform::createUniqueTempFolder("pluvora-bench-custom");
        std::string ini;
        for (int i = 1; i <= 7; ++i)
            ini += "[自制管" + std::to_string(i) +
                   "]\r\nDiamter=100|150|200|250|300\r\nInnerDiamter=96|146|195|244|293\r\nPrefix=dn\r\n"
                   "CrudeRadio=0.009\r\nPipeType=塑料管\r\n";
        ini += "[钢筋混凝土管]\r\nDiamter=300|400|500|600|700|800|900|1000|1100|1200|1350|1500|1650|1800|2000|2200|2400\r\n"
               "InnerDiamter=300|400|500|600|700|800|900|1000|1100|1200|1350|1500|1650|1800|2000|2200|2400\r\n"
               "Prefix=d\r\nCrudeRadio=0.013\r\nPipeType=塑料管\r\n";
        pluvora::platform::writeFileAtomically(f / pluvora::calc::kCustomPipeFileName, pluvora::platform::utf8ToGbk(ini));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        customPipeFolder = f;
        return f;
    }();
    auto b = newSession(CalcMode::OutdoorEstimate, folder);
    b.request.province = "广东";
    b.request.city = "广州(中心城区)";
    b.request.inputs[InputField::FlowArea] = "10000";
    typeReturnPeriods(state, b, {"2", "3", "5", "10"});
    state.SetLabel(b.request.material + " from the custom pipe file");
}
BENCHMARK(BM_CalculateCustomPipeFile)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// A city with automatic formula choice by direct intensity tables: every run looks its
// return period and duration up in table substorm (P = 3 and 4 are in no table).
void BM_CalculateDirectIntensity(benchmark::State& state) {
    auto b = newSession(CalcMode::OutdoorEstimate);
    b.request.province = "广东";
    b.request.city = "深圳(中部)";
    b.request.inputs[InputField::FlowArea] = "10000";
    b.request.inputs[InputField::StormTime] = "10";
    typeReturnPeriods(state, b, {"2", "3", "5", "4"});
    state.SetLabel("广东-深圳(中部)");
}
BENCHMARK(BM_CalculateDirectIntensity)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// A fixed code per outcome for the digest.
std::string statusCode(CalcStatus status) {
    switch (status) {
    case CalcStatus::Idle: return "idle";
    case CalcStatus::Done: return "done";
    case CalcStatus::NoFormula: return "no formula";
    case CalcStatus::InputError: return "input error";
    case CalcStatus::Failed: return "failed";
    }
    return "?";
}

// Every province, city and formula entry, P = 1…9 and 10…130 by 5, t = 10.
void sweep() {
    auto b = newSession(CalcMode::OutdoorEstimate);
    CalcSession* s = b.session.get();
    b.request.inputs[InputField::FlowArea] = "10000";
    b.request.inputs[InputField::StormTime] = "10";
    std::vector<std::string> years;
    for (int P = 1; P <= 9; ++P) years.push_back(std::to_string(P));
    for (int P = 10; P <= 130; P += 5) years.push_back(std::to_string(P));

    long long runs = 0, done = 0, failed = 0, inputErrors = 0, noFormula = 0;
    // FNV-1a over every outcome and report: two builds that print the same digest computed
    // the same results.
    struct {
        unsigned long long h = 14695981039346656037ull;
        void add(const std::string& text) {
            for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
            h = (h ^ 0xFFu) * 1099511628211ull;  // separator
        }
    } digest;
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
            b.request.province = province;
            b.request.city = city;
            b.request.formulaEntry = 0;
            s->useRequest(b.request);
            const int entries = static_cast<int>(s->formulaEntries().size());
            for (int e = 0; e < entries; ++e) {
                if (s->formulaEntries()[static_cast<std::size_t>(e)].formula < 0) continue;
                for (const auto& P : years) {
                    b.request.formulaEntry = e;
                    b.request.inputs[InputField::RepeatYear] = P;
                    const auto t0 = std::chrono::steady_clock::now();
                    const double c0 = cpuNow();
                    auto r = s->calculate(b.request);
                    cpuSeconds += cpuNow() - c0;
                    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                    ++runs;
                    digest.add(statusCode(r.status));
                    digest.add(r.report);
                    digest.add(r.errorMessage);
                    switch (r.status) {
                    case CalcStatus::Done: ++done; break;
                    case CalcStatus::NoFormula: ++noFormula; break;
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
    std::printf("sweep: %lld reports, %lld without a formula (没有对应的公式), %lld error messages, %lld input errors\n",
                done, noFormula, failed, inputErrors);
    std::printf("sweep: results digest %016llx\n", digest.h);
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
    if (!customPipeFolder.empty()) std::filesystem::remove_all(customPipeFolder, ec);
    return 0;
}
