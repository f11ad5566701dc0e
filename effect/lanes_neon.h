// Four float lanes in NEON registers: per lane the operations of ScalarLanes
// (kernel_arithmetic.h), the fused multiply-add one instruction (vfma, VFPv4 on 32-bit ARM).
// 32-bit ARM has no vector division; each lane is divided by the scalar unit there.
#pragma once

#include <arm_neon.h>

#include "effect/kernel_arithmetic.h"

template <class ScalarFma>
struct NeonLanes {
    using Vec = float32x4_t;
    using Scalar = ScalarLanes<ScalarFma>;
    static constexpr int kWidth = 4;

    static Vec load(const float* p) { return vld1q_f32(p); }
    static void store(float* p, Vec v) { vst1q_f32(p, v); }
    static Vec splat(float x) { return vdupq_n_f32(x); }
    static Vec add(Vec a, Vec b) { return vaddq_f32(a, b); }
    static Vec sub(Vec a, Vec b) { return vsubq_f32(a, b); }
    static Vec mul(Vec a, Vec b) { return vmulq_f32(a, b); }
    static Vec fma(Vec a, Vec b, Vec c) { return vfmaq_f32(c, a, b); }
    static Vec div(Vec a, Vec b) {
#if defined(__aarch64__)
        return vdivq_f32(a, b);
#else
        float x[4], y[4];
        vst1q_f32(x, a);
        vst1q_f32(y, b);
        for (int i = 0; i < 4; ++i) x[i] = x[i] / y[i];
        return vld1q_f32(x);
#endif
    }
    static Vec clampSelect(Vec a, float limit, float high, float low, Vec otherwise) {
        // Ordered comparisons: a lane holding not-a-number keeps `otherwise`, as in the scalar code.
        const uint32x4_t above = vcgtq_f32(a, splat(limit));
        const uint32x4_t below = vcltq_f32(a, splat(-limit));
        const Vec r = vbslq_f32(below, splat(low), otherwise);
        return vbslq_f32(above, splat(high), r);
    }
};
