// Cost of the signal chain per stereo frame at 48 kHz in 256-frame blocks, through the audio
// entry (flush-to-zero, prepare and reset on demand) as a host drives it, for each case of
// chain_cases.h. The *Baseline cases force the baseline kernel set (our own fused multiply-add),
// which processors without FMA run.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "bench/chain_cases.h"

namespace {

void runChain(benchmark::State& state, const bench::ChainSetup& setup) {
    auto fx = std::make_unique<Velvetron>();
    if (!bench::configureChain(*fx, setup)) {
        state.SkipWithError("preset not found");
        return;
    }
    state.SetLabel(chainKernelName(fx->kernelSet()));

    bench::LoopedSignal signal(setup.silent);
    std::array<float, bench::kBlockFrames> left{}, right{};
    float* channels[2] = {left.data(), right.data()};
    auto nextBlock = [&] {
        signal.next(left.data(), right.data());
        fx->processBlock(channels, channels, bench::kBlockFrames);
    };
    for (int i = 0; i < bench::kSettleBlocks; ++i) nextBlock();

    for (auto _ : state) {
        nextBlock();
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(bench::kBlockFrames),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    for (const bench::ChainCase& c : bench::kChainCases)
        benchmark::RegisterBenchmark(c.name, runChain, c.setup);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
