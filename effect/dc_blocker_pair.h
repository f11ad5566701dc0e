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
