// The half-band filters' loops for aarch64 NEON: the 32 taps stay in eight registers and each
// product takes its tap by lane (fmla and fmul by element), the tap loop unrolled, so no tap is
// loaded or broadcast inside the loop. Each output's operations and their order are those of
// interpolateLanes and decimateLanes (half_band_filter.h), which finish what is left of a block.
#pragma once

#if defined(__aarch64__)

#include <arm_neon.h>

#include <array>
#include <cstdint>
#include <utility>

#include "effect/half_band_filter.h"
#include "effect/lanes_neon.h"

namespace neon::half_band {

inline constexpr int32_t kGroup = 16;  // outputs per step of the block loop, four registers

struct Taps {
    float32x4_t quad[8];
    explicit Taps(const std::array<float, 32>& taps) {
        for (int m = 0; m < 8; ++m) quad[m] = vld1q_f32(taps.data() + 4 * m);
    }
};

// sum[q] = fma(taps[k], w[4q - k .. 4q - k + 3], sum[q]) for k = 0 .. 31 in turn.
template <size_t... k>
[[gnu::always_inline]] inline void fusedTaps(const Taps& t, const float* w, float32x4_t (&sum)[4],
                                            std::index_sequence<k...>) {
    ((sum[0] = vfmaq_laneq_f32(sum[0], vld1q_f32(w - k), t.quad[k / 4], k % 4),
      sum[1] = vfmaq_laneq_f32(sum[1], vld1q_f32(w + 4 - k), t.quad[k / 4], k % 4),
      sum[2] = vfmaq_laneq_f32(sum[2], vld1q_f32(w + 8 - k), t.quad[k / 4], k % 4),
      sum[3] = vfmaq_laneq_f32(sum[3], vld1q_f32(w + 12 - k), t.quad[k / 4], k % 4)),
     ...);
}

// sum[q] = sum[q] + taps[k] x w[4q - k ..], the product rounded, for k = 0 .. 31 in turn.
template <size_t... k>
[[gnu::always_inline]] inline void plainTaps(const Taps& t, const float* w, float32x4_t (&sum)[4],
                                            std::index_sequence<k...>) {
    ((sum[0] = vaddq_f32(sum[0], vmulq_laneq_f32(vld1q_f32(w - k), t.quad[k / 4], k % 4)),
      sum[1] = vaddq_f32(sum[1], vmulq_laneq_f32(vld1q_f32(w + 4 - k), t.quad[k / 4], k % 4)),
      sum[2] = vaddq_f32(sum[2], vmulq_laneq_f32(vld1q_f32(w + 8 - k), t.quad[k / 4], k % 4)),
      sum[3] = vaddq_f32(sum[3], vmulq_laneq_f32(vld1q_f32(w + 12 - k), t.quad[k / 4], k % 4))),
     ...);
}

}  // namespace neon::half_band

template <class ScalarFma>
struct HalfBandInterpolator<neon::Lanes<ScalarFma>> {
    static void run(const std::array<float, 32>& taps, const float* x, float* y0, int32_t n) {
        using namespace neon::half_band;
        const Taps t(taps);
        int32_t i = 0;
        for (; i + kGroup <= n; i += kGroup) {
            float32x4_t sum[4] = {vdupq_n_f32(0.0f), vdupq_n_f32(0.0f), vdupq_n_f32(0.0f), vdupq_n_f32(0.0f)};
            fusedTaps(t, x + i, sum, std::make_index_sequence<32>{});
            for (int q = 0; q < 4; ++q) vst1q_f32(y0 + i + 4 * q, vmulq_n_f32(sum[q], 2.0f));
        }
        interpolateLanes<neon::Lanes<ScalarFma>>(taps, x, y0, i, n);
    }
};

template <class ScalarFma>
struct HalfBandDecimator<neon::Lanes<ScalarFma>> {
    static void run(const std::array<float, 32>& taps, const float* even, const float* odd, float* y, int32_t n) {
        using namespace neon::half_band;
        const Taps t(taps);
        int32_t i = 0;
        for (; i + kGroup <= n; i += kGroup) {
            const float* centre = odd + i - 16;
            float32x4_t sum[4];
            for (int q = 0; q < 4; ++q) sum[q] = vmulq_n_f32(vld1q_f32(centre + 4 * q), 0.5f);
            plainTaps(t, even + i, sum, std::make_index_sequence<32>{});
            for (int q = 0; q < 4; ++q) vst1q_f32(y + i + 4 * q, sum[q]);
        }
        decimateLanes<neon::Lanes<ScalarFma>>(taps, even, odd, y, i, n);
    }
};

#endif
