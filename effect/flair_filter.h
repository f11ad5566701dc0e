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
    float mix = 0.0f;                          // 0 dry .. 1 filtered
    float mixStep = 0.001f;                       // crossfade increment per sample

    // Coefficients for the rate as the host gave it (double) and the crossfade step (float rate).
    void prepare(double rate, float sampleRateF);
    // States to zero; the crossfade stays where it is.
    void clear();
    // States to zero; the crossfade rests at the switch position.
    void reset(bool on);
    // One stereo sample; target is 1 (on) or 0 (off). Off and settled passes y through untouched.
    void process(float target, float yL, float yR, float& zL, float& zR);
};

// Flair while samples run: coefficients and both channels' states side by side in the pair set
// P (stereo_pair.h), written back with storeTo.
template <class P>
struct FlairRun {
    using Float = typename P::Float;
    using Double = typename P::Double;
    typename P::Factor b0, b1, b2, c0, c1;  // the fused products' first factors
    Double minusA1, minusA2, minusD1;       // the rounded products', negated: -(a v) is (-a) v
    Double s1, s2, s3;                      // second-order states, then the first-order one
    float mix;
    float mixStep;

    explicit FlairRun(const FlairFilter& f)
        : b0(P::factor(f.b0)),
          b1(P::factor(f.b1)),
          b2(P::factor(f.b2)),
          c0(P::factor(f.c0)),
          c1(P::factor(f.c1)),
          minusA1(P::splat(-f.a1)),
          minusA2(P::splat(-f.a2)),
          minusD1(P::splat(-f.d1)),
          s1(P::make(f.states[0][0], f.states[1][0])),
          s2(P::make(f.states[0][1], f.states[1][1])),
          s3(P::make(f.states[0][2], f.states[1][2])),
          mix(f.mix),
          mixStep(f.mixStep) {}

    void storeTo(FlairFilter& f) const {
        f.states[0] = {P::left(s1), P::left(s2), P::left(s3)};
        f.states[1] = {P::right(s1), P::right(s2), P::right(s3)};
        f.mix = mix;
    }

    // One sample of both channels; target is 1 (on) or 0 (off).
    Float step(float target, Float y) {
        if (restsOff(target)) return y;
        // Starting from fully dry: whatever the states held from the last run is stale.
        if (mix == 0.0f) s1 = s2 = s3 = P::splat(0.0);
        mix = rampToward(mix, target, mixStep);
        const Float w32 = filter(y);
        return mix == 1.0f ? w32 : P::add(y, P::mul(P::splat(mix), P::sub(w32, y)));
    }

    // Fully on and staying on for the block: step gives the filter's output alone.
    bool restsOn(float target) const { return target == 1.0f && mix == 1.0f; }
    // Off and staying off for the block: step gives its input back.
    bool restsOff(float target) const { return target == 0.0f && mix == 0.0f; }

    // The filter without the crossfade.
    Float filter(Float y) {
        const Double x = P::widen(y);
        // In each b*x - a*v the first product is fused, the second rounded.
        const Double v = P::fma(b0, x, s1);
        s1 = P::add(s2, P::fma(b1, x, P::mul(minusA1, v)));
        s2 = P::fma(b2, x, P::mul(minusA2, v));
        const Double w = P::fma(c0, v, s3);
        s3 = P::fma(c1, v, P::mul(minusD1, w));
        return P::narrow(w);
    }
};
