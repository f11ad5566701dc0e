// The Beauty engine: drive, small-signal gain, ceilings, constant input, state clearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/beauty_engine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDcBlock44k = 1.0f - 50.265484f / (2.0f * 44100.0f);

struct Drive {
    float w, k;
    explicit Drive(float driveGain) : w(beautyDrive(driveGain)), k(beautyInverse(beautyDrive(driveGain))) {}
};

// A sine through the stage; R = 1 passes the curve's output o through the DC blocker unchanged.
std::vector<float> shapeSine(float driveGain, double amplitude, double cyclesPerSample, int32_t count,
                             float R = 1.0f) {
    const Drive drive(driveGain);
    BeautyChannelState state;
    std::vector<float> out(count);
    for (int32_t n = 0; n < count; ++n) {
        const float s = static_cast<float>(amplitude * std::sin(2 * kPi * cyclesPerSample * n));
        out[n] = beautyShape(state, s, drive.w, drive.k, R);
    }
    return out;
}

TEST(BeautyEngine, DriveAndInverse) {
    EXPECT_NEAR(beautyDrive(1.0f), 3.08899f, 1e-5f);
    EXPECT_EQ(beautyDrive(2.0f), 2.0f * beautyDrive(1.0f));
    for (const float gain : {0.5f, 1.0f, 3.1622777f, 31.622776f}) {
        const float w = beautyDrive(gain);
        EXPECT_NEAR(beautyInverse(w) * w * -2.0001280307769775, 1.0, 1e-6);
    }
}

TEST(BeautyEngine, SmallSignalGainIsOne) {
    // Quiet sines at several drives: the output follows the input (the curve's share lags half a
    // sample, which the tolerance of a slow sine absorbs).
    for (const float driveGain : {1.0f, 3.1622777f, 10.0f}) {
        const double amplitude = 0.05 / beautyDrive(driveGain);  // |u| <= 0.05
        const double cycles = 100.0 / 88200.0;
        const auto out = shapeSine(driveGain, amplitude, cycles, 2000);
        for (int32_t n = 1; n < 2000; ++n) {
            const double s = amplitude * std::sin(2 * kPi * cycles * n);
            ASSERT_NEAR(out[n], s, 1e-3 * amplitude) << "drive gain " << driveGain << ", sample " << n;
        }
    }
}

TEST(BeautyEngine, CeilingsHalveWithEachSixDecibelsOfDrive) {
    // A slow sine far above full scale: the output holds at T(+-9)/w, 2.135 and -1.975 at 0 dB.
    // (Where u crosses 9 the output overshoots the ceiling by half the input's step, 3e-4 here.)
    double high = 2.13511, low = -1.97524;
    for (const float driveGain : {1.0f, 2.0f, 4.0f, 8.0f}) {
        const auto out = shapeSine(driveGain, 4.0, 2.0 / 88200.0, 88200 / 2);
        const auto [lowest, highest] = std::minmax_element(out.begin(), out.end());
        EXPECT_NEAR(*highest, high, 2e-3 * high) << "drive gain " << driveGain;
        EXPECT_NEAR(*lowest, low, 2e-3 * -low) << "drive gain " << driveGain;
        high /= 2;
        low /= 2;
    }
}

TEST(BeautyEngine, ConstantInputSettlesToZero) {
    // Inside the table, near its ends and on the lines beyond: after the first sample the curve's
    // output is constant (midpoint branch), so the DC blocker only decays.
    const Drive drive(1.0f);
    for (const float c : {0.5f, -0.5f, 1.5f, 2.9f, 3.0f, -3.0f, 100.0f, -100.0f}) {
        BeautyChannelState state;
        float previous = beautyShape(state, c, drive.w, drive.k, kDcBlock44k);
        float y = beautyShape(state, c, drive.w, drive.k, kDcBlock44k);
        for (int32_t n = 2; n < 60000; ++n) {
            previous = y;
            y = beautyShape(state, c, drive.w, drive.k, kDcBlock44k);
            ASSERT_EQ(y, kDcBlock44k * previous) << "input " << c << ", sample " << n;
        }
        EXPECT_LT(std::fabs(y), 1e-6f) << "input " << c;
    }
}

TEST(BeautyEngine, ConstantInputHoldsTheTransferCurve) {
    // With R = 1 the held output is T(u)/w, T(u) = u - f(u)/slope, from the curve's design points.
    struct Row {
        double u, transfer;
    };
    const Row rows[] = {{-12.0, -6.10151}, {-6.75, -5.70036}, {-2.25, -2.22787}, {0.5625, 0.56355},
                        {2.25, 2.26480},   {6.75, 6.07705},   {8.4375, 6.56294}, {12.0, 6.59535}};
    for (const float driveGain : {1.0f, 5.623413f}) {
        const Drive drive(driveGain);
        for (const Row& row : rows) {
            BeautyChannelState state;
            const float s = static_cast<float>(row.u / drive.w);
            float y = 0.0f;
            for (int32_t n = 0; n < 4; ++n) y = beautyShape(state, s, drive.w, drive.k, 1.0f);
            EXPECT_NEAR(y * drive.w, row.transfer, 2e-5) << "u = " << row.u << ", drive gain " << driveGain;
        }
    }
}

TEST(BeautyEngine, CrossingTheTableEdgeHasNoJump) {
    // A ramp through u = +-9 in steps of about 1e-3: the output's steps stay even across the edge.
    const Drive drive(1.0f);
    for (const float direction : {1.0f, -1.0f}) {
        BeautyChannelState state;
        std::vector<float> out;
        for (int32_t n = 0; n < 400; ++n) {
            const float s = direction * (8.8f + 0.001f * n) / drive.w;
            out.push_back(beautyShape(state, s, drive.w, drive.k, 1.0f));
        }
        for (int32_t n = 3; n < 400; ++n)
            ASSERT_NEAR(out[n] - out[n - 1], out[n - 1] - out[n - 2], 2e-5) << "sample " << n;
    }
}

TEST(BeautyEngine, ClearRestartsFromSilence) {
    const Drive drive(1.0f);
    BeautyChannelState used;
    for (int32_t n = 0; n < 100; ++n) beautyShape(used, 0.7f * std::sin(0.1f * n), drive.w, drive.k, kDcBlock44k);
    used.clear();
    BeautyChannelState fresh;
    for (const float s : {0.3f, -0.2f, 0.9f})
        EXPECT_EQ(beautyShape(used, s, drive.w, drive.k, kDcBlock44k),
                  beautyShape(fresh, s, drive.w, drive.k, kDcBlock44k));
}

TEST(BeautyEngine, NonFiniteInputStaysInsideTheTable) {
    const Drive drive(1.0f);
    BeautyChannelState state;
    for (const float s : {NAN, INFINITY, -INFINITY, NAN, 0.5f}) beautyShape(state, s, drive.w, drive.k, kDcBlock44k);
    EXPECT_TRUE(std::isnan(beautyCurveAt(NAN)));
    EXPECT_TRUE(std::isnan(beautyAntiderivative(NAN)));
}

}  // namespace
