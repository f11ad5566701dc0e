// Flair: a broad presence bell of about +3 dB centred between 6 and 7 kHz, in double precision,
// switched on and off with a 20 ms linear crossfade between the dry and the filtered signal.
//
//   second-order section  H2(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
//   first-order section   H1(z) = (c0 + c1 z^-1) / (1 + d1 z^-1), both transposed direct form II
// At 44.1 and 48 kHz stored coefficient sets keep the bell close to its analogue shape near the top
// of the band (about +1.5 dB at 20 kHz). Elsewhere the bell is designed from the analogue prototype
//   (s^2 + (1 + g) (w0/Q) s + w0^2) / (s^2 + (w0/Q) s + w0^2),  g = 0.41656..., Q = 0.46781...
// by the bilinear transform prewarped at f0 = min(0.45 fs, 6330.4 Hz), with H1 = 1.
#pragma once

#include <array>
#include <cstdint>

#include "effect/smoothing.h"

struct FlairFilter {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, c0 = 1.0, c1 = 0.0, d1 = 0.0;
    std::array<std::array<double, 3>, 2> states{};  // per channel: s1, s2 (second order), s3 (first order)
    float flairMix = 0.0f;                          // 0 dry .. 1 filtered
    float flairStep = 0.001f;                       // crossfade increment per sample

    // Coefficients for the rate as the host gave it (double) and the crossfade step (float rate).
    void prepare(double rate, float sampleRateF);
    // States to zero; the crossfade stays where it is.
    void clear();
    // States to zero; the crossfade rests at the switch position.
    void reset(bool on);
    // One stereo sample; target is 1 (on) or 0 (off). Off and settled passes y through untouched.
    void process(float target, float yL, float yR, float& zL, float& zR);
    // The same with the kernel's fused multiply-add.
    template <class F>
    void step(float target, float yL, float yR, float& zL, float& zR);
    // The same with both channels in the lanes of a two-lane double set D (see Sse2DoubleLanes),
    // the coefficients from k (made once per block, as the filter's own change with its states).
    template <class D, class Coefficients>
    void stepStereo(const Coefficients& k, float target, float yL, float yR, float& zL, float& zR);
};

// Flair's coefficients in both lanes of a two-lane double set D: the fused products' first
// factors as D::Factor, ready for many multiply-adds, the rounded products' as plain lanes.
template <class D>
struct FlairStereoCoefficients {
    typename D::Factor b0, b1, b2, c0, c1;
    typename D::Vec a1, a2, d1;
    explicit FlairStereoCoefficients(const FlairFilter& f)
        : b0(D::factor(f.b0)), b1(D::factor(f.b1)), b2(D::factor(f.b2)), c0(D::factor(f.c0)),
          c1(D::factor(f.c1)), a1(D::splat(f.a1)), a2(D::splat(f.a2)), d1(D::splat(f.d1)) {}
};

template <class F>
void FlairFilter::step(float target, float yL, float yR, float& zL, float& zR) {
    if (target == 0.0f && flairMix == 0.0f) {
        zL = yL;
        zR = yR;
        return;
    }
    // Starting from fully dry: whatever the states held from the last run is stale.
    if (flairMix == 0.0f) {
        for (auto& channel : states) channel.fill(0.0);
    }
    flairMix = rampToward(flairMix, target, flairStep);
    const float y[2] = {yL, yR};
    float z[2];
    for (int ch = 0; ch < 2; ++ch) {
        std::array<double, 3>& c = states[ch];
        const double x = y[ch];
        // In each b*x - a*v the first product is fused, the second rounded.
        const double v = F::fma(b0, x, c[0]);
        c[0] = c[1] + F::fma(b1, x, -(a1 * v));
        c[1] = F::fma(b2, x, -(a2 * v));
        const double w = F::fma(c0, v, c[2]);
        c[2] = F::fma(c1, v, -(d1 * w));
        const float w32 = static_cast<float>(w);
        z[ch] = flairMix == 1.0f ? w32 : y[ch] + flairMix * (w32 - y[ch]);
    }
    zL = z[0];
    zR = z[1];
}

// Forced inline, so that the coefficients' range checks and splits leave the chain's sample loop.
template <class D, class Coefficients>
[[gnu::always_inline]] inline void FlairFilter::stepStereo(const Coefficients& k, float target, float yL, float yR,
                                                           float& zL, float& zR) {
    static_assert(D::kWidth == 2);
    if (target == 0.0f && flairMix == 0.0f) {
        zL = yL;
        zR = yR;
        return;
    }
    if (flairMix == 0.0f) clear();
    flairMix = rampToward(flairMix, target, flairStep);
    using Vec = typename D::Vec;
    const Vec x = D::widen(yL, yR);
    const Vec s1 = D::make(states[0][0], states[1][0]);
    const Vec s2 = D::make(states[0][1], states[1][1]);
    const Vec s3 = D::make(states[0][2], states[1][2]);
    const Vec v = D::fma(k.b0, x, s1);
    const Vec s1Next = D::add(s2, D::fma(k.b1, x, D::neg(D::mul(k.a1, v))));
    const Vec s2Next = D::fma(k.b2, x, D::neg(D::mul(k.a2, v)));
    const Vec w = D::fma(k.c0, v, s3);
    const Vec s3Next = D::fma(k.c1, v, D::neg(D::mul(k.d1, w)));
    states[0] = {D::left(s1Next), D::left(s2Next), D::left(s3Next)};
    states[1] = {D::right(s1Next), D::right(s2Next), D::right(s3Next)};
    const float y[2] = {yL, yR};
    const float w32[2] = {static_cast<float>(D::left(w)), static_cast<float>(D::right(w))};
    float z[2];
    for (int ch = 0; ch < 2; ++ch) z[ch] = flairMix == 1.0f ? w32[ch] : y[ch] + flairMix * (w32[ch] - y[ch]);
    zL = z[0];
    zR = z[1];
}
