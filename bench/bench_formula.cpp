// Speed of the formula engine on the classic q-formula 2011(1+0.811lgP)/(t+8)^0.711.
// Target: TFormula::Calc on the calculation text with P = 5 and t = 10 under 2 µs a call,
// since it runs on every key released in an input field.
#include <benchmark/benchmark.h>

#include "formula/FormulaText.h"
#include "formula/UnitFormula.h"

namespace {

constexpr const char* kWorkedCalcText = "2011*(1+0.811*(10g5))/(10+8)^(0.711)";

TFormulaObject workedFormula() {
    TFormulaObject f;
    f.Formula_Type = 4369;
    f.a1 = "2011";
    f.c = "0.811";
    f.b = "8";
    f.n = "0.711";
    return f;
}

// One fresh evaluator per evaluation, as every caller uses it.
void BM_Calc_WorkedExample(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(TFormula().Calc(kWorkedCalcText));
}
BENCHMARK(BM_Calc_WorkedExample);

// The same on one evaluator, to show the share of building the constants.
void BM_Calc_WorkedExample_OneInstance(benchmark::State& state) {
    TFormula formula;
    for (auto _ : state) benchmark::DoNotOptimize(formula.Calc(kWorkedCalcText));
}
BENCHMARK(BM_Calc_WorkedExample_OneInstance);

// Text build, writing in P and t, and evaluation of one formula.
void BM_BuildWriteInEvaluate(benchmark::State& state) {
    TFormulaObject f = workedFormula();
    for (auto _ : state) {
        FormulaLabels labels = BuildFormulaText(f);
        benchmark::DoNotOptimize(labels);
        WritePAndT(f, 5, 10);
        benchmark::DoNotOptimize(TFormula().Calc(f.A_计算公式));
    }
}
BENCHMARK(BM_BuildWriteInEvaluate);

}  // namespace

BENCHMARK_MAIN();
