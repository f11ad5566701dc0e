// Cost of the signal chain per stereo frame at 48 kHz in 256-frame blocks, through the audio
// entry (flush-to-zero, prepare and reset on demand) as a host drives it. The *Baseline cases force
// the baseline kernel set (our own fused multiply-add), which processors without FMA run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "effect/parameter_index.h"
#include "effect/velvetron.h"

namespace {

constexpr int32_t kFrames = 256;
constexpr double kRate = 48000.0;

struct Setup {
    float drive = 9.0f;
    float power = 1.0f;
    float engine = 1.0f;
    const char* preset = nullptr;
    bool silent = false;
    bool baselineKernels = false;  // the baseline set, as on an x86-64 processor without FMA
    float flair = 0.0f;
    float deess = 0.0f;
};

int32_t presetIndex(const Velvetron& fx, const char* name) {
    for (int32_t i = 0; i < fx.numPresets(); ++i)
        if (std::strcmp(fx.preset(i).name, name) == 0) return i;
    return -1;
}

void runChain(benchmark::State& state, const Setup& setup) {
    auto fx = std::make_unique<Velvetron>();
    if (setup.baselineKernels) fx->useKernelSet(ChainKernelSet::Baseline);
    state.SetLabel(chainKernelName(fx->kernelSet()));
    fx->sampleRate = kRate;
    fx->maxBlockSize = kFrames;
    if (setup.preset != nullptr) {
        const int32_t index = presetIndex(*fx, setup.preset);
        if (index < 0) {
            state.SkipWithError("preset not found");
            return;
        }
        fx->setProgram(index);
    } else {
        fx->setParameterPlain(kDrive, setup.drive);
        fx->setParameterPlain(kPower, setup.power);
        fx->setParameterPlain(kEngine, setup.engine);
        fx->setParameterPlain(kFlair, setup.flair);
        fx->setParameterPlain(kDeess, setup.deess);
    }

    // A second of noise from a fixed generator (or silence), played in a loop.
    std::vector<float> sourceL(48000, 0.0f), sourceR(48000, 0.0f);
    if (!setup.silent) {
        uint32_t seed = 12345u;
        for (size_t i = 0; i < sourceL.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            sourceL[i] = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
            seed = seed * 1664525u + 1013904223u;
            sourceR[i] = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
        }
    }
    std::array<float, kFrames> left{}, right{};
    float* channels[2] = {left.data(), right.data()};
    size_t position = 0;
    auto nextBlock = [&] {
        if (position + kFrames > sourceL.size()) position = 0;
        std::memcpy(left.data(), &sourceL[position], sizeof left);
        std::memcpy(right.data(), &sourceR[position], sizeof right);
        position += kFrames;
        fx->processBlock(channels, channels, kFrames);
    };
    for (int i = 0; i < 200; ++i) nextBlock();  // settle glides (and fall asleep on silence)

    for (auto _ : state) {
        nextBlock();
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                          benchmark::Counter::kInvert);
}

void BeautyDefault(benchmark::State& state) { runChain(state, {}); }
void Beast30dB(benchmark::State& state) { runChain(state, {30.0f, 1.0f, 0.0f}); }
void VocalGold(benchmark::State& state) { runChain(state, {9.0f, 1.0f, 1.0f, "Vocal Gold"}); }
Setup withStages(float flair, float deess, bool baseline) {
    Setup setup;
    setup.flair = flair;
    setup.deess = deess;
    setup.baselineKernels = baseline;
    return setup;
}
void FlairOn(benchmark::State& state) { runChain(state, withStages(1.0f, 0.0f, false)); }
void DeEssOn(benchmark::State& state) { runChain(state, withStages(0.0f, 4.0f, false)); }
void PowerOff(benchmark::State& state) { runChain(state, {9.0f, 0.0f, 1.0f}); }
void Asleep(benchmark::State& state) { runChain(state, {9.0f, 1.0f, 1.0f, nullptr, true}); }
void BeautyDefaultBaseline(benchmark::State& state) {
    runChain(state, {9.0f, 1.0f, 1.0f, nullptr, false, true});
}
void Beast30dBBaseline(benchmark::State& state) { runChain(state, {30.0f, 1.0f, 0.0f, nullptr, false, true}); }
void VocalGoldBaseline(benchmark::State& state) {
    runChain(state, {9.0f, 1.0f, 1.0f, "Vocal Gold", false, true});
}

BENCHMARK(BeautyDefault);
BENCHMARK(Beast30dB);
BENCHMARK(VocalGold);
BENCHMARK(FlairOn);
BENCHMARK(DeEssOn);
BENCHMARK(PowerOff);
BENCHMARK(Asleep);
BENCHMARK(BeautyDefaultBaseline);
BENCHMARK(Beast30dBBaseline);
BENCHMARK(VocalGoldBaseline);

}  // namespace

BENCHMARK_MAIN();
