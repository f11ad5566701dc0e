// 2x oversampler: a 63-tap linear-phase half-band FIR (Kaiser window, beta 8) in polyphase form.
//
// Only the 32 odd off-centre taps are stored: taps[i] sits at offset 2i - 31 from the centre.
// The centre tap is 0.5 and every other even offset is zero, so
//   interpolate: y0 = 2 * sum taps[k] * x[n-k]   (the new half-sample phase)
//                y1 = x[n-15]                    (the centre-tap phase, 2 * 0.5 * x[n-15])
//   decimate:    y  = 0.5 * v[31] + sum taps[k] * v[2k]   over the 2x stream, keeping the u0 phase
// Each filter delays by 31 samples at the doubled rate; up then down is 31 host-rate samples.
//
// Histories are mirrored (each sample written at p and p + N) so every inner product reads one
// contiguous window without a wrap test.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t kOversamplerLatency = 31;

// Double-precision design, rounded to float. Sample-rate independent: run once at construction.
std::array<float, 32> designHalfBandTaps();

struct HalfBandFilter {
    std::array<float, 32> taps{};
    std::array<float, 64> interpolatorHistory{};
    int32_t interpolatorPosition = 0;
    std::array<float, 126> decimatorHistory{};
    int32_t decimatorPosition = 0;

    // Histories and positions to zero; the taps stay.
    void clear();
    // One host-rate sample in, two doubled-rate samples out, y0 the earlier.
    void interpolate(float x, float& y0, float& y1);
    // Two doubled-rate samples in (u0 the earlier), one host-rate sample out.
    float decimate(float u0, float u1);
};
