// The DC blockers' loop for aarch64 NEON, four samples of both channels at a time: the inputs'
// differences (x - x') for all of them in four-lane operations, then the recursion alone sample
// by sample, one fused multiply-add per doubled-rate sample for both channels, and the outputs
// back to their channels' arrays in four-lane stores. The same operations per sample as
// dcBlockPairSteps (dc_blocker_pair.h), which finishes what is left of a block.
#pragma once

#if defined(__aarch64__)

#include <arm_neon.h>

#include <cstdint>

#include "effect/dc_blocker_pair.h"
#include "math/lanes_neon.h"

template <>
inline constexpr bool kPairHasDcLoop<neon::Pair> = true;

template <>
inline void dcBlockPair<neon::Pair>(float R, DcBlockerState left, DcBlockerState right, float* t0L, float* t1L,
                                    float* t0R, float* t1R, int32_t n) {
    const float32x2_t r = vdup_n_f32(R);
    float32x2_t out = neon::Pair::make(left.previousOutput, right.previousOutput);
    // The last group's t1 of each channel; only its last lane, the previous input, is read.
    float32x4_t lastL = vdupq_n_f32(left.previousInput);
    float32x4_t lastR = vdupq_n_f32(right.previousInput);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const float32x4_t aL = vld1q_f32(t0L + i), bL = vld1q_f32(t1L + i);
        const float32x4_t aR = vld1q_f32(t0R + i), bR = vld1q_f32(t1R + i);
        // Each t0's difference from the t1 before it, and each t1's from its t0; then both channels'
        // differences of a sample side by side (left, right of sample 0, of 1 in one register, of 2,
        // of 3 in the other).
        const float32x4_t d0L = vsubq_f32(aL, vextq_f32(lastL, bL, 3));
        const float32x4_t d0R = vsubq_f32(aR, vextq_f32(lastR, bR, 3));
        const float32x4_t d1L = vsubq_f32(bL, aL);
        const float32x4_t d1R = vsubq_f32(bR, aR);
        const float32x4_t d0Low = vzip1q_f32(d0L, d0R), d0High = vzip2q_f32(d0L, d0R);
        const float32x4_t d1Low = vzip1q_f32(d1L, d1R), d1High = vzip2q_f32(d1L, d1R);
        // y = fma(R, y', difference), sample after sample.
        const float32x2_t y00 = vfma_f32(vget_low_f32(d0Low), r, out);
        const float32x2_t y10 = vfma_f32(vget_low_f32(d1Low), r, y00);
        const float32x2_t y01 = vfma_f32(vget_high_f32(d0Low), r, y10);
        const float32x2_t y11 = vfma_f32(vget_high_f32(d1Low), r, y01);
        const float32x2_t y02 = vfma_f32(vget_low_f32(d0High), r, y11);
        const float32x2_t y12 = vfma_f32(vget_low_f32(d1High), r, y02);
        const float32x2_t y03 = vfma_f32(vget_high_f32(d0High), r, y12);
        const float32x2_t y13 = vfma_f32(vget_high_f32(d1High), r, y03);
        out = y13;
        const float32x4_t y0Low = vcombine_f32(y00, y01), y0High = vcombine_f32(y02, y03);
        const float32x4_t y1Low = vcombine_f32(y10, y11), y1High = vcombine_f32(y12, y13);
        vst1q_f32(t0L + i, vuzp1q_f32(y0Low, y0High));
        vst1q_f32(t0R + i, vuzp2q_f32(y0Low, y0High));
        vst1q_f32(t1L + i, vuzp1q_f32(y1Low, y1High));
        vst1q_f32(t1R + i, vuzp2q_f32(y1Low, y1High));
        lastL = bL;
        lastR = bR;
    }
    left.previousInput = vgetq_lane_f32(lastL, 3);
    right.previousInput = vgetq_lane_f32(lastR, 3);
    left.previousOutput = neon::Pair::left(out);
    right.previousOutput = neon::Pair::right(out);
    dcBlockPairSteps<neon::Pair>(R, left, right, t0L, t1L, t0R, t1R, i, n);
}

#endif
