// The engines' DC blocker channel by channel, for kernels whose fused multiply-add is one
// instruction and whose float lane set is wider than one: first the inputs' differences (x - x')
// of a whole block in the lane set V, then the recursion alone, y = fma(R, y', difference), one
// fused multiply-add and one store per doubled-rate sample, each channel its own chain (two
// chains side by side in stereo, so that they overlap). The same operations per sample as
// dcBlockPairSteps (dc_blocker_pair.h); a pair set cannot do better where combining the two
// channels into one register costs more than the second chain does.
#pragma once

#include <cstdint>

#include "effect/dc_blocker_pair.h"

// The differences of one channel's doubled-rate pairs t0[i], t1[i], in place: t0[i] - t1[i - 1]
// into t0[i] (t1[-1] is previousInput) and t1[i] - t0[i] into t1[i]; previousInput becomes the
// last t1. Groups run from the end, so that each reads t1 before it is overwritten. t1[-1] must
// be writable: it holds previousInput while the groups run, so that the first group needs no
// sample-by-sample tail, and gets its own value back.
template <class V>
void dcBlockDifferences(float& previousInput, float* t0, float* t1, int32_t n) {
    constexpr int32_t W = V::kWidth;
    if (n <= 0) return;
    const float last = t1[n - 1];
    const float beforeBlock = t1[-1];
    t1[-1] = previousInput;
    int32_t end = n;
    for (; end - W >= 0; end -= W) {
        const int32_t i = end - W;
        const typename V::Vec a = V::load(t0 + i);
        const typename V::Vec b = V::load(t1 + i);
        const typename V::Vec before = V::load(t1 + i - 1);
        V::store(t0 + i, V::sub(a, before));
        V::store(t1 + i, V::sub(b, a));
    }
    for (int32_t i = end - 1; i >= 0; --i) {
        const float a = t0[i];
        t0[i] = a - t1[i - 1];
        t1[i] = t1[i] - a;
    }
    t1[-1] = beforeBlock;
    previousInput = last;
}

// The recursion over the differences of kChannels channels, in place.
template <class F, int32_t kChannels>
void dcBlockRecursions(float R, float* const (&previousOutput)[kChannels], float* const (&t0)[kChannels],
                       float* const (&t1)[kChannels], int32_t n) {
    float y[kChannels];
    for (int32_t c = 0; c < kChannels; ++c) y[c] = *previousOutput[c];
    // Unrolled: the loop's own counting would otherwise cost as much as the recursion.
#pragma GCC unroll 4
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t c = 0; c < kChannels; ++c) {
            y[c] = F::fma(R, y[c], t0[c][i]);
            t0[c][i] = y[c];
        }
        for (int32_t c = 0; c < kChannels; ++c) {
            y[c] = F::fma(R, y[c], t1[c][i]);
            t1[c][i] = y[c];
        }
    }
    for (int32_t c = 0; c < kChannels; ++c) *previousOutput[c] = y[c];
}

// Both channels, or with kChannels 1 the left one alone, whose state the right one then takes.
template <class V, class F, int32_t kChannels>
void dcBlockChannels(float R, DcBlockerState left, DcBlockerState right, float* t0L, float* t1L, float* t0R,
                     float* t1R, int32_t n) {
    dcBlockDifferences<V>(left.previousInput, t0L, t1L, n);
    if constexpr (kChannels == 2) {
        dcBlockDifferences<V>(right.previousInput, t0R, t1R, n);
        dcBlockRecursions<F, 2>(R, {&left.previousOutput, &right.previousOutput}, {t0L, t0R}, {t1L, t1R}, n);
    } else {
        dcBlockRecursions<F, 1>(R, {&left.previousOutput}, {t0L}, {t1L}, n);
        right.previousInput = left.previousInput;
        right.previousOutput = left.previousOutput;
    }
}
