// The de-esser's gain curve: the envelope's level in dB against the threshold, a 12 dB soft knee,
// ratio 1 + y/8 limited to 1..3, cut y r/(r+1) dB limited to 12 dB, and the gain 10^(-cut/20).
// Also in steps for four envelopes at once, for a block to spread between its samples.
#pragma once

#include "math/portable_math_lanes.h"

namespace de_ess_gain {

inline constexpr float kSilentLevel = 0.000001f;
inline constexpr float kSilentDb = -120.0f;
inline constexpr float kHalfKneeDb = 6.0f;
inline constexpr float kMaxCutDb = 12.0f;
inline constexpr float kMaxCutExponent = -0.6f;  // 10^-0.6: a 12 dB cut

inline bool audible(float envelope) { return envelope > kSilentLevel; }

// The gain's exponent (of ten) for a level in dB against the threshold; for one float, or for
// lanes of them (each lane's branch computed and selected, so each gets the float's bits).
template <class T>
inline T cutExponent(T level, float thresholdDb) {
    const auto splat = [](float x) { return T{} + x; };
    const T over = level - thresholdDb;
    const T into = over + kHalfKneeDb;
    // Below the knee no cut, within it a quadratic 12 dB wide, above it the excess.
    const T y = over <= -kHalfKneeDb ? splat(0.0f) : (over < kHalfKneeDb ? into * into / 24.0f : over);
    // std::clamp(1 + y/8, 1, 3)
    const T free = 1.0f + y * 0.125f;
    const T ratio = free < 1.0f ? splat(1.0f) : (3.0f < free ? splat(3.0f) : free);
    const T cut = y * ratio / (ratio + 1.0f);
    return cut > kMaxCutDb ? splat(kMaxCutExponent) : cut * -0.05f;
}

}  // namespace de_ess_gain

// Four gain targets worked out in three steps, each a dependent chain of its own, all lanes at once.
struct DeEssTargetQuad {
    using Lanes = math::FloatLanes4;
    Lanes envelopes;
    Lanes values;  // the logarithms, then the exponents, then the gains

    void takeLogarithms() {
        // A silent lane takes the logarithm of 1 instead, and leaves it unused.
        values = math::log10f(audible() ? envelopes : Lanes{} + 1.0f);
    }
    void takeExponents(float thresholdDb) {
        const Lanes level = audible() ? 20.0f * values : Lanes{} + de_ess_gain::kSilentDb;
        values = de_ess_gain::cutExponent(level, thresholdDb);
    }
    void takeGains() { values = math::exp10f(values); }

private:
    math::MaskLanes4 audible() const { return envelopes > de_ess_gain::kSilentLevel; }
};
