// The half-band filters' loops for NEON. Each output's operations and their order are those of
// interpolateLanes and decimateLanes (half_band_filter.h), which finish what is left of a block.
//   aarch64  the 32 taps stay in eight registers and each product takes its tap by lane (fmla and
//            fmul by element); each tap's four input quads come in one load (ld1 of four
//            registers).
//   32-bit   sixteen registers only. The decimator keeps its taps in eight of them and multiplies
//            and adds by lane in one instruction (vmla: the product rounded, then the sum, as
//            written); the interpolator's fused multiply-add has no by-lane form there, so each
//            tap is broadcast once per group of outputs.
// The tap loop is unrolled, so no tap is read from memory inside it where it stays in registers.
#pragma once

#if defined(__ARM_NEON)

#include <arm_neon.h>

#include <array>
#include <cstdint>
#include <utility>

#include "effect/half_band_filter.h"
#include "math/lanes_neon.h"

namespace neon::half_band {

struct Taps {
    float32x4_t quad[8];
    explicit Taps(const std::array<float, 32>& taps) {
        for (int m = 0; m < 8; ++m) quad[m] = vld1q_f32(taps.data() + 4 * m);
    }
    // Called at the top of each group: the compiler then sees the taps change there, and no
    // longer hoists a broadcast of each tap out of the loop (32 broadcasts would not fit the
    // registers and would be spilled and reloaded); the products take their tap by lane instead.
    void renew() {
        asm("" : "+w"(quad[0]), "+w"(quad[1]), "+w"(quad[2]), "+w"(quad[3]), "+w"(quad[4]), "+w"(quad[5]),
            "+w"(quad[6]), "+w"(quad[7]));
    }
};

#if defined(__aarch64__)

inline constexpr int32_t kInterpolatorGroup = 16;  // outputs per step of the block loop
inline constexpr int32_t kDecimatorGroup = 16;

// sum[q] = fma(taps[k], w[4q - k .. 4q - k + 3], sum[q]) for k = 0 .. 31 in turn.
template <size_t... k>
[[gnu::always_inline]] inline void fusedTaps(const Taps& t, const float* w, float32x4_t (&sum)[4],
                                            std::index_sequence<k...>) {
    const auto tap = [&](const float32x4x4_t x, auto kk) __attribute__((always_inline)) {
        constexpr size_t j = decltype(kk)::value;
        for (int q = 0; q < 4; ++q) sum[q] = vfmaq_laneq_f32(sum[q], x.val[q], t.quad[j / 4], j % 4);
    };
    (tap(vld1q_f32_x4(w - k), std::integral_constant<size_t, k>{}), ...);
}

// sum[q] = sum[q] + taps[k] x w[4q - k ..], the product rounded, for k = 0 .. 31 in turn.
template <size_t... k>
[[gnu::always_inline]] inline void plainTaps(const Taps& t, const float* w, float32x4_t (&sum)[4],
                                            std::index_sequence<k...>) {
    const auto tap = [&](const float32x4x4_t x, auto kk) __attribute__((always_inline)) {
        constexpr size_t j = decltype(kk)::value;
        for (int q = 0; q < 4; ++q) sum[q] = vaddq_f32(sum[q], vmulq_laneq_f32(x.val[q], t.quad[j / 4], j % 4));
    };
    (tap(vld1q_f32_x4(w - k), std::integral_constant<size_t, k>{}), ...);
}

#else

inline constexpr int32_t kInterpolatorGroup = 16;
inline constexpr int32_t kDecimatorGroup = 8;

template <size_t k>
[[gnu::always_inline]] inline float32x2_t tapPair(const Taps& t) {
    return k % 4 < 2 ? vget_low_f32(t.quad[k / 4]) : vget_high_f32(t.quad[k / 4]);
}

// sum[q] = fma(taps[k], w[4q - k .. 4q - k + 3], sum[q]) for k = 0 .. 31 in turn. A loop over the
// taps: unrolled, the compiler computes every load's address ahead and spills them.
[[gnu::always_inline]] inline void fusedTaps(const std::array<float, 32>& taps, const float* w,
                                            float32x4_t (&sum)[4]) {
#pragma GCC unroll 4
    for (int32_t k = 0; k < 32; ++k) {
        const float32x4_t t = vld1q_dup_f32(taps.data() + k);
        const float* p = w - k;
        for (int q = 0; q < 4; ++q) sum[q] = vfmaq_f32(sum[q], t, vld1q_f32(p + 4 * q));
    }
}

// sum[q] = sum[q] + taps[k] x w[4q - k ..], the product rounded, for k = 0 .. 31 in turn.
template <size_t... k>
[[gnu::always_inline]] inline void plainTaps(const Taps& t, const float* w, float32x4_t (&sum)[2],
                                            std::index_sequence<k...>) {
    ((sum[0] = vmlaq_lane_f32(sum[0], vld1q_f32(w - k), tapPair<k>(t), k % 2),
      sum[1] = vmlaq_lane_f32(sum[1], vld1q_f32(w + 4 - k), tapPair<k>(t), k % 2)),
     ...);
}

#endif

}  // namespace neon::half_band

template <class ScalarFma>
struct HalfBandInterpolator<neon::Lanes<ScalarFma>> {
    static void run(const std::array<float, 32>& taps, const float* x, float* y0, int32_t n) {
        using namespace neon::half_band;
        Taps t(taps);
        int32_t i = 0;
        for (; i + kInterpolatorGroup <= n; i += kInterpolatorGroup) {
            t.renew();
            float32x4_t sum[kInterpolatorGroup / 4];
            for (float32x4_t& s : sum) s = vdupq_n_f32(0.0f);
#if defined(__aarch64__)
            fusedTaps(t, x + i, sum, std::make_index_sequence<32>{});
#else
            fusedTaps(taps, x + i, sum);
#endif
            for (int q = 0; q < kInterpolatorGroup / 4; ++q) vst1q_f32(y0 + i + 4 * q, vmulq_n_f32(sum[q], 2.0f));
        }
        interpolateLanes<neon::Lanes<ScalarFma>>(taps, x, y0, i, n);
    }
};

template <class ScalarFma>
struct HalfBandDecimator<neon::Lanes<ScalarFma>> {
    static void run(const std::array<float, 32>& taps, const float* even, const float* odd, float* y, int32_t n) {
        using namespace neon::half_band;
        constexpr int32_t kQuads = kDecimatorGroup / 4;
        Taps t(taps);
        int32_t i = 0;
        for (; i + kDecimatorGroup <= n; i += kDecimatorGroup) {
            t.renew();
            const float* centre = odd + i - 16;
            float32x4_t sum[kQuads];
            for (int q = 0; q < kQuads; ++q) sum[q] = vmulq_n_f32(vld1q_f32(centre + 4 * q), 0.5f);
            plainTaps(t, even + i, sum, std::make_index_sequence<32>{});
            for (int q = 0; q < kQuads; ++q) vst1q_f32(y + i + 4 * q, sum[q]);
        }
        decimateLanes<neon::Lanes<ScalarFma>>(taps, even, odd, y, i, n);
    }
};

#endif
