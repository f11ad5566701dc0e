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
    // Sample by sample (the chain runs the block form below over half_band_line.h's lines;
    // these are its reference).
    // One host-rate sample in, two doubled-rate samples out, y0 the earlier.
    void interpolate(float x, float& y0, float& y1);
    // Two doubled-rate samples in (u0 the earlier), one host-rate sample out.
    float decimate(float u0, float u1);
};

// Block interpolation's y0, one output per lane, each output summing its 32 products in the order
// of interpolate(): x points at the block's first input with the history before it. A lane set
// may have a loop of its own beside this one, with the same results: where the fused multiply-add
// is an emulation (half_band_interpolator_sse2.h), or where taps can stay in registers
// (half_band_filter_neon.h).
// The generic loops from output begin on: groups of lanes, then one output at a time.
template <class V>
void interpolateLanes(const std::array<float, 32>& taps, const float* x, float* y0, int32_t begin, int32_t n) {
    constexpr int32_t W = V::kWidth;
    using Vec = typename V::Vec;
    const Vec two = V::splat(2.0f);
    int32_t i = begin;
    // Four groups of outputs at a time: the multiply-add chains of different outputs overlap.
    for (; i + 4 * W <= n; i += 4 * W) {
        Vec s0 = V::splat(0.0f), s1 = s0, s2 = s0, s3 = s0;
        for (int32_t k = 0; k < 32; ++k) {
            const Vec t = V::splat(taps[k]);
            const float* w = x + i - k;
            s0 = V::fma(t, V::load(w), s0);
            s1 = V::fma(t, V::load(w + W), s1);
            s2 = V::fma(t, V::load(w + 2 * W), s2);
            s3 = V::fma(t, V::load(w + 3 * W), s3);
        }
        V::store(y0 + i, V::mul(two, s0));
        V::store(y0 + i + W, V::mul(two, s1));
        V::store(y0 + i + 2 * W, V::mul(two, s2));
        V::store(y0 + i + 3 * W, V::mul(two, s3));
    }
    for (; i + W <= n; i += W) {
        Vec s = V::splat(0.0f);
        for (int32_t k = 0; k < 32; ++k) s = V::fma(V::splat(taps[k]), V::load(x + i - k), s);
        V::store(y0 + i, V::mul(two, s));
    }
    using S = typename V::Scalar;
    for (; i < n; ++i) {
        float s = 0.0f;
        for (int32_t k = 0; k < 32; ++k) s = S::fma(taps[k], x[i - k], s);
        y0[i] = 2.0f * s;
    }
}

template <class V>
struct HalfBandInterpolator {
    static void run(const std::array<float, 32>& taps, const float* x, float* y0, int32_t n) {
        interpolateLanes<V>(taps, x, y0, 0, n);
    }
};

// Block interpolation: y0 and y1 get the two doubled-rate samples of each input.
template <class V>
void interpolateBlock(const std::array<float, 32>& taps, const float* x, float* y0, float* y1,
                      int32_t n) {
    HalfBandInterpolator<V>::run(taps, x, y0, n);
    for (int32_t i = 0; i < n; ++i) y1[i] = x[i - 15];
}

// Block decimation, one output per lane, in decimate()'s order: y = 0.5 odd[n-16], then each
// tap's product added, k = 0 .. 31. even and odd point at the block's first u0 and u1 with the
// history before them.
template <class V>
void decimateLanes(const std::array<float, 32>& taps, const float* even, const float* odd, float* y,
                   int32_t begin, int32_t n) {
    constexpr int32_t W = V::kWidth;
    using Vec = typename V::Vec;
    const Vec half = V::splat(0.5f);
    int32_t i = begin;
    for (; i + 4 * W <= n; i += 4 * W) {
        const float* c = odd + i - 16;
        Vec s0 = V::mul(half, V::load(c)), s1 = V::mul(half, V::load(c + W)),
            s2 = V::mul(half, V::load(c + 2 * W)), s3 = V::mul(half, V::load(c + 3 * W));
        for (int32_t k = 0; k < 32; ++k) {
            const Vec t = V::splat(taps[k]);
            const float* v = even + i - k;
            s0 = V::add(s0, V::mul(t, V::load(v)));
            s1 = V::add(s1, V::mul(t, V::load(v + W)));
            s2 = V::add(s2, V::mul(t, V::load(v + 2 * W)));
            s3 = V::add(s3, V::mul(t, V::load(v + 3 * W)));
        }
        V::store(y + i, s0);
        V::store(y + i + W, s1);
        V::store(y + i + 2 * W, s2);
        V::store(y + i + 3 * W, s3);
    }
    for (; i + W <= n; i += W) {
        Vec s = V::mul(half, V::load(odd + i - 16));
        for (int32_t k = 0; k < 32; ++k) s = V::add(s, V::mul(V::splat(taps[k]), V::load(even + i - k)));
        V::store(y + i, s);
    }
    for (; i < n; ++i) {
        float s = 0.5f * odd[i - 16];
        for (int32_t k = 0; k < 32; ++k) s += taps[k] * even[i - k];
        y[i] = s;
    }
}

template <class V>
struct HalfBandDecimator {
    static void run(const std::array<float, 32>& taps, const float* even, const float* odd, float* y, int32_t n) {
        decimateLanes<V>(taps, even, odd, y, 0, n);
    }
};

template <class V>
void decimateBlock(const std::array<float, 32>& taps, const float* even, const float* odd, float* y, int32_t n) {
    HalfBandDecimator<V>::run(taps, even, odd, y, n);
}
