// Four float lanes in NEON registers: per lane the operations of ScalarLanes
// (kernel_arithmetic.h), the fused multiply-add one instruction (vfma, VFPv4 on 32-bit ARM).
// 32-bit ARM has no vector division; each lane is divided by the scalar unit there. On aarch64
// NeonDoubleLanes carries the Beauty curve two samples at a time; 32-bit ARM keeps it scalar.
#pragma once

#include <arm_neon.h>

#include <cstdint>

#include "effect/beauty_engine.h"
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

#if defined(__aarch64__)
// Two double lanes for the Beauty curve (beauty_engine.h); table reads are per lane.
struct NeonDoubleLanes {
    using Vec = float64x2_t;
    using Mask = uint64x2_t;
    struct Index {
        int32_t lane[2];
    };
    static constexpr int kWidth = 2;

    static Vec load(const double* p) { return vld1q_f64(p); }
    static void store(double* p, Vec v) { vst1q_f64(p, v); }
    static void narrowStore(float* p, Vec v) { vst1_f32(p, vcvt_f32_f64(v)); }
    static Vec splat(double x) { return vdupq_n_f64(x); }
    static Vec add(Vec a, Vec b) { return vaddq_f64(a, b); }
    static Vec sub(Vec a, Vec b) { return vsubq_f64(a, b); }
    static Vec mul(Vec a, Vec b) { return vmulq_f64(a, b); }
    static Vec div(Vec a, Vec b) { return vdivq_f64(a, b); }
    static Vec fma(Vec a, Vec b, Vec c) { return vfmaq_f64(c, a, b); }
    static Vec fmaShort(Vec a, Vec b, Vec c) { return vfmaq_f64(c, a, b); }
    static Vec fmaShortBoth(Vec a, Vec b, Vec c) { return vfmaq_f64(c, a, b); }
    static Vec fmaStep(Vec v, Vec c) { return vfmaq_f64(c, vdupq_n_f64(kBeautyStep), v); }
    static Vec abs(Vec a) { return vabsq_f64(a); }
    static Mask greater(Vec a, Vec b) { return vcgtq_f64(a, b); }
    static Mask greaterEqual(Vec a, Vec b) { return vcgeq_f64(a, b); }
    static Mask lessEqual(Vec a, Vec b) { return vcleq_f64(a, b); }
    static Vec select(Mask m, Vec a, Vec b) { return vbslq_f64(m, a, b); }
    static bool all(Mask m) { return (vgetq_lane_u64(m, 0) & vgetq_lane_u64(m, 1)) != 0; }
    static bool any(Mask m) { return (vgetq_lane_u64(m, 0) | vgetq_lane_u64(m, 1)) != 0; }

    static Index segment(Vec x) {
        const int32_t j0 = beautySegmentOf(vgetq_lane_f64(x, 0));
        const int32_t j1 = beautySegmentOf(vgetq_lane_f64(x, 1));
        return Index{{j0 < 0 ? 0 : j0, j1 < 0 ? 0 : j1}};
    }
    static Vec toDouble(Index j) {
        const double v[2] = {static_cast<double>(j.lane[0]), static_cast<double>(j.lane[1])};
        return vld1q_f64(v);
    }
    static Vec gatherCurve(Index j, int offset) {
        const double v[2] = {beautyCurve[j.lane[0] + offset], beautyCurve[j.lane[1] + offset]};
        return vld1q_f64(v);
    }
    static Vec gatherIntegral(Index j) {
        const double v[2] = {beautyCurveIntegral[j.lane[0]], beautyCurveIntegral[j.lane[1]]};
        return vld1q_f64(v);
    }
};

// The two channels of the serial filters side by side (stereo_pair.h): two float lanes and two
// double lanes, the fused multiply-add one instruction.
struct NeonPair {
    using Float = float32x2_t;
    using Double = float64x2_t;
    using Factor = Double;

    static Float make(float l, float r) { return vset_lane_f32(r, vdup_n_f32(l), 1); }
    static Double make(double l, double r) { return vsetq_lane_f64(r, vdupq_n_f64(l), 1); }
    static float left(Float v) { return vget_lane_f32(v, 0); }
    static float right(Float v) { return vget_lane_f32(v, 1); }
    static double left(Double v) { return vgetq_lane_f64(v, 0); }
    static double right(Double v) { return vgetq_lane_f64(v, 1); }
    static Float load(const float* p) { return vld1_f32(p); }
    static void store(float* p, Float v) { vst1_f32(p, v); }
    static Float splat(float x) { return vdup_n_f32(x); }
    static Double splat(double x) { return vdupq_n_f64(x); }
    static Double factor(double x) { return splat(x); }

    static Float add(Float a, Float b) { return vadd_f32(a, b); }
    static Float sub(Float a, Float b) { return vsub_f32(a, b); }
    static Float mul(Float a, Float b) { return vmul_f32(a, b); }
    static Float fma(Float a, Float b, Float c) { return vfma_f32(c, a, b); }

    static Double add(Double a, Double b) { return vaddq_f64(a, b); }
    static Double sub(Double a, Double b) { return vsubq_f64(a, b); }
    static Double mul(Double a, Double b) { return vmulq_f64(a, b); }
    static Double fma(Double a, Double b, Double c) { return vfmaq_f64(c, a, b); }

    static Double widen(Float a) { return vcvt_f64_f32(a); }
    static Float narrow(Double a) { return vcvt_f32_f64(a); }
};
#endif
