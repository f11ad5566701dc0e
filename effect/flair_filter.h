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
