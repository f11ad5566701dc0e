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
    // The same over a block with the kernel's fused multiply-add. Off and settled for the whole
    // block: returns false and leaves z unwritten (the stage passes y through).
    template <class F>
    bool processBlock(float target, const float* yL, const float* yR, float* zL, float* zR, int32_t n);
};

template <class F>
bool FlairFilter::processBlock(float target, const float* yL, const float* yR, float* zL,
                               float* zR, int32_t n) {
    if (target == 0.0f && flairMix == 0.0f) return false;  // the mix only moves while on
    const double f0 = b0, f1 = b1, f2 = b2, g1 = a1, g2 = a2, h0 = c0, h1 = c1, k1 = d1;
    std::array<std::array<double, 3>, 2> s = states;
    float mix = flairMix;
    const float* y[2] = {yL, yR};
    float* z[2] = {zL, zR};
    for (int32_t i = 0; i < n; ++i) {
        if (target == 0.0f && mix == 0.0f) {  // faded out within the block
            zL[i] = yL[i];
            zR[i] = yR[i];
            continue;
        }
        // Starting from fully dry: whatever the states held from the last run is stale.
        if (mix == 0.0f) {
            for (auto& channel : s) channel.fill(0.0);
        }
        mix = rampToward(mix, target, flairStep);
        for (int ch = 0; ch < 2; ++ch) {
            std::array<double, 3>& c = s[ch];
            const float in = y[ch][i];
            const double x = in;
            // In each b*x - a*v the first product is fused, the second rounded.
            const double v = F::fma(f0, x, c[0]);
            c[0] = c[1] + F::fma(f1, x, -(g1 * v));
            c[1] = F::fma(f2, x, -(g2 * v));
            const double w = F::fma(h0, v, c[2]);
            c[2] = F::fma(h1, v, -(k1 * w));
            const float w32 = static_cast<float>(w);
            z[ch][i] = mix == 1.0f ? w32 : in + mix * (w32 - in);
        }
    }
    states = s;
    flairMix = mix;
    return true;
}
