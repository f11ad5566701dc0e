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

// A pair set whose fused multiply-add is emulated in double (Sse2Pair) offers fmaOfWidened, the
// fused multiply-add of floats held widened: the recursion then carries its outputs widened from
// step to step, with no conversion on its chain.
template <class P>
concept CarriesWidened = requires(typename P::Double d) { P::fmaOfWidened(d, d, d); };

// The type a recursion carries its floats in. Chosen by specialisation on P rather than by
// std::conditional, whose vector-type arguments would drop their alignment attributes.
template <class P>
struct CarriedFloat {
    using Type = typename P::Float;
};
template <CarriesWidened P>
struct CarriedFloat<P> {
    using Type = typename P::Double;
};

template <class P>
void dcBlockPair(float R, DcBlockerState left, DcBlockerState right, float* t0L, float* t1L, float* t0R,
                 float* t1R, int32_t n) {
    using Float = typename P::Float;
    using Carried = typename CarriedFloat<P>::Type;
    const auto carried = [](Float x) -> Carried {
        if constexpr (CarriesWidened<P>) {
            return P::widen(x);
        } else {
            return x;
        }
    };
    const auto plain = [](Carried x) -> Float {
        if constexpr (CarriesWidened<P>) {
            return P::narrow(x);
        } else {
            return x;
        }
    };
    const Carried r = carried(P::splat(R));
    // r times the previous output plus the input's difference, fused.
    const auto step = [&](Carried previous, Float difference) -> Carried {
        if constexpr (CarriesWidened<P>) {
            return P::fmaOfWidened(r, previous, P::widen(difference));
        } else {
            return P::fma(r, previous, difference);
        }
    };
    Float in = P::make(left.previousInput, right.previousInput);
    Carried out = carried(P::make(left.previousOutput, right.previousOutput));
    for (int32_t i = 0; i < n; ++i) {
        const Float a = P::make(t0L[i], t0R[i]);
        const Float b = P::make(t1L[i], t1R[i]);
        const Carried d0 = step(out, P::sub(a, in));
        const Carried d1 = step(d0, P::sub(b, a));
        const Float f0 = plain(d0);
        const Float f1 = plain(d1);
        t0L[i] = P::left(f0);
        t0R[i] = P::right(f0);
        t1L[i] = P::left(f1);
        t1R[i] = P::right(f1);
        in = b;
        out = d1;
    }
    left.previousInput = P::left(in);
    left.previousOutput = P::left(plain(out));
    right.previousInput = P::right(in);
    right.previousOutput = P::right(plain(out));
}
