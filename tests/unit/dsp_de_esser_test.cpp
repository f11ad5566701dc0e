/*
 * Checks the stereo de-esser on its own, without the rest of the chain. Each channel has a
 * low-pass split, while one envelope and one gain serve both channels; the gain follows a new
 * target in eight-sample glides that start at phase 0. The tests go from the coefficients and the
 * static curves, through the four-lane version of the gain target, to running the stage sample by
 * sample. Many of them use a signal at half the sample rate, whose level in the high band is known
 * exactly. prepare has to run before reset and process, because it sets the coefficients.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <initializer_list>
#include <complex>
#include <random>
#include <vector>

#include "effect/de_esser.h"
#include "lane_sets.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Returns a stage ready for process: prepare derives the coefficients from the rate, then reset
// clears the running state and leaves those coefficients alone.
DeEsser preparedDeEsser(float rate) {
    DeEsser d;
    d.prepare(rate);
    d.reset();
    return d;
}

// Gain of the split's low-pass at one frequency: the transfer function evaluated at z^-1 = e^(-j 2
// pi hz / rate), with a leading denominator coefficient of 1. At 0 Hz this is (b0 + b1 + b2) / (1
// + a1 + a2), at 44100 Hz 0.448219 / 0.448219 = 1.
double lowPassMagnitude(const DeEssSplit& s, double hz, double rate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((double(s.b0) + double(s.b1) * z1 + double(s.b2) * z2) /
                    (1.0 + double(s.a1) * z1 + double(s.a2) * z2));
}

// A signal at half the sample rate: the low-pass removes it, so it is all high band.
float nyquist(int i, float amplitude) { return i % 2 == 0 ? amplitude : -amplitude; }

double toDb(float gain) { return 20.0 * std::log10(double(gain)); }

}  // namespace

// b1 = 2 * b0 and b2 = b0 make the numerator b0 * (1 + z^-1)^2, which is zero at half the sample
// rate. The tests that feed an alternating signal rely on this.
TEST(DeEsser, SplitCoefficientsAt44100) {
    const DeEsser d = preparedDeEsser(44100.0f);
    for (const DeEssSplit& s : d.splits) {
        EXPECT_FLOAT_EQ(s.b0, 0.112054832f);
        EXPECT_EQ(s.b2, s.b0);
        EXPECT_FLOAT_EQ(s.b1, 0.224109665f);
        EXPECT_FLOAT_EQ(s.a1, -0.855986536f);
        EXPECT_FLOAT_EQ(s.a2, 0.304205924f);
    }
}

TEST(DeEsser, SplitFrequencyAndTimeConstantsFollowRate) {
    struct Case { float rate; double splitHz; };
    // 6000 Hz does not fit below half of 8000 Hz, so there the split moves down to 3600 Hz, 0.45
    // of the rate.
    const Case cases[] = {{8000.0f, 3600.0}, {44100.0f, 6000.0}, {48000.0f, 6000.0}, {88200.0f, 6000.0}, {96000.0f, 6000.0}};
    for (const Case& c : cases) {
        const DeEsser d = preparedDeEsser(c.rate);
        const DeEssSplit& s = d.splits[0];
        EXPECT_NEAR(lowPassMagnitude(s, 0.0, c.rate), 1.0, 1e-6) << c.rate;
        // A quality of 1/sqrt(2) puts the split exactly 3 dB down.
        EXPECT_NEAR(lowPassMagnitude(s, c.splitHz, c.rate), 1.0 / 1.4142, 1e-4) << c.rate;
        // Attack is 0.5 ms and release 60 ms, as one-pole steps per sample. At 44100 Hz they are
        // about 0.0443 and 0.000378, hence the tighter tolerance for the smaller one.
        EXPECT_NEAR(d.attack, 1.0 - std::exp(-1.0 / (0.0005 * c.rate)), 1e-6) << c.rate;
        EXPECT_NEAR(d.release, 1.0 - std::exp(-1.0 / (0.06 * c.rate)), 1e-7) << c.rate;
    }
}

TEST(DeEsser, ThresholdFollowsAmount) {
    EXPECT_EQ(DeEsser::thresholdDb(0.0f), -6.0f);
    EXPECT_EQ(DeEsser::thresholdDb(10.0f), -41.0f);
    EXPECT_FLOAT_EQ(DeEsser::thresholdDb(0.06f), -6.21f);
}

TEST(DeEsser, CutCurve) {
    struct Case { float overDb; double cutDb; };
    const Case cases[] = {
        {-20.0f, 0.0}, {-6.0f, 0.0},     // below the knee: no cut
        {0.0f, 0.8144}, {12.0f, 8.5714}, // soft knee and ratio 2.5
        {16.0f, 12.0}, {30.0f, 12.0},    // the largest cut
    };
    // Amount 3 puts the threshold at -16.5 dB. The row with 12 dB over it becomes an envelope of
    // 10^(-4.5 / 20), about 0.596.
    const float threshold = DeEsser::thresholdDb(3.0f);
    for (const Case& c : cases) {
        const float envelope = static_cast<float>(std::pow(10.0, (threshold + c.overDb) / 20.0));
        EXPECT_NEAR(-toDb(DeEsser::targetGain(envelope, threshold)), c.cutDb, 1e-3) << c.overDb;
    }
    // A zero envelope has no finite level in dB, yet it must give exactly unity.
    EXPECT_EQ(DeEsser::targetGain(0.0f, threshold), 1.0f);
}

// Four gain targets at once are each the single target, silent and non-finite envelopes included,
// in every pair of lane sets.
TEST(DeEsser, TargetQuadsAreSingleTargets) {
    const float threshold = DeEsser::thresholdDb(4.0f);
    // Amount 4 means a threshold of -20 dB, which is 0.1, so 0.0999 and 0.1 stand on either side
    // of it.
    const float envelopes[] = {0.0f,  1e-7f, 1e-6f, 1.1e-6f, 0.01f, 0.05f, 0.0999f, 0.1f, 0.3f,
                               0.5f,  1.0f,  1.7f,  8.0f,    1e30f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
    forEachLaneSetPair([&]<class F, class D>(const char* laneSets) {
        for (const float a : envelopes) {
            for (const float b : envelopes) {
                float gains[4];
                // With a in the outer lanes and b in the inner ones, the loops bring every
                // envelope into all four lanes beside every other. A special case that leaked into
                // a neighbouring lane would show.
                DeEsser::targetGains<F, D>({a, b, b, a}, threshold, gains);
                const float expectedA = DeEsser::targetGain(a, threshold);
                const float expectedB = DeEsser::targetGain(b, threshold);
                for (int l = 0; l < 4; ++l) {
                    const bool isA = l == 0 || l == 3;
                    // Bits are compared because a not-a-number does not equal itself and would
                    // fail EXPECT_EQ even when both sides agree.
                    EXPECT_EQ(std::bit_cast<uint32_t>(gains[l]), std::bit_cast<uint32_t>(isA ? expectedA : expectedB))
                        << (isA ? a : b) << " beside " << (isA ? b : a) << ", lane " << l << ", " << laneSets;
                }
            }
        }
    });
}

TEST(DeEsser, GainReachedForSteadyHighBand) {
    struct Case { float amount; float overDb; double cutDb; };
    // The thresholds are -6.21, -13 and -41 dB, so the amplitudes are about 0.489, 0.891 and
    // 0.282. The first amount lies just above 0.05, where the detector is still off.
    const Case cases[] = {{0.06f, 0.0f, 0.8144}, {2.0f, 12.0f, 8.5714}, {10.0f, 30.0f, 12.0}};
    for (const Case& c : cases) {
        DeEsser d = preparedDeEsser(44100.0f);
        const float threshold = DeEsser::thresholdDb(c.amount);
        const float amplitude = static_cast<float>(std::pow(10.0, (threshold + c.overDb) / 20.0));
        float yL = 0.0f, yR = 0.0f;
        // 4000 samples are 500 full cycles of eight, so the phase is back at 0 and no glide is cut
        // short when the gain is read.
        for (int i = 0; i < 4000; ++i) d.process(c.amount, threshold, nyquist(i, amplitude), 0.0f, yL, yR);
        ASSERT_EQ(d.phase, 0);
        EXPECT_NEAR(d.envelope, amplitude, 1e-5f * amplitude) << c.amount;
        EXPECT_NEAR(-toDb(d.gain), c.cutDb, 1e-3) << c.amount;
        EXPECT_NEAR(std::fabs(yL), amplitude * d.gain, 1e-6f) << c.amount;
    }
}

TEST(DeEsser, LoudHighBandOnOneChannelCutsBoth) {
    for (int loud = 0; loud < 2; ++loud) {
        DeEsser d = preparedDeEsser(48000.0f);
        // The threshold is -41 dB, about 0.0089. The quiet channel at 0.001 would not be cut on
        // its own, while 0.5 lies some 35 dB above it and brings the largest cut, 12 dB.
        const float threshold = DeEsser::thresholdDb(10.0f);
        float y[2] = {0.0f, 0.0f};
        for (int i = 0; i < 4000; ++i) {
            const float x[2] = {nyquist(i, loud == 0 ? 0.5f : 0.001f), nyquist(i, loud == 1 ? 0.5f : 0.001f)};
            d.process(10.0f, threshold, x[0], x[1], y[0], y[1]);
        }
        EXPECT_NEAR(toDb(d.gain), -12.0, 1e-3);
        EXPECT_NEAR(std::fabs(y[loud]) / 0.5f, d.gain, 1e-4f);
        EXPECT_NEAR(std::fabs(y[1 - loud]) / 0.001f, d.gain, 1e-3f);
    }
}

TEST(DeEsser, DetectorOffGlidesBackToUnityFromNextPhaseZero) {
    DeEsser d = preparedDeEsser(44100.0f);
    const float threshold = DeEsser::thresholdDb(10.0f);
    float yL, yR;
    int i = 0;
    // 2003 is 250 * 8 + 3, so the detector is switched off in the middle of a cycle, at phase 3.
    for (; i < 2003; ++i) d.process(10.0f, threshold, nyquist(i, 0.5f), nyquist(i, 0.5f), yL, yR);
    ASSERT_EQ(d.phase, 3);
    const float reduced = d.gain;
    ASSERT_LT(reduced, 0.26f);

    // 0.05 is off: the test is strictly greater.
    const float off = 0.05f;
    // Five samples complete the cycle. The envelope drops to zero at once, but the gain may take
    // up its new target only at phase 0.
    for (int k = 0; k < 5; ++k, ++i) {
        d.process(off, DeEsser::thresholdDb(off), nyquist(i, 0.5f), nyquist(i, 0.5f), yL, yR);
        EXPECT_EQ(d.envelope, 0.0f);
        EXPECT_NEAR(d.gain, reduced, 1e-6f);  // the running glide finishes first
    }
    ASSERT_EQ(d.phase, 0);
    const float start = d.gain;
    // An eighth of the way to unity per sample: from about 0.251 the step is 0.0936, and eight of
    // them arrive at 1.
    const float increment = (1.0f - start) * 0.125f;
    for (int k = 1; k <= 8; ++k, ++i) {
        d.process(off, DeEsser::thresholdDb(off), 0.0f, 0.0f, yL, yR);
        EXPECT_NEAR(d.gain, start + k * increment, 1e-6f) << k;
    }
    EXPECT_NEAR(d.gain, 1.0f, 1e-6f);
    for (int k = 0; k < 32; ++k) d.process(off, DeEsser::thresholdDb(off), 0.0f, 0.0f, yL, yR);
    EXPECT_TRUE(d.atRest());
}

TEST(DeEsser, SilenceLeavesGainAtUnityAndStageAtRest) {
    DeEsser d = preparedDeEsser(96000.0f);
    EXPECT_TRUE(d.atRest());
    float yL, yR;
    for (int i = 0; i < 100; ++i) {
        d.process(10.0f, DeEsser::thresholdDb(10.0f), 0.0f, 0.0f, yL, yR);
        EXPECT_EQ(d.gain, 1.0f);
        EXPECT_EQ(yL, 0.0f);
        EXPECT_EQ(yR, 0.0f);
    }
    EXPECT_TRUE(d.atRest());
    d.envelope = 1e-9f;
    EXPECT_FALSE(d.atRest());
    // Clears the envelope again, so that the gain alone is what keeps the stage from being at
    // rest.
    d.reset();
    d.gain = 0.5f;
    EXPECT_FALSE(d.atRest());
}

// With unity gain the two bands have to add up to the input sample by sample, without delay; the
// tolerance leaves room for float rounding.
TEST(DeEsser, DetectorOffBandsSumBackToInput) {
    for (float rate : {8000.0f, 44100.0f, 96000.0f}) {
        DeEsser d = preparedDeEsser(rate);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        for (int i = 0; i < 2000; ++i) {
            const float xL = dist(rng), xR = dist(rng);
            float yL, yR;
            d.process(0.0f, DeEsser::thresholdDb(0.0f), xL, xR, yL, yR);
            ASSERT_NEAR(yL, xL, 1e-6f);
            ASSERT_NEAR(yR, xR, 1e-6f);
        }
    }
}

TEST(DeEsser, ResetClearsStateKeepsCoefficients) {
    DeEsser d = preparedDeEsser(44100.0f);
    // A copy taken before any processing, to compare the coefficients with after the reset.
    const DeEsser fresh = d;
    float yL, yR;
    // 501 is 62 * 8 + 5, so the phase stands at 5 before the reset and the check for 0 has
    // something to prove.
    for (int i = 0; i < 501; ++i) d.process(8.0f, DeEsser::thresholdDb(8.0f), nyquist(i, 0.9f), 0.3f, yL, yR);
    d.reset();
    EXPECT_EQ(d.envelope, 0.0f);
    EXPECT_EQ(d.gain, 1.0f);
    EXPECT_EQ(d.gainStep, 0.0f);
    EXPECT_EQ(d.phase, 0);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(d.splits[ch].z1, 0.0f);
        EXPECT_EQ(d.splits[ch].z2, 0.0f);
        EXPECT_EQ(d.splits[ch].b0, fresh.splits[ch].b0);
        EXPECT_EQ(d.splits[ch].a2, fresh.splits[ch].a2);
    }
    EXPECT_EQ(d.attack, fresh.attack);
    EXPECT_EQ(d.release, fresh.release);
}
