/*
 * Checks the half-band filter that doubles the rate (interpolate) and halves it again (decimate),
 * from its designed taps to the round trip through both. The 32 stored taps are expanded to the
 * full 63-tap prototype, whose response and direct convolution serve as reference. Interpolate
 * turns one host sample into two, y0 from the taps and y1 from a plain delay; decimate turns such
 * a pair back into one. Taps must be set before either is called.
 */
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/half_band_filter.h"
#include "unit/test_signals.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

HalfBandFilter designedFilter() {
    HalfBandFilter filter;
    filter.taps = designHalfBandTaps();
    return filter;
}

// The full 63-tap prototype: centre 0.5, stored taps at odd offsets, zeros at even offsets.
std::array<double, 63> prototype(const std::array<float, 32>& taps) {
    // Stored taps land on even indices and the centre on 31: tap 15 goes to 30 and tap 16 to 32,
    // one on either side of it.
    std::array<double, 63> h{};
    h[31] = 0.5;
    for (int i = 0; i < 32; ++i) h[2 * i] = taps[i];
    return h;
}

// Magnitude of the prototype at a frequency given as a fraction of the host rate (the filter
// runs at twice that rate).
double prototypeMagnitude(const std::array<double, 63>& h, double fractionOfHostRate) {
    // A fraction f of the host rate is f / 2 of the doubled rate, so 2 * pi * f / 2 leaves pi * f.
    const double omega = kPi * fractionOfHostRate;
    double re = 0.0, im = 0.0;
    for (int j = 0; j < 63; ++j) {
        re += h[j] * std::cos(omega * j);
        im -= h[j] * std::sin(omega * j);
    }
    return std::hypot(re, im);
}

}  // namespace

// The taps' 0.5 and the centre's 0.5 add up to unity gain at 0 Hz and cancel at the doubled rate's
// Nyquist, where the centre's odd index flips its sign.
TEST(HalfBandTaps, SymmetricAlternatingAndSumToHalf) {
    const std::array<float, 32> taps = designHalfBandTaps();
    double sum = 0.0;
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(taps[i], taps[31 - i]) << i;
        sum += taps[i];
        // Positive at offset +-1 (i = 15, 16), then alternating outwards.
        const int distance = i < 16 ? 15 - i : i - 16;
        EXPECT_EQ(taps[i] > 0.0f, distance % 2 == 0) << i;
    }
    EXPECT_NEAR(sum, 0.5, 1e-7);
}

TEST(HalfBandTaps, DesignedValues) {
    const std::array<float, 32> taps = designHalfBandTaps();
    struct Row { int index; float value; };
    const Row rows[] = {{15, 0.31707287f}, {14, -0.1024425f}, {13, 0.05772404f},
                        {1, 0.00010903622f}, {0, -2.4015251e-5f}};
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(taps[row.index], row.value) << row.index;
        EXPECT_FLOAT_EQ(taps[31 - row.index], row.value) << row.index;
    }
}

TEST(HalfBandTaps, PrototypeResponse) {
    // At 0.5 of the host rate the symmetric taps drop out, as cos(pi / 2 * offset) is 0 for odd
    // offsets; only the centre's 0.5 is left.
    const auto h = prototype(designHalfBandTaps());
    // Passband flat within 0.01 dB up to 0.42 of the host rate.
    for (double f = 0.0; f <= 0.42; f += 0.005) {
        EXPECT_NEAR(20.0 * std::log10(prototypeMagnitude(h, f)), 0.0, 0.01) << f;
    }
    // Half the host rate is the half-band point: exactly half amplitude.
    EXPECT_NEAR(prototypeMagnitude(h, 0.5), 0.5, 1e-12);
    // Stopband: at least 81 dB down from 0.6 of the host rate to the doubled rate's Nyquist.
    for (double f = 0.6; f <= 1.0; f += 0.0025) {
        EXPECT_LT(20.0 * std::log10(prototypeMagnitude(h, f)), -81.0) << f;
    }
}

TEST(HalfBandFilter, InterpolatorImpulseResponseIsTheTaps) {
    HalfBandFilter filter = designedFilter();
    for (int call = 0; call < 70; ++call) {
        float y0 = -1.0f, y1 = -1.0f;
        filter.interpolate(call == 0 ? 1.0f : 0.0f, y0, y1);
        EXPECT_EQ(y0, call < 32 ? 2.0f * filter.taps[call] : 0.0f) << call;
        // y1 is the centre tap at work: sample 2 * 15 + 1 = 31 of the doubled stream, with gain 2
        // * 0.5 = 1. The 2 makes up for the stuffed zeros.
        EXPECT_EQ(y1, call == 15 ? 1.0f : 0.0f) << call;
    }
}

// The polyphase filters against a direct 63-tap convolution of the zero-stuffed (interpolator)
// and full (decimator) doubled-rate streams.
TEST(HalfBandFilter, MatchesDirectConvolution) {
    HalfBandFilter up = designedFilter();
    HalfBandFilter down = designedFilter();
    const auto h = prototype(up.taps);
    const int n = 300;
    const std::vector<float> x = noise(n, 7);

    std::vector<float> stream(2 * n);   // interpolator output, fed to the decimator
    std::vector<float> decimated(n);
    for (int i = 0; i < n; ++i) {
        up.interpolate(x[i], stream[2 * i], stream[2 * i + 1]);
        decimated[i] = down.decimate(stream[2 * i], stream[2 * i + 1]);
    }
    for (int m = 0; m < 2 * n; ++m) {
        double reference = 0.0;
        for (int j = 0; j < 63; ++j) {
            const int k = m - j;
            // Only even k carries a host sample, x[k / 2]; odd k is a stuffed zero, and negative k
            // lies before the start.
            if (k >= 0 && k % 2 == 0) reference += h[j] * x[k / 2];
        }
        ASSERT_NEAR(stream[m], 2.0 * reference, 2e-6) << m;
    }
    for (int i = 0; i < n; ++i) {
        double reference = 0.0;
        // Output i is aligned with y0 of its pair, stream[2 * i]; y1, one step later, first counts
        // in output i + 1.
        for (int j = 0; j < 63 && j <= 2 * i; ++j) reference += h[j] * stream[2 * i - j];
        ASSERT_NEAR(decimated[i], reference, 2e-6) << i;
    }
}

TEST(HalfBandFilter, ConstantPassesAtUnityGain) {
    HalfBandFilter up = designedFilter();
    HalfBandFilter down = designedFilter();
    for (int i = 0; i < 200; ++i) {
        float y0, y1;
        up.interpolate(1.0f, y0, y1);
        const float y = down.decimate(1.0f, 1.0f);
        if (i >= 63) {
            EXPECT_EQ(y1, 1.0f);
            EXPECT_NEAR(y0, 1.0f, 1e-7);
            EXPECT_NEAR(y, 1.0f, 1e-7);
        }
    }
}

TEST(HalfBandFilter, UpDownImpulseResponseIsSymmetricAboutLatency) {
    HalfBandFilter up = designedFilter();
    HalfBandFilter down = designedFilter();
    std::vector<float> response(100);
    for (int i = 0; i < 100; ++i) {
        float y0, y1;
        up.interpolate(i == 0 ? 1.0f : 0.0f, y0, y1);
        response[i] = down.decimate(y0, y1);
    }
    // Two 63-tap filters in a row span doubled-rate samples 0 to 124; keeping the even ones leaves
    // 0 to 62, symmetric about 31.
    for (int i = 63; i < 100; ++i) EXPECT_EQ(response[i], 0.0f) << i;
    for (int i = 0; i < 31; ++i) EXPECT_NEAR(response[i], response[62 - i], 1e-8) << i;
    for (int i = 0; i < 63; ++i) {
        if (i != kOversamplerLatency) {
            EXPECT_LT(std::fabs(response[i]), response[kOversamplerLatency]) << i;
        }
    }
    // The peak is twice the sum of the squared prototype taps: the centre gives 2 * 0.25 = 0.5,
    // the two taps beside it 4 * 0.31707^2 = 0.402, the others the remainder.
    EXPECT_NEAR(response[kOversamplerLatency], 0.96805f, 5e-6);
}

TEST(HalfBandFilter, UpDownReproducesPassbandSineDelayedByLatency) {
    const double fractions[] = {0.001, 0.05, 0.125, 0.25, 0.33, 0.4, 0.41};
    const double bound = std::pow(10.0, -74.0 / 20.0);
    for (double fraction : fractions) {
        HalfBandFilter up = designedFilter();
        HalfBandFilter down = designedFilter();
        const int n = 2000;
        std::vector<float> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = static_cast<float>(std::sin(2.0 * kPi * fraction * i + 0.3));
            float y0, y1;
            up.interpolate(x[i], y0, y1);
            y[i] = down.decimate(y0, y1);
        }
        double worst = 0.0;
        // Skips the start, where the 63-sample response is still filling, and keeps the index into
        // x from going negative.
        for (int i = 63 + kOversamplerLatency; i < n; ++i) {
            worst = std::max(worst, std::fabs(double(y[i]) - double(x[i - kOversamplerLatency])));
        }
        EXPECT_LT(worst, bound) << "fraction " << fraction;
    }
}

TEST(HalfBandFilter, ClearZeroesHistoriesAndKeepsTaps) {
    HalfBandFilter up = designedFilter();
    HalfBandFilter down = designedFilter();
    for (float v : noise(77, 3)) {
        float y0, y1;
        up.interpolate(v, y0, y1);
        down.decimate(y0, -y1);
    }
    up.clear();
    down.clear();
    EXPECT_EQ(up.taps, designHalfBandTaps());
    EXPECT_EQ(up.interpolatorPosition, 0);
    EXPECT_EQ(down.decimatorPosition, 0);
    // 100 silent calls outlast the filter's length, so a sample left in either history would reach
    // an output.
    for (int i = 0; i < 100; ++i) {
        float y0 = 1.0f, y1 = 1.0f;
        up.interpolate(0.0f, y0, y1);
        EXPECT_EQ(y0, 0.0f);
        EXPECT_EQ(y1, 0.0f);
        EXPECT_EQ(down.decimate(0.0f, 0.0f), 0.0f);
    }
}
