/*
 * Sets up the presence bell's coefficients for a sample rate and runs it one stereo sample at a
 * time. prepare takes a stored set or designs one, and leaves filter states and crossfade
 * untouched. process lends both to a FlairRun, which does the arithmetic, then takes them back for
 * the next call.
 */
#include "effect/flair_filter.h"

#include <algorithm>
#include <cmath>

#include "effect/smoothing.h"
#include "effect/stereo_pair.h"
#include "math/lanes_scalar.h"
#include "math/portable_math.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxCentreHz = 6330.404432004256;
constexpr double kCentreFractionOfRate = 0.45;
constexpr double kQuality = 0.4678131625380577;
constexpr double kPeakGainMinusOne = 0.41656173452827167;  // peak 1.41656... = +3.0247 dB
constexpr double kStoredSetTolerance = 0.5;                // Hz
constexpr float kRampSeconds = 20.0f * 0.001f;

struct Coefficients { double b0, b1, b2, a1, a2, c1, d1; };

constexpr Coefficients kStored44100 = {1.270198380683919,    -0.24972623814284828, -0.4481242863596004,
                                       -0.04468547541274459, -0.2594456005041687,  -0.0450064290343801,
                                       -0.21428503395416024};
constexpr Coefficients kStored48000 = {1.26070661437081,     -0.37791605601463024, -0.38244071249203804,
                                       -0.15595148121994318, -0.22515283638371522, -0.07503762705905344,
                                       -0.25195705066592117};

Coefficients designBell(double rate) {
    // The 0.45 limit takes over below about 14068 Hz, e.g. 3600 Hz at a rate of 8000, and keeps
    // the tangent's argument short of pi/2.
    const double f0 = std::min(kCentreFractionOfRate * rate, kMaxCentreHz);
    const double w = 2.0 * kPi * f0;
    const double k = w / math::tan(kPi * f0 / rate);  // prewarp so the peak lands on f0
    const double bandwidth = w / kQuality;
    const double w2 = w * w;
    const double k2 = k * k;
    const double c = w2 + k2 + bandwidth * k;
    const double d = bandwidth * kPeakGainMinusOne * k / c;
    const double a1 = (2.0 * w2 - 2.0 * k2) / c;
    const double a2 = (w2 + k2 - bandwidth * k) / c;
    // With b1 = a1 and b0 + b2 = 1 + a2 the gain is 1 at DC and at half the rate; zero c1 and d1
    // make the first-order section pass through.
    return Coefficients{1.0 + d, a1, a2 - d, a1, a2, 0.0, 0.0};
}

}  // namespace

void FlairFilter::prepare(double rate, float sampleRateF) {
    Coefficients set;
    // Strictly within the tolerance: 44100.3 takes the stored set, 44100.5 is designed.
    if (std::fabs(44100.0 - rate) < kStoredSetTolerance) {
        set = kStored44100;
    } else if (std::fabs(48000.0 - rate) < kStoredSetTolerance) {
        set = kStored48000;
    } else {
        set = designBell(rate);
    }
    b0 = set.b0;
    b1 = set.b1;
    b2 = set.b2;
    a1 = set.a1;
    a2 = set.a2;
    c0 = 1.0;
    c1 = set.c1;
    d1 = set.d1;
    // At 48000 this is 1/960, a full fade in 960 samples.
    mixStep = 1.0f / (kRampSeconds * sampleRateF);
}

void FlairFilter::clear() {
    for (auto& channel : states) channel.fill(0.0);
}

// Setting mix to an end value means no fade follows if the target agrees with on.
void FlairFilter::reset(bool on) {
    clear();
    mix = on ? 1.0f : 0.0f;
}

void FlairFilter::process(float target, float yL, float yR, float& zL, float& zR) {
    using P = ScalarPair<StdFma>;
    FlairRun<P> run(*this);
    const P::Float z = run.step(target, P::make(yL, yR));
    // Without this the states and mix would not advance between calls.
    run.storeTo(*this);
    zL = P::left(z);
    zR = P::right(z);
}
