/*
 * Checks two smoothing helpers: smoothStep moves a value a fraction of the way to its target, and
 * rampToward moves it by a fixed step and clamps at the target.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effect/smoothing.h"

TEST(Smoothing, OnePoleStepIsOneFusedMultiplyAdd) {
    struct Case { float m, target, a; };
    const Case cases[] = {{0.0f, 1.0f, 0.1f}, {1.0f, 0.25f, 0.00113f}, {0.3f, 0.3f, 0.5f}, {-2.0f, 7.0f, 1.0f}};
    for (const Case& c : cases) {
        // Exact equality asks for a single rounding; a product rounded before the addition could
        // differ in the last bit.
        EXPECT_EQ(smoothStep(c.m, c.target, c.a), std::fma(c.a, c.target - c.m, c.m));
    }
    // A value that has reached its target stays there.
    EXPECT_EQ(smoothStep(0.3f, 0.3f, 0.5f), 0.3f);
}

TEST(Smoothing, RampStopsExactlyAtTargetFromEitherSide) {
    struct Case { float value, target, step, expected; };
    const Case cases[] = {
        {0.0f, 1.0f, 0.25f, 0.25f},   // rising
        {0.9f, 1.0f, 0.25f, 1.0f},    // rising, would overshoot
        {1.0f, 0.0f, 0.25f, 0.75f},   // falling
        {0.1f, 0.0f, 0.25f, 0.0f},    // falling, would overshoot
        {0.5f, 0.5f, 0.25f, 0.5f},    // at rest
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rampToward(c.value, c.target, c.step), c.expected) << c.value << " -> " << c.target;
    }
}

TEST(Smoothing, RampCrossesFullRangeInOneOverStepSamples) {
    const float step = 1.0f / (0.020000001f * 44100.0f);
    float mix = 0.0f;
    int samples = 0;
    // The clamp at the target lets this exact comparison end the loop, after about 0.02 * 44100 =
    // 882 steps; the sample limit prevents a hang.
    while (mix != 1.0f && samples < 10000) {
        mix = rampToward(mix, 1.0f, step);
        ++samples;
    }
    EXPECT_NEAR(samples, 882, 1);
}
