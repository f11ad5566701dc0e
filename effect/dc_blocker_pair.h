// The engines' DC blocker, y = R y' + (x - x') over the doubled-rate pairs t0[i], t1[i] (t0 the
// earlier), for both channels side by side in the kernel's pair set P (stereo_pair.h): each
// blocker is a short serial recursion, and one recursion carries both. Each channel gets exactly
// its own blocker's values. With a one-channel P (stereo_pair.h) only the left samples are
// written, and both states take the left one's.
#pragma once

#include <cstdint>

#include "effect/stereo_pair.h"

struct DcBlockerState {
    float& previousInput;
    float& previousOutput;
};

// A pair set whose fused multiply-add is emulated in double (sse2::Pair) offers fmaOfWidened, the
// fused multiply-add of floats held widened: the recursion then carries its outputs widened from
// step to step, with no conversion on its chain.
template <class P>
concept CarriesWidened = requires(typename P::Double d) { P::fmaOfWidened(d, d, d); };

// How a recursion carries its floats from step to step: as floats, or widened where the pair set
// offers it; step is r times the previous output plus the input's difference, fused. Chosen by
// specialisation on P rather than by std::conditional, whose vector-type arguments would drop
// their alignment attributes.
template <class P>
struct CarriedFloat {
    using Type = typename P::Float;
    static Type carry(typename P::Float x) { return x; }
    static typename P::Float plain(Type x) { return x; }
    static Type step(Type r, Type previous, typename P::Float difference) { return P::fma(r, previous, difference); }
};
template <CarriesWidened P>
struct CarriedFloat<P> {
    using Type = typename P::Double;
    static Type carry(typename P::Float x) { return P::widen(x); }
    static typename P::Float plain(Type x) { return P::narrow(x); }
    static Type step(Type r, Type previous, typename P::Float difference) {
        return P::fmaOfWidened(r, previous, P::widen(difference));
    }
};

// Samples begin .. n - 1 one step at a time, from the states as the previous sample left them.
template <class P>
void dcBlockPairSteps(float R, DcBlockerState left, DcBlockerState right, float* t0L, float* t1L, float* t0R,
                      float* t1R, int32_t begin, int32_t n) {
    using Float = typename P::Float;
    using C = CarriedFloat<P>;
    using Carried = typename C::Type;
    const Carried r = C::carry(P::splat(R));
    Float in = P::make(left.previousInput, right.previousInput);
    Carried out = C::carry(P::make(left.previousOutput, right.previousOutput));
    for (int32_t i = begin; i < n; ++i) {
        const Float a = P::make(t0L[i], t0R[i]);
        const Float b = P::make(t1L[i], t1R[i]);
        const Carried d0 = C::step(r, out, P::sub(a, in));
        const Carried d1 = C::step(r, d0, P::sub(b, a));
        const Float f0 = C::plain(d0);
        const Float f1 = C::plain(d1);
        t0L[i] = P::left(f0);
        t1L[i] = P::left(f1);
        if constexpr (!OneChannel<P>) {
            t0R[i] = P::right(f0);
            t1R[i] = P::right(f1);
        }
        in = b;
        out = d1;
    }
    left.previousInput = P::left(in);
    left.previousOutput = P::left(C::plain(out));
    right.previousInput = P::right(in);
    right.previousOutput = P::right(C::plain(out));
}

// A pair set may have a loop of its own beside this one, with the same results
// (dc_blocker_pair_neon.h), and then says so here.
template <class P>
inline constexpr bool kPairHasDcLoop = false;
template <class P>
void dcBlockPair(float R, DcBlockerState left, DcBlockerState right, float* t0L, float* t1L, float* t0R,
                 float* t1R, int32_t n) {
    dcBlockPairSteps<P>(R, left, right, t0L, t1L, t0R, t1R, 0, n);
}
