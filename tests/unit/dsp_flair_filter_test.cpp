/*
 * Checks the Flair filter, a second-order section followed by a first-order one, against its
 * coefficients, frequency response and a plain per-sample model. A filter is prepared for a rate,
 * then reset to rest fully on or off; from there process moves mix one step per sample toward its
 * target and blends input with filtered signal. Outputs are compared exactly, so the model has to
 * round just where the filter does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "effect/flair_filter.h"
#include "unit/test_signals.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reset follows prepare and puts mix at 1 or 0 at once, so a test starts settled, with no
// crossfade to wait out.
FlairFilter preparedFlair(double rate, bool on) {
    FlairFilter f;
    f.prepare(rate, static_cast<float>(rate));
    f.reset(on);
    return f;
}

// Cascade response of both sections, in dB.
double responseDb(const FlairFilter& f, double hz, double rate) {
    // z1 is a one-sample delay at this frequency; the response is that of the fully filtered
    // signal and leaves mix out.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h2 = (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
    const std::complex<double> h1 = (f.c0 + f.c1 * z1) / (1.0 + f.d1 * z1);
    return 20.0 * std::log10(std::abs(h2 * h1));
}

// The filter as its difference equations, run beside the stage: what "filtered" means.
struct ReferenceFilter {
    // Held by reference: the coefficients are those of the filter under test, which must outlive
    // this model, while the three states are the model's own.
    const FlairFilter& c;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    float step(float y) {
        const double x = y;
        const double v = std::fma(c.b0, x, s1);
        // s1 takes the old s2, so it must be updated first. The grouping fixes where rounding
        // happens; another order of the same sums could change the last bits.
        s1 = s2 + std::fma(c.b1, x, -(c.a1 * v));
        s2 = std::fma(c.b2, x, -(c.a2 * v));
        const double w = std::fma(c.c0, v, s3);
        s3 = std::fma(c.c1, v, -(c.d1 * w));
        return static_cast<float>(w);
    }
};

}  // namespace

TEST(FlairFilter, StoredSetsAndTheirResponse) {
    struct Case { double rate; double b0, a2, c1; };
    // The rate need not match exactly: 44100.4 and 47999.51 get the stored sets, while 44100.5 and
    // 47999.4 get the general design, as GeneralDesignPeaksAtCentre shows.
    const Case cases[] = {
        {44100.0, 1.270198380683919, -0.2594456005041687, -0.0450064290343801},
        {44099.6, 1.270198380683919, -0.2594456005041687, -0.0450064290343801},
        {44100.4, 1.270198380683919, -0.2594456005041687, -0.0450064290343801},
        {48000.0, 1.26070661437081, -0.22515283638371522, -0.07503762705905344},
        {47999.51, 1.26070661437081, -0.22515283638371522, -0.07503762705905344},
    };
    for (const Case& c : cases) {
        const FlairFilter f = preparedFlair(c.rate, true);
        EXPECT_EQ(f.b0, c.b0) << c.rate;
        EXPECT_EQ(f.a2, c.a2) << c.rate;
        EXPECT_EQ(f.c1, c.c1) << c.rate;
        EXPECT_EQ(f.c0, 1.0);
        EXPECT_NEAR(responseDb(f, 0.0, c.rate), -0.003, 0.001) << c.rate;
        EXPECT_NEAR(responseDb(f, 20000.0, c.rate), 1.49, 0.01) << c.rate;
        double peakDb = -100.0, peakHz = 0.0;
        for (double hz = 1000.0; hz < 12000.0; hz += 5.0) {
            const double db = responseDb(f, hz, c.rate);
            if (db > peakDb) { peakDb = db; peakHz = hz; }
        }
        EXPECT_NEAR(peakDb, 3.00, 0.005) << c.rate;
        EXPECT_NEAR(peakHz, 6790.0, 60.0) << c.rate;
    }
}

TEST(FlairFilter, GeneralDesignAt96000) {
    const FlairFilter f = preparedFlair(96000.0, true);
    EXPECT_FLOAT_EQ(static_cast<float>(f.b0), 1.12531466f);
    EXPECT_FLOAT_EQ(static_cast<float>(f.b1), -1.28002287f);
    // With a1 equal to b1, unity gain at 0 Hz needs only b0 + b2 = 1 + a2: here 1.1253 + 0.2730 =
    // 1.3983.
    EXPECT_EQ(f.a1, f.b1);
    EXPECT_FLOAT_EQ(static_cast<float>(f.b2), 0.273023471f);
    EXPECT_FLOAT_EQ(static_cast<float>(f.a2), 0.398338127f);
    EXPECT_EQ(f.c0, 1.0);
    EXPECT_EQ(f.c1, 0.0);
    EXPECT_EQ(f.d1, 0.0);
}

TEST(FlairFilter, GeneralDesignPeaksAtCentre) {
    struct Case { double rate, centreHz; };
    // At 8000 Hz the usual centre would lie above the 4000 Hz Nyquist limit, so the peak is
    // expected at 3600 Hz, 0.45 of the rate.
    const Case cases[] = {{8000.0, 3600.0}, {44100.5, 6330.404432004256}, {47999.4, 6330.404432004256},
                          {88200.0, 6330.404432004256}, {96000.0, 6330.404432004256}};
    const double peakDb = 20.0 * std::log10(1.41656173452827167);
    for (const Case& c : cases) {
        const FlairFilter f = preparedFlair(c.rate, true);
        EXPECT_EQ(f.c1, 0.0) << c.rate;  // not a stored set
        EXPECT_NEAR(peakDb, 3.0247, 5e-5);
        EXPECT_NEAR(responseDb(f, c.centreHz, c.rate), peakDb, 1e-9) << c.rate;
        EXPECT_NEAR(responseDb(f, 0.0, c.rate), 0.0, 1e-9) << c.rate;
        for (double hz = 10.0; hz < 0.5 * c.rate; hz += 10.0) {
            EXPECT_LE(responseDb(f, hz, c.rate), peakDb + 1e-9) << c.rate << " " << hz;
        }
    }
}

TEST(FlairFilter, StepFollowsRate) {
    struct Case { double rate; float step; };
    // A full fade lasts 0.02 s: at 44100 Hz that is 882 samples, so the step is 1 / 882 =
    // 0.0011338.
    const Case cases[] = {{44100.0, 0.00113378675f}, {8000.0, 1.0f / (0.020000001f * 8000.0f)},
                          {96000.0, 1.0f / (0.020000001f * 96000.0f)}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(preparedFlair(c.rate, false).mixStep, c.step) << c.rate;
}

TEST(FlairFilter, OffAndSettledPassesInputUntouched) {
    FlairFilter f = preparedFlair(48000.0, false);
    f.states[0] = {0.25, -0.5, 0.125};  // left over from an earlier run: kept, not used
    for (float y : noise(64, 1)) {
        float zL, zR;
        f.process(0.0f, y, -y, zL, zR);
        EXPECT_EQ(zL, y);
        EXPECT_EQ(zR, -y);
    }
    EXPECT_EQ(f.states[0][0], 0.25);
    EXPECT_EQ(f.mix, 0.0f);
}

TEST(FlairFilter, OnAndSettledOutputIsExactlyTheFilteredSignal) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        FlairFilter f = preparedFlair(rate, true);
        ReferenceFilter left{f}, right{f};
        const std::vector<float> x = noise(500, 2);
        for (size_t i = 0; i < x.size(); ++i) {
            float zL, zR;
            f.process(1.0f, x[i], 0.5f * x[i], zL, zR);
            ASSERT_EQ(zL, left.step(x[i])) << rate << " " << i;
            ASSERT_EQ(zR, right.step(0.5f * x[i])) << rate << " " << i;
        }
    }
}

TEST(FlairFilter, CrossfadeReversesMidwayAndClearsStatesOnlyFromDry) {
    FlairFilter f = preparedFlair(44100.0, false);
    f.states[0] = {0.25, -0.5, 0.125};  // stale: must not colour the fade-in
    ReferenceFilter filtered{f};
    const std::vector<float> x = noise(3000, 3);
    size_t i = 0;
    auto run = [&](float target, int samples) {
        for (int k = 0; k < samples; ++k, ++i) {
            const float before = f.mix;
            float zL, zR;
            f.process(target, x[i], 0.0f, zL, zR);
            const float w = filtered.step(x[i]);
            // f.mix is read after process because a sample is blended with the mix already
            // advanced. At 1 the output is w itself, since x + (w - x) can round differently.
            const float expected = f.mix == 1.0f ? w : x[i] + f.mix * (w - x[i]);
            ASSERT_EQ(zL, expected) << i;
            ASSERT_EQ(f.mix, before < target ? std::min(target, before + f.mixStep)
                                                  : std::max(target, before - f.mixStep));
        }
    };
    // 300 steps of 1 / 882 bring mix to about 0.34; the next runs take it to 0.227, 0.283 and then
    // 0, reached after some 250 of the 400 samples.
    run(1.0f, 300);  // part of the way up
    const float turnedAt = f.mix;
    EXPECT_GT(turnedAt, 0.3f);
    EXPECT_LT(turnedAt, 0.4f);
    run(0.0f, 100);  // reverse from where it is, states carry on
    EXPECT_LT(f.mix, turnedAt);
    EXPECT_GT(f.mix, 0.0f);
    run(1.0f, 50);   // and back up again
    run(0.0f, 400);  // down to dry; the last filtered sample gives z = y
    ASSERT_EQ(f.mix, 0.0f);

    // Dry and settled: frozen states; switching on again starts from cleared states.
    const auto frozen = f.states;
    float zL, zR;
    f.process(0.0f, x[i], 0.0f, zL, zR);
    EXPECT_EQ(f.states, frozen);
    // A new filter has clear states and the same zero mix, so equal output shows that nothing of
    // the frozen states reaches the second fade-in.
    FlairFilter fresh = preparedFlair(44100.0, false);
    for (int k = 0; k < 200; ++k, ++i) {
        float freshL, freshR;
        f.process(1.0f, x[i], x[i], zL, zR);
        fresh.process(1.0f, x[i], x[i], freshL, freshR);
        ASSERT_EQ(zL, freshL) << k;
        ASSERT_EQ(zR, freshR) << k;
    }
}

TEST(FlairFilter, ResetRestsAtSwitchAndClearsStates) {
    FlairFilter f = preparedFlair(96000.0, false);
    float zL, zR;
    // 100 of the 1920 steps to full mix leave the filter mid-fade with used states, so reset has
    // to jump to 1, not ramp.
    for (float y : noise(100, 4)) f.process(1.0f, y, y, zL, zR);
    f.reset(true);
    EXPECT_EQ(f.mix, 1.0f);
    for (const auto& channel : f.states) EXPECT_EQ(channel, (std::array<double, 3>{}));
    f.reset(false);
    EXPECT_EQ(f.mix, 0.0f);
}
