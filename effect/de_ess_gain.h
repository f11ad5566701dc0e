// The de-esser's gain curve: the envelope's level in dB against the threshold, a 12 dB soft knee,
// ratio 1 + y/8 limited to 1..3, cut y r/(r+1) dB limited to 12 dB, and the gain 10^(-cut/20).
// Also in steps for four envelopes at once, for a block to spread between its samples.
#pragma once

#include <array>

#include "math/portable_math_lanes.h"

namespace de_ess_gain {

inline constexpr float kSilentLevel = 0.000001f;
inline constexpr float kSilentDb = -120.0f;
inline constexpr float kHalfKneeDb = 6.0f;
inline constexpr float kMaxCutDb = 12.0f;
inline constexpr float kMaxCutExponent = -0.6f;  // 10^-0.6: a 12 dB cut

inline bool audible(float envelope) { return envelope > kSilentLevel; }

// The gain's exponent (of ten) for a level in dB against the threshold, in each lane of the float
// lane set F (each lane's branch computed and selected, so each gets the single float's bits).
template <class F>
inline typename F::Vec cutExponent(typename F::Vec level, float thresholdDb) {
    using V = typename F::Vec;
    const auto c = [](float x) { return F::splat(x); };
    const V over = F::sub(level, c(thresholdDb));
    const V into = F::add(over, c(kHalfKneeDb));
    // Below the knee no cut, within it a quadratic 12 dB wide, above it the excess.
    const V y = F::select(F::lessEqual(over, c(-kHalfKneeDb)), c(0.0f),
                          F::select(F::less(over, c(kHalfKneeDb)), F::div(F::mul(into, into), c(24.0f)), over));
    // std::clamp(1 + y/8, 1, 3)
    const V free = F::add(c(1.0f), F::mul(y, c(0.125f)));
    const V ratio = F::select(F::less(free, c(1.0f)), c(1.0f), F::select(F::less(c(3.0f), free), c(3.0f), free));
    const V cut = F::div(F::mul(y, ratio), F::add(ratio, c(1.0f)));
    return F::select(F::greater(cut, c(kMaxCutDb)), c(kMaxCutExponent), F::mul(cut, c(-0.05f)));
}

}  // namespace de_ess_gain

// Four gain targets worked out in three steps, each a dependent chain of its own: the curve in the
// float lane set F (four lanes, or one), the logarithms and powers in the double lane set D, both
// the kernel's; each lane gets the single target's bits.
template <class F, class D>
struct DeEssTargetQuad {
    static_assert(4 % F::kWidth == 0, "whole groups of lanes");
    using Quad = std::array<float, 4>;
    Quad envelopes;
    Quad values;  // the logarithms, then the exponents, then the gains

    void takeLogarithms() {
        // A silent lane takes the logarithm of 1 instead, and leaves it unused.
        Quad arguments;
        for (int i = 0; i < 4; i += F::kWidth) {
            const typename F::Vec envelope = F::load(&envelopes[i]);
            F::store(&arguments[i], F::select(audible(envelope), envelope, F::splat(1.0f)));
        }
        values = math::log10f<D>(arguments);
    }
    void takeExponents(float thresholdDb) {
        for (int i = 0; i < 4; i += F::kWidth) {
            const typename F::Vec decibels = F::mul(F::splat(20.0f), F::load(&values[i]));
            const typename F::Vec level =
                F::select(audible(F::load(&envelopes[i])), decibels, F::splat(de_ess_gain::kSilentDb));
            F::store(&values[i], de_ess_gain::cutExponent<F>(level, thresholdDb));
        }
    }
    void takeGains() { values = math::exp10f<D>(values); }

private:
    static typename F::Mask audible(typename F::Vec envelope) {
        return F::greater(envelope, F::splat(de_ess_gain::kSilentLevel));
    }
};
