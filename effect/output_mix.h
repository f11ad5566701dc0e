// The chain's last stage, per sample: the engine crossfade with the output gain, Mix's blend of
// that with the dry input delayed by the oversampler's latency, the Power crossfade against the
// same dry input, and the VU power sum.
//
// Mix blends with linear (equal-gain) weights, tube x m + dry x (1 - m), Output applying to both
// (Auto Output's compensation to the tube alone). The two signals are in phase and, with Auto
// Output, about equally loud, so they add as amplitudes: equal-gain weights keep such a blend's
// level where the two ends are, at every m. Equal-power weights (sqrt m, sqrt (1 - m)) suit
// uncorrelated signals only: on correlated ones they bulge, by 3 dB at 50 %.
#pragma once

#include <array>
#include <cstdint>

#include "effect/dry_delay.h"

struct MixTracks {
    const float* outputGain;
    const float* beastMakeupGain;
    const float* engineMix;
    const float* powerMix;
    const float* mixAmount;  // 1 = tube alone; read only by a blending mix (kBlend)
    const float* dryGain;
    // The samples [beautyBegin, beautyEnd) are those where the engine crossfade is above 0, where
    // Beauty is in: one stretch, as the crossfade moves one way within a block (runningStretch).
    int32_t beautyBegin, beautyEnd;
};

// Inputs are read before the same samples' outputs are written, so out may be in. Each channel
// runs W = V::kWidth samples at a time in the float lane set V (math/lanes_scalar.h), each lane
// with exactly its own sample's operations (mixOne's); the power sum is added sample by sample
// in order. Returns sum plus the block's (outL^2 + outR^2) / 2. A group where the engine
// crossfade leaves Beauty in some samples and not in others (where it reaches 0) runs sample by
// sample. With kChannels 1 (a mono arrangement) the right channel is the left one: only the left
// is computed and written, and the sum takes its values for both, in the same order. Without
// kBlend (Mix at 100 % for the whole block) the tube's signal goes on as it is.
template <class V, int32_t kChannels = 2, bool kBlend = false>
float mixBlockLanes(const MixTracks& t, const float* inL, const float* inR, const float* beastL,
                    const float* beastR, const float* beautyL, const float* beautyR,
                    std::array<DryDelay, 2>& dryDelay, float* outL, float* outR, int32_t n, float sum) {
    using Vec = typename V::Vec;
    using S = typename V::Scalar;
    constexpr int32_t W = V::kWidth;
    // Mono: no right line; the right channel is the left one.
    const float* const dryLine[2] = {dryDelay[0].take(inL, n), kChannels == 2 ? dryDelay[1].take(inR, n) : nullptr};
    const auto mixOne = [&](int32_t i) {
        const float engine = t.engineMix[i];
        const float output = t.outputGain[i];
        const float makeup = t.beastMakeupGain[i];
        const auto wet = [&](float beast, float beauty) {
            return engine <= 0.0f ? beast * (output * makeup)
                                  : beauty * (engine * output) + beast * (((1.0f - engine) * output) * makeup);
        };
        const auto blend = [&](float tube, float dry) {
            if constexpr (kBlend) {
                const float mix = t.mixAmount[i];
                return tube * mix + dry * (t.dryGain[i] * (1.0f - mix));
            } else {
                return tube;
            }
        };
        const float dryL = dryLine[0][i];
        const float left = S::fma(t.powerMix[i], blend(wet(beastL[i], beautyL[i]), dryL) - dryL, dryL);
        float right = left;
        if constexpr (kChannels == 2) {
            const float dryR = dryLine[1][i];
            right = S::fma(t.powerMix[i], blend(wet(beastR[i], beautyR[i]), dryR) - dryR, dryR);
        }
        outL[i] = left;
        if constexpr (kChannels == 2) outR[i] = right;
        sum += (left * left + right * right) * 0.5f;
    };
    int32_t i = 0;
    for (; i + W <= n; i += W) {
        const bool beautyIn = i >= t.beautyBegin && i + W <= t.beautyEnd;
        const bool beautyOut = i + W <= t.beautyBegin || i >= t.beautyEnd;
        if (!beautyIn && !beautyOut) [[unlikely]] {
            for (int32_t l = 0; l < W; ++l) mixOne(i + l);
            continue;
        }
        const Vec dryL = V::load(dryLine[0] + i);
        const Vec dryR = kChannels == 2 ? V::load(dryLine[1] + i) : dryL;
        const Vec output = V::load(t.outputGain + i);
        const Vec makeup = V::load(t.beastMakeupGain + i);
        const Vec power = V::load(t.powerMix + i);
        Vec mix{}, dryWeight{};
        if constexpr (kBlend) {
            mix = V::load(t.mixAmount + i);
            dryWeight = V::mul(V::load(t.dryGain + i), V::sub(V::splat(1.0f), mix));
        }        // One channel's wet signal and output, the same operations for either.
        const auto mixChannel = [&](const float* beast, const float* beauty, const Vec dry) {
            Vec wet;
            if (beautyOut) {
                wet = V::mul(V::load(beast + i), V::mul(output, makeup));
            } else {
                const Vec engine = V::load(t.engineMix + i);
                const Vec beautyGain = V::mul(engine, output);
                const Vec beastGain = V::mul(V::mul(V::sub(V::splat(1.0f), engine), output), makeup);
                wet = V::add(V::mul(V::load(beauty + i), beautyGain), V::mul(V::load(beast + i), beastGain));
            }
            if constexpr (kBlend) wet = V::add(V::mul(wet, mix), V::mul(dry, dryWeight));
            return V::fma(power, V::sub(wet, dry), dry);
        };
        const Vec left = mixChannel(beastL, beautyL, dryL);
        const Vec right = kChannels == 2 ? mixChannel(beastR, beautyR, dryR) : left;
        V::store(outL + i, left);
        if constexpr (kChannels == 2) V::store(outR + i, right);
        alignas(32) float terms[W];
        V::store(terms, V::mul(V::add(V::mul(left, left), V::mul(right, right)), V::splat(0.5f)));
        for (int32_t l = 0; l < W; ++l) sum += terms[l];
    }
    for (; i < n; ++i) mixOne(i);
    dryDelay[0].keep(n);
    if constexpr (kChannels == 2) dryDelay[1].keep(n);
    return sum;
}
