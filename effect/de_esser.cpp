/*
 * Sets the de-esser's coefficients, clears its running state and steps it sample by sample through
 * DeEsserRun, whose arithmetic block() shares. prepare() leaves the running state alone, and
 * reset() leaves the coefficients.
 */
#include "effect/de_esser.h"

#include <algorithm>
#include <cmath>

#include "effect/smoothing.h"
#include "effect/stereo_pair.h"
#include "math/lanes_scalar.h"
#include "math/portable_math.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kSplitHz = 6000.0f;
constexpr float kSplitFractionOfRate = 0.45f;
constexpr float kSqrtTwo = 1.4142f;
// Time constants as ms * 0.001 in float.
constexpr float kAttackSeconds = 0.5f * 0.001f;
constexpr float kReleaseSeconds = 60.0f * 0.001f;

}  // namespace

void DeEsser::prepare(float sampleRateF) {
    // Keeps the corner below half the rate: 48000 Hz gives 6000, 8000 Hz gives 3600.
    float f = std::min(kSplitFractionOfRate * sampleRateF, kSplitHz);
    if (f < 1.0f) f = 1.0f;
    const float w = f * kTwoPi / sampleRateF;
    const float c = math::cosf(w);
    const float s = math::sinf(w);
    const float alpha = s / kSqrtTwo;
    const float n = 1.0f / (1.0f + alpha);
    for (DeEssSplit& split : splits) {
        split.b0 = (1.0f - c) * 0.5f * n;
        split.b1 = (1.0f - c) * n;
        split.b2 = split.b0;
        split.a1 = -2.0f * c * n;
        split.a2 = (1.0f - alpha) * n;
    }
    attack = onePoleCoefficient(kAttackSeconds, sampleRateF);
    release = onePoleCoefficient(kReleaseSeconds, sampleRateF);
}

void DeEsser::reset() {
    for (DeEssSplit& split : splits) {
        split.z1 = 0.0f;
        split.z2 = 0.0f;
    }
    envelope = 0.0f;
    gain = 1.0f;
    gainStep = 0.0f;
    phase = 0;
    carried = 0;
    // Otherwise the next block would skip splitting its first samples and use old bands.
    pendingBegin = pendingEnd = 0;
}

float DeEsser::thresholdDb(float amount) { return std::fma(amount, -3.5f, -6.0f); }

float DeEsser::targetGain(float envelope, float thresholdDb) {
    using namespace de_ess_gain;
    // Silence skips the logarithm, so an envelope of 0 is safe. Envelope 1 against -13 dB: y 13,
    // ratio 2.625, cut about 9.4 dB, gain about 0.34.
    const float level = audible(envelope) ? 20.0f * math::log10f(envelope) : kSilentDb;
    return math::exp10f(cutExponent<ScalarLanes<StdFma>>(level, thresholdDb));
}

void DeEsser::process(float amount, float threshold, float xL, float xR, float& yL, float& yR) {
    using P = ScalarPair<StdFma>;
    DeEsserRun<P> run(*this);
    // The amount only switches the detector; the depth comes from the threshold.
    const P::Float y = run.step(amount > kActiveAbove, threshold, P::make(xL, xR));
    run.storeTo(*this);
    yL = P::left(y);
    yR = P::right(y);
}

bool DeEsser::atRest() const {
    // Exact comparisons: the gain rests once neither the current step nor a new one towards 1
    // changes the float, even a rounding step below 1.
    return envelope <= 1e-10f && gain + gainStep == gain &&
           std::fma(1.0f - gain, kGlide, gain) == gain;
}
