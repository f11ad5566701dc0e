// The engines' DC blocker, y = R y' + (x - x') over the doubled-rate pairs t0[i], t1[i] (t0 the
// earlier), for both channels side by side in the kernel's pair set P (stereo_pair.h): each
// blocker is a short serial recursion, and one recursion carries both. Each channel gets exactly
// its own blocker's values.
#pragma once

#include <cstdint>

struct DcBlockerState {
    float& previousInput;
    float& previousOutput;
};

template <class P>
void dcBlockPair(float R, DcBlockerState left, DcBlockerState right, float* t0L, float* t1L, float* t0R,
                 float* t1R, int32_t n) {
    using Float = typename P::Float;
    if constexpr (requires(typename P::Double d) { P::fmaOfWidened(d, d, d); }) {
        // The pair set carries the outputs widened between its fused multiply-adds (Sse2Pair).
        using Double = typename P::Double;
        const Double r = P::widen(P::splat(R));
        Float in = P::make(left.previousInput, right.previousInput);
        Double out = P::widen(P::make(left.previousOutput, right.previousOutput));
        for (int32_t i = 0; i < n; ++i) {
            const Float a = P::make(t0L[i], t0R[i]);
            const Float b = P::make(t1L[i], t1R[i]);
            const Double d0 = P::fmaOfWidened(r, out, P::widen(P::sub(a, in)));
            const Double d1 = P::fmaOfWidened(r, d0, P::widen(P::sub(b, a)));
            const Float f0 = P::narrow(d0);
            const Float f1 = P::narrow(d1);
            t0L[i] = P::left(f0);
            t0R[i] = P::right(f0);
            t1L[i] = P::left(f1);
            t1R[i] = P::right(f1);
            in = b;
            out = d1;
        }
        left.previousInput = P::left(in);
        right.previousInput = P::right(in);
        left.previousOutput = P::left(P::narrow(out));
        right.previousOutput = P::right(P::narrow(out));
    } else {
        const Float r = P::splat(R);
        Float in = P::make(left.previousInput, right.previousInput);
        Float out = P::make(left.previousOutput, right.previousOutput);
        for (int32_t i = 0; i < n; ++i) {
            const Float a = P::make(t0L[i], t0R[i]);
            const Float b = P::make(t1L[i], t1R[i]);
            const Float d0 = P::fma(r, out, P::sub(a, in));
            const Float d1 = P::fma(r, d0, P::sub(b, a));
            t0L[i] = P::left(d0);
            t0R[i] = P::right(d0);
            t1L[i] = P::left(d1);
            t1R[i] = P::right(d1);
            in = b;
            out = d1;
        }
        left.previousInput = P::left(in);
        left.previousOutput = P::left(out);
        right.previousInput = P::right(in);
        right.previousOutput = P::right(out);
    }
}
