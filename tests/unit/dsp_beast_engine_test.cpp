/*
 * Checks the drive lookup, tanh approximation, saturator and DC blocker of the beast engine.
 * beastTargets turns a drive value into a BeastSet of gains and bias terms, which beastSaturate
 * and beastProcessPair then read. beastProcessPair handles two samples per call and carries the
 * blocker's memory in a BeastDcState, so pairs must be fed in signal order and a new stream needs
 * a cleared state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "effect/beast_engine.h"

namespace {

double toDb(float gain) { return 20.0 * std::log10(double(gain)); }

// With the 8 Hz pole, 2 * pi * 8 = 50.265; the divisor is twice the given rate because the blocker
// sees two samples per input frame. At 44100 this gives about 0.99943.
float dcBlockCoefficient(float sampleRateF) { return 1.0f - 50.265484f / (2.0f * sampleRateF); }

}  // namespace

TEST(BeastTargets, DriveRowsBiasAndSlope) {
    struct Case { float drive; double preDb, makeupDb; float bias; };
    const Case cases[] = {
        {-5.0f, -9.19, 9.19, 0.04f},                             // below range: row 0
        {0.0f, -9.19, 9.19, 0.04f},
        {9.5f, -0.11, 0.16, 0.04f},                              // halfway between rows 9 and 10
        {12.0f, 2.12, -2.05, 0.04f},                             // last drive with the full bias
        {12.5f, 2.645, -2.575, 0.5f * -0.024999999f / 18.0f + 0.04f},
        {29.0f, 24.80, -23.69, 17.0f * -0.024999999f / 18.0f + 0.04f},
        {30.0f, 26.07, -24.80, 18.0f * -0.024999999f / 18.0f + 0.04f},
        {45.0f, 26.07, -24.80, 18.0f * -0.024999999f / 18.0f + 0.04f},  // above range: row 30
    };
    for (const Case& c : cases) {
        const BeastSet set = beastTargets(c.drive);
        EXPECT_NEAR(toDb(set.preGain), c.preDb, 2e-5) << c.drive;
        EXPECT_NEAR(toDb(set.makeupGain), c.makeupDb, 2e-5) << c.drive;
        // Exact equality holds only if the expected expressions round like the engine's, so keep
        // their order of operations. Above drive 12 the bias falls linearly from 0.04 to 0.015 at
        // drive 30.
        EXPECT_EQ(set.bias, c.bias) << c.drive;
        EXPECT_NEAR(set.biasTanh, std::tanh(double(c.bias)), 1e-8) << c.drive;
        // The normaliser undoes tanh's slope at the bias point, times 1.3.
        EXPECT_NEAR(set.slopeNorm * (1.0 - std::tanh(double(c.bias)) * std::tanh(double(c.bias))), 1.3, 1e-6)
            << c.drive;
    }
    EXPECT_NEAR(beastTargets(30.0f).bias, 0.015f, 1e-9f);
    EXPECT_EQ(beastTargets(std::numeric_limits<float>::quiet_NaN()).preGain, beastTargets(0.0f).preGain);
}

TEST(BeastTargets, SmallSignalLevelStaysNearUnityAcrossDrive) {
    for (float drive = 0.0f; drive <= 30.0f; drive += 0.25f) {
        const BeastSet set = beastTargets(drive);
        const double levelDb = toDb(set.preGain) + toDb(set.makeupGain);
        // The widest gap is at drive 30: 26.07 - 24.80 = 1.27 dB. The extra 1e-4 leaves room for
        // float rounding.
        EXPECT_LE(std::fabs(levelDb), 1.27 + 1e-4) << drive;
        // Slope at zero: the saturator's small-signal gain is the pre-gain.
        const float s = 1e-3f;
        // The central difference cancels any constant left over from the bias, so only the slope
        // remains.
        const double slope = (double(beastSaturate(set, s)) - beastSaturate(set, -s)) / (2.0 * s);
        EXPECT_NEAR(slope / set.preGain, 1.0, 1e-3) << drive;
        // Silence in, silence out: the bias is removed again.
        EXPECT_NEAR(beastSaturate(set, 0.0f), 0.0f, 1e-7f) << drive;
    }
}

TEST(BeastTanh, ClipsBeyondLimitAndMeetsItContinuously) {
    const float above = std::nextafter(4.97f, 10.0f);
    const float below = std::nextafter(4.97f, 0.0f);
    EXPECT_EQ(beastTanh(above), 1.0f);
    EXPECT_EQ(beastTanh(-above), -1.0f);
    EXPECT_EQ(beastTanh(1000.0f), 1.0f);
    EXPECT_EQ(beastTanh(-std::numeric_limits<float>::infinity()), -1.0f);
    for (float u : {4.97f, below}) {
        EXPECT_NEAR(beastTanh(u), 1.0f, 1e-6f);
        EXPECT_NEAR(beastTanh(-u), -1.0f, 1e-6f);
    }
    double worst = 0.0;
    for (float u = -4.97f; u <= 4.97f; u += 0.001f) {
        EXPECT_EQ(beastTanh(-u), -beastTanh(u));
        worst = std::max(worst, std::fabs(beastTanh(u) - std::tanh(double(u))));
    }
    EXPECT_LT(worst, 1e-4);
}

TEST(BeastProcessPair, FirstOutputComesFromFirstInput) {
    const BeastSet set = beastTargets(20.0f);
    const float R = dcBlockCoefficient(44100.0f);
    BeastDcState dc;
    float d0, d1;
    beastProcessPair(set, R, dc, 0.5f, -0.25f, d0, d1);
    const float t0 = beastSaturate(set, 0.5f);
    const float t1 = beastSaturate(set, -0.25f);
    EXPECT_EQ(d0, t0);  // from cleared state the blocker passes the first sample
    // The blocker computes y = R * previousOutput + (x - previousInput) in one fused step. A
    // separate multiply and add could round differently and fail this exact comparison.
    EXPECT_EQ(d1, std::fma(R, t0, t1 - t0));
    EXPECT_EQ(dc.previousInput, t1);
    EXPECT_EQ(dc.previousOutput, d1);
    dc.clear();
    EXPECT_EQ(dc.previousInput, 0.0f);
    EXPECT_EQ(dc.previousOutput, 0.0f);
}

TEST(BeastProcessPair, ConstantInputSettlesToZero) {
    for (float rate : {8000.0f, 44100.0f, 96000.0f}) {
        const BeastSet set = beastTargets(18.0f);
        const float R = dcBlockCoefficient(rate);
        BeastDcState dc;
        float d0 = 0.0f, d1 = 0.0f;
        // The pole is 8 Hz: 4 seconds is many time constants.
        const int pairs = static_cast<int>(4.0f * rate);
        // The state persists across calls. At 44100 this feeds 352800 samples, 4 seconds at the
        // doubled rate, against a time constant of about 20 ms.
        for (int i = 0; i < pairs; ++i) beastProcessPair(set, R, dc, 0.7f, 0.7f, d0, d1);
        EXPECT_LT(std::fabs(d0), 1e-6f) << rate;
        EXPECT_LT(std::fabs(d1), 1e-6f) << rate;
    }
}
