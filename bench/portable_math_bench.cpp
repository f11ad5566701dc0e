// Cost of one call of each portable math function, over the arguments the plug-in gives it.
// powf and log10f run every eighth sample in the de-esser; the others at block rate or in prepare.
#include <benchmark/benchmark.h>

#include <array>

#include "math/portable_math.h"

namespace {

// 64 arguments from first to last, cycled through so the branch predictor sees real variety.
std::array<float, 64> spread(float first, float last) {
    std::array<float, 64> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = first + (last - first) * static_cast<float>(i) / 63.0f;
    }
    return values;
}

template <typename Function>
void perCall(benchmark::State& state, float first, float last, Function function) {
    const std::array<float, 64> arguments = spread(first, last);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(function(arguments[i]));
        i = (i + 1) & 63;
    }
}

void PowTen(benchmark::State& state) {
    perCall(state, -0.6f, 0.0f, [](float x) { return math::powf(10.0f, x); });
}
void Log10(benchmark::State& state) { perCall(state, 1e-6f, 2.0f, math::log10f); }
void Exp(benchmark::State& state) { perCall(state, -0.25f, -1e-5f, math::expf); }
void Log(benchmark::State& state) { perCall(state, 0.999f, 0.99999f, math::logf); }
void Tanh(benchmark::State& state) { perCall(state, 0.015f, 0.04f, math::tanhf); }
void SinFloat(benchmark::State& state) { perCall(state, 0.1f, 2.9f, math::sinf); }
void TanDouble(benchmark::State& state) {
    perCall(state, 0.1f, 1.4f, [](float x) { return math::tan(static_cast<double>(x)); });
}

BENCHMARK(PowTen);
BENCHMARK(Log10);
BENCHMARK(Exp);
BENCHMARK(Log);
BENCHMARK(Tanh);
BENCHMARK(SinFloat);
BENCHMARK(TanDouble);

}  // namespace

BENCHMARK_MAIN();
