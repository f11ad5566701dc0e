// The chain's last stage, per sample: the engine crossfade with the output gain, the Power
// crossfade against the dry input delayed by the oversampler's latency, and the VU power sum.
#pragma once

#include <array>
#include <cstdint>

#include "effect/dry_delay.h"

struct MixTracks {
    const float* outputGain;
    const float* beastMakeupGain;
    const float* engineMix;
    const float* powerMix;
};

// Inputs are read before the same sample's outputs are written, so out may be in.
// Returns sum plus the block's (outL^2 + outR^2) / 2, added sample by sample.
template <class F>
float mixBlock(const MixTracks& t, const float* inL, const float* inR, const float* beastL,
               const float* beastR, const float* beautyL, const float* beautyR,
               std::array<DryDelay, 2>& dryDelay, float* outL, float* outR, int32_t n, float sum) {
    const float* beast[2] = {beastL, beastR};
    const float* beauty[2] = {beautyL, beautyR};
    for (int32_t i = 0; i < n; ++i) {
        const float x[2] = {inL[i], inR[i]};
        const float engine = t.engineMix[i];
        const float output = t.outputGain[i];
        const float makeup = t.beastMakeupGain[i];
        float out[2];
        for (int ch = 0; ch < 2; ++ch) {
            const float beastOut = beast[ch][i];
            const float beautyOut = beauty[ch][i];
            const float wet = engine <= 0.0f
                                  ? beastOut * (output * makeup)
                                  : beautyOut * (engine * output) +
                                        beastOut * (((1.0f - engine) * output) * makeup);
            const float dry = dryDelay[ch].step(x[ch]);
            out[ch] = F::fma(t.powerMix[i], wet - dry, dry);
        }
        outL[i] = out[0];
        outR[i] = out[1];
        sum += (out[0] * out[0] + out[1] * out[1]) * 0.5f;
    }
    return sum;
}
