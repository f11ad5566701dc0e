#include "effect/half_band_filter.h"

#include <algorithm>
#include <cmath>

#include "math/portable_math.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKaiserBeta = 8.0;
constexpr double kHalfLength = 31.0;
// I0(8), the Kaiser window's value at the centre.
constexpr double kBesselI0OfBeta = 427.56411572180474;

// Zeroth-order modified Bessel function of the first kind, 30 terms of its power series:
// sum over k of ((a/2)^k / k!)^2, each term the previous one times (a/(2k))^2.
double besselI0(double a) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 30; ++k) {
        const double q = a / (2.0 * k);
        term *= q * q;
        sum += term;
    }
    return sum;
}

}  // namespace

std::array<float, 32> designHalfBandTaps() {
    std::array<float, 32> raw{};
    for (int i = 0; i < 32; ++i) {
        const double r = 2.0 * i - 31.0;
        const double ideal = math::sin(r * kPi / 2.0) / (r * kPi);
        const double edge = r / kHalfLength;
        const double a = kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - edge * edge));
        raw[i] = static_cast<float>(ideal * besselI0(a) / kBesselI0OfBeta);
    }
    // Scale the rounded taps so they sum to 0.5: with the centre tap 0.5 the filter passes DC at unity.
    double sum = 0.0;
    for (float c : raw) sum += c;
    std::array<float, 32> taps{};
    for (int i = 0; i < 32; ++i) taps[i] = static_cast<float>(raw[i] * 0.5 / sum);
    return taps;
}

void HalfBandFilter::clear() {
    interpolatorHistory.fill(0.0f);
    interpolatorPosition = 0;
    decimatorHistory.fill(0.0f);
    decimatorPosition = 0;
}

void HalfBandFilter::interpolate(float x, float& y0, float& y1) {
    int32_t p = interpolatorPosition == 0 ? 31 : interpolatorPosition - 1;
    interpolatorHistory[p] = x;
    interpolatorHistory[p + 32] = x;
    interpolatorPosition = p;

    const float* w = interpolatorHistory.data() + p;
    float sum = 0.0f;
    for (int k = 0; k < 32; ++k) sum = std::fma(taps[k], w[k], sum);
    y0 = 2.0f * sum;
    y1 = w[15];
}

float HalfBandFilter::decimate(float u0, float u1) {
    int32_t p = decimatorPosition == 0 ? 62 : decimatorPosition - 1;
    decimatorHistory[p] = u0;
    decimatorHistory[p + 63] = u0;

    const float* v = decimatorHistory.data() + p;
    float y = 0.5f * v[31];
    for (int k = 0; k < 32; ++k) y += taps[k] * v[2 * k];

    p = p == 0 ? 62 : p - 1;
    decimatorHistory[p] = u1;
    decimatorHistory[p + 63] = u1;
    decimatorPosition = p;
    return y;
}
