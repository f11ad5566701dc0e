// The de-esser's gain curve: the envelope's level in dB against the threshold, a 12 dB soft knee,
// ratio 1 + y/8 limited to 1..3, cut y r/(r+1) dB limited to 12 dB, and the gain 10^(-cut/20).
// Also in steps for two envelopes at once, for a block to spread between its samples.
#pragma once

#include <algorithm>

#include "framework/portable_math_pairs.h"

namespace de_ess_gain {

inline constexpr float kSilentLevel = 0.000001f;
inline constexpr float kSilentDb = -120.0f;
inline constexpr float kHalfKneeDb = 6.0f;
inline constexpr float kMaxCutDb = 12.0f;
inline constexpr float kMaxCutExponent = -0.6f;  // 10^-0.6: a 12 dB cut

inline bool audible(float envelope) { return envelope > kSilentLevel; }

// The gain's exponent (of ten) for a level in dB against the threshold.
inline float cutExponent(float level, float thresholdDb) {
    const float over = level - thresholdDb;
    float y;
    if (over <= -kHalfKneeDb) {
        y = 0.0f;
    } else if (over < kHalfKneeDb) {
        const float into = over + kHalfKneeDb;
        y = into * into / 24.0f;  // quadratic knee, 12 dB wide
    } else {
        y = over;
    }
    const float ratio = std::clamp(1.0f + y * 0.125f, 1.0f, 3.0f);
    const float cut = y * ratio / (ratio + 1.0f);
    return cut > kMaxCutDb ? kMaxCutExponent : cut * -0.05f;
}

}  // namespace de_ess_gain

// Two gain targets worked out in three steps, each a dependent chain of its own.
struct DeEssTargetPair {
    float envelopes[2];
    float values[2];  // the logarithms, then the exponents, then the gains

    void takeLogarithms() {
        // A silent lane takes the logarithm of 1 instead, and leaves it unused.
        const float arguments[2] = {de_ess_gain::audible(envelopes[0]) ? envelopes[0] : 1.0f,
                                    de_ess_gain::audible(envelopes[1]) ? envelopes[1] : 1.0f};
        zar::math::log10f(arguments, values);
    }
    void takeExponents(float thresholdDb) {
        for (int l = 0; l < 2; ++l) {
            const float level = de_ess_gain::audible(envelopes[l]) ? 20.0f * values[l] : de_ess_gain::kSilentDb;
            values[l] = de_ess_gain::cutExponent(level, thresholdDb);
        }
    }
    void takeGains() {
        const float exponents[2] = {values[0], values[1]};
        zar::math::exp10f(exponents, values);
    }
};
