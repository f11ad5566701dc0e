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

// Inputs are read before the same sample's outputs are written, so out may be in. Both channels
// run side by side in the pair set P (stereo_pair.h), each with exactly its own values.
// Returns sum plus the block's (outL^2 + outR^2) / 2, added sample by sample.
template <class P>
float mixBlock(const MixTracks& t, const float* inL, const float* inR, const float* beastL,
               const float* beastR, const float* beautyL, const float* beautyR,
               std::array<DryDelay, 2>& dryDelay, float* outL, float* outR, int32_t n, float sum) {
    using Float = typename P::Float;
    for (int32_t i = 0; i < n; ++i) {
        const float engine = t.engineMix[i];
        const float output = t.outputGain[i];
        const float makeup = t.beastMakeupGain[i];
        const Float beastOut = P::make(beastL[i], beastR[i]);
        const Float wet = engine <= 0.0f
                              ? P::mul(beastOut, P::splat(output * makeup))
                              : P::add(P::mul(P::make(beautyL[i], beautyR[i]), P::splat(engine * output)),
                                       P::mul(beastOut, P::splat(((1.0f - engine) * output) * makeup)));
        const Float dry = P::make(dryDelay[0].step(inL[i]), dryDelay[1].step(inR[i]));
        const Float out = P::fma(P::splat(t.powerMix[i]), P::sub(wet, dry), dry);
        const float left = P::left(out);
        const float right = P::right(out);
        outL[i] = left;
        outR[i] = right;
        sum += (left * left + right * right) * 0.5f;
    }
    return sum;
}
