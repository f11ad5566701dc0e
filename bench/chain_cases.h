// The cases the chain's cost is measured on, and the signal they play: shared by the Google
// Benchmark program (time per frame) and the frame driver (instructions per frame under qemu),
// so both measure the same settings on the same input. 48 kHz in 256-frame blocks.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effect/parameter_index.h"
#include "effect/velvetron.h"

namespace bench {

constexpr int32_t kBlockFrames = 256;
constexpr double kSampleRate = 48000.0;
// Blocks played before measuring, so glides settle (and a silent chain falls asleep).
constexpr int kSettleBlocks = 200;

struct ChainSetup {
    float drive = 9.0f;
    float power = 1.0f;
    float engine = 1.0f;
    const char* preset = nullptr;  // a preset's name instead of the controls above
    bool silent = false;
    bool baselineKernels = false;  // the baseline set, as on an x86-64 processor without FMA
    float flair = 0.0f;
    float deess = 0.0f;
    float mix = 100.0f;
    float autoOutput = 0.0f;
};

struct ChainCase {
    const char* name;
    ChainSetup setup;
};

// The *Baseline cases force the baseline kernel set, which processors without FMA run.
inline constexpr ChainCase kChainCases[] = {
    {"BeautyDefault", {}},
    {"Beast30dB", {.drive = 30.0f, .engine = 0.0f}},
    {"VocalGold", {.preset = "Vocal Gold"}},
    {"FlairOn", {.flair = 1.0f}},
    {"DeEssOn", {.deess = 4.0f}},
    {"PowerOff", {.power = 0.0f}},
    {"Asleep", {.silent = true}},
    {"BeautyDefaultBaseline", {.baselineKernels = true}},
    {"Beast30dBBaseline", {.drive = 30.0f, .engine = 0.0f, .baselineKernels = true}},
    {"VocalGoldBaseline", {.preset = "Vocal Gold", .baselineKernels = true}},
    // Mix 50 % and Auto Output On: the blend with the dry signal in the output mix.
    {"MixHalfAutoOn", {.mix = 50.0f, .autoOutput = 1.0f}},
    {"MixHalfAutoOnBaseline", {.baselineKernels = true, .mix = 50.0f, .autoOutput = 1.0f}},
};

inline const ChainCase* findChainCase(const char* name) {
    for (const ChainCase& c : kChainCases)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

inline int32_t presetIndex(const Velvetron& fx, const char* name) {
    for (int32_t i = 0; i < fx.numPresets(); ++i)
        if (std::strcmp(fx.preset(i).name, name) == 0) return i;
    return -1;
}

// Rate, block length, kernel set and controls of a case; false when its preset is missing.
inline bool configureChain(Velvetron& fx, const ChainSetup& setup) {
    if (setup.baselineKernels) fx.useKernelSet(ChainKernelSet::Baseline);
    fx.sampleRate = kSampleRate;
    fx.maxBlockSize = kBlockFrames;
    if (setup.preset != nullptr) {
        const int32_t index = presetIndex(fx, setup.preset);
        if (index < 0) return false;
        fx.setProgram(index);
        return true;
    }
    fx.setParameterPlain(kDrive, setup.drive);
    fx.setParameterPlain(kPower, setup.power);
    fx.setParameterPlain(kEngine, setup.engine);
    fx.setParameterPlain(kFlair, setup.flair);
    fx.setParameterPlain(kDeess, setup.deess);
    fx.setParameterPlain(kMix, setup.mix);
    fx.setParameterPlain(kAutoOutput, setup.autoOutput);
    return true;
}

// A second of noise from a fixed generator (or silence), played in a loop one block at a time.
class LoopedSignal {
public:
    explicit LoopedSignal(bool silent) : left(48000, 0.0f), right(48000, 0.0f) {
        if (silent) return;
        uint32_t seed = 12345u;
        for (size_t i = 0; i < left.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            left[i] = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
            seed = seed * 1664525u + 1013904223u;
            right[i] = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
        }
    }

    // The next block of `frames` into the two buffers; a null right takes only the left side
    // (mono).
    void next(float* blockLeft, float* blockRight, int32_t frames = kBlockFrames) {
        const size_t count = static_cast<size_t>(frames);
        if (position + count > left.size()) position = 0;
        std::memcpy(blockLeft, &left[position], count * sizeof(float));
        if (blockRight != nullptr) std::memcpy(blockRight, &right[position], count * sizeof(float));
        position += count;
    }

private:
    std::vector<float> left, right;
    size_t position = 0;
};

}  // namespace bench
