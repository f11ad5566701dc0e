#include "effect/de_esser.h"

#include <algorithm>
#include <cmath>

#include "effect/smoothing.h"
#include "framework/portable_math.h"
#include "effect/kernel_arithmetic.h"
#include "effect/stereo_pair.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kSplitHz = 6000.0f;
constexpr float kSplitFractionOfRate = 0.45f;
constexpr float kSqrtTwo = 1.4142f;
// Time constants as ms * 0.001 in float.
constexpr float kAttackSeconds = 0.5f * 0.001f;
constexpr float kReleaseSeconds = 60.0f * 0.001f;

constexpr float kSilentLevel = 0.000001f;
constexpr float kSilentDb = -120.0f;
constexpr float kHalfKneeDb = 6.0f;
constexpr float kMaxCutDb = 12.0f;
constexpr float kMaxCutExponent = -0.6f;  // 10^-0.6: a 12 dB cut

}  // namespace

void DeEsser::prepare(float sampleRateF) {
    float f = std::min(kSplitFractionOfRate * sampleRateF, kSplitHz);
    if (f < 1.0f) f = 1.0f;
    const float w = f * kTwoPi / sampleRateF;
    const float c = zar::math::cosf(w);
    const float s = zar::math::sinf(w);
    const float alpha = s / kSqrtTwo;
    const float n = 1.0f / (1.0f + alpha);
    for (DeEssSplit& split : deEssSplit) {
        split.b0 = (1.0f - c) * 0.5f * n;
        split.b1 = (1.0f - c) * n;
        split.b2 = split.b0;
        split.a1 = -2.0f * c * n;
        split.a2 = (1.0f - alpha) * n;
    }
    deEssAttack = onePoleCoefficient(kAttackSeconds, sampleRateF);
    deEssRelease = onePoleCoefficient(kReleaseSeconds, sampleRateF);
}

void DeEsser::reset() {
    for (DeEssSplit& split : deEssSplit) {
        split.z1 = 0.0f;
        split.z2 = 0.0f;
    }
    deEssEnvelope = 0.0f;
    deEssGain = 1.0f;
    deEssStep = 0.0f;
    deEssPhase = 0;
}

float DeEsser::thresholdDb(float amount) { return std::fma(amount, -3.5f, -6.0f); }

namespace {

// The gain's exponent (of ten) for a level in dB over the threshold: the soft knee, the ratio and
// the limit of the cut.
float cutExponent(float level, float thresholdDb) {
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

bool audible(float envelope) { return envelope > kSilentLevel; }

}  // namespace

float DeEsser::targetGain(float envelope, float thresholdDb) {
    const float level = audible(envelope) ? 20.0f * zar::math::log10f(envelope) : kSilentDb;
    return zar::math::exp10f(cutExponent(level, thresholdDb));
}

void DeEsser::targetGains(const float (&envelopes)[2], float thresholdDb, float (&gains)[2]) {
    // A silent lane takes the logarithm of 1 instead, and leaves it unused.
    const float logArguments[2] = {audible(envelopes[0]) ? envelopes[0] : 1.0f,
                                   audible(envelopes[1]) ? envelopes[1] : 1.0f};
    float logs[2];
    zar::math::log10f(logArguments, logs);
    float exponents[2];
    for (int l = 0; l < 2; ++l) {
        const float level = audible(envelopes[l]) ? 20.0f * logs[l] : kSilentDb;
        exponents[l] = cutExponent(level, thresholdDb);
    }
    zar::math::exp10f(exponents, gains);
}

void DeEsser::process(float amount, float threshold, float xL, float xR, float& yL, float& yR) {
    using P = ScalarPair<StdFma>;
    DeEsserRun<P> run(*this);
    const P::Float y = run.step(amount > kActiveAbove, threshold, P::make(xL, xR));
    run.storeTo(*this);
    yL = P::left(y);
    yR = P::right(y);
}

bool DeEsser::atRest() const {
    return deEssEnvelope <= 1e-10f && deEssGain + deEssStep == deEssGain &&
           std::fma(1.0f - deEssGain, kGlide, deEssGain) == deEssGain;
}
