// The engines' DC blocker, y = R y' + (x - x') over the doubled-rate pairs t0[i], t1[i] (t0 the
// earlier), for both channels in one loop: each blocker is a short serial recursion, and running
// the two side by side lets them overlap. Each channel gets exactly its own blocker's values.
#pragma once

#include <cstdint>

struct DcBlockerState {
    float& previousInput;
    float& previousOutput;
};

template <class F>
void dcBlockPair(float R, DcBlockerState left, DcBlockerState right, float* t0L, float* t1L, float* t0R,
                 float* t1R, int32_t n) {
    float inL = left.previousInput, outL = left.previousOutput;
    float inR = right.previousInput, outR = right.previousOutput;
    for (int32_t i = 0; i < n; ++i) {
        const float aL = t0L[i], bL = t1L[i];
        const float aR = t0R[i], bR = t1R[i];
        const float d0L = F::fma(R, outL, aL - inL);
        const float d0R = F::fma(R, outR, aR - inR);
        const float d1L = F::fma(R, d0L, bL - aL);
        const float d1R = F::fma(R, d0R, bR - aR);
        t0L[i] = d0L;
        t1L[i] = d1L;
        t0R[i] = d0R;
        t1R[i] = d1R;
        inL = bL;
        outL = d1L;
        inR = bR;
        outR = d1R;
    }
    left.previousInput = inL;
    left.previousOutput = outL;
    right.previousInput = inR;
    right.previousOutput = outR;
}

// The same over a stereo lane set S (see Sse2StereoLanes), the left channel in one lane and the
// right in the other: one recursion carries both.
template <class S>
void dcBlockStereo(float R, DcBlockerState left, DcBlockerState right, float* t0L, float* t1L, float* t0R,
                   float* t1R, int32_t n) {
    using Vec = typename S::Vec;
    const Vec r = S::splat(R);
    Vec in = S::make(left.previousInput, right.previousInput);
    Vec out = S::make(left.previousOutput, right.previousOutput);
    for (int32_t i = 0; i < n; ++i) {
        const Vec a = S::load(t0L + i, t0R + i);
        const Vec b = S::load(t1L + i, t1R + i);
        const Vec d0 = S::fma(r, out, S::sub(a, in));
        const Vec d1 = S::fma(r, d0, S::sub(b, a));
        S::store(t0L + i, t0R + i, d0);
        S::store(t1L + i, t1R + i, d1);
        in = b;
        out = d1;
    }
    left.previousInput = S::left(in);
    left.previousOutput = S::left(out);
    right.previousInput = S::right(in);
    right.previousOutput = S::right(out);
}
