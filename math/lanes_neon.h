// Four float lanes in NEON registers: per lane the operations of ScalarLanes
// (lanes_scalar.h), the fused multiply-add one instruction (vfma, VFPv4 on 32-bit ARM).
// 32-bit ARM has no vector division; each lane is divided by the scalar unit there. Double lanes
// (DoubleLanes, Pair) only on aarch64; 32-bit ARM has none, and its kernels take
// ScalarDoubleLanes instead.
#pragma once

#include <arm_neon.h>

#include <cstdint>

#include "math/lanes_scalar.h"

namespace neon {

template <class ScalarFma>
struct Lanes {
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
    // Comparisons as in C++ (false where a lane is not a number), and a choice by their lanes.
    using Mask = uint32x4_t;
    static Mask greater(Vec a, Vec b) { return vcgtq_f32(a, b); }
    static Mask less(Vec a, Vec b) { return vcltq_f32(a, b); }
    static Mask lessEqual(Vec a, Vec b) { return vcleq_f32(a, b); }
    static Vec select(Mask m, Vec a, Vec b) { return vbslq_f32(m, a, b); }
};

#if defined(__aarch64__)
// Two double lanes (the Beauty curve, effect/beauty_engine.h, and the lane maths,
// exp_log_lanes.h); gathers read per lane.
struct DoubleLanes {
    static constexpr bool kFmaEmulated = false;
    using Vec = float64x2_t;
    using Mask = uint64x2_t;
    using Index = int64x2_t;
    static constexpr int kWidth = 2;

    static Vec load(const double* p) { return vld1q_f64(p); }
    static void store(double* p, Vec v) { vst1q_f64(p, v); }
    // p[l] = scale[l] x float(v[l]).
    static void narrowScaleStore(float* p, Vec v, const float* scale) {
        vst1_f32(p, vmul_f32(vld1_f32(scale), vcvt_f32_f64(v)));
    }
    static Vec splat(double x) { return vdupq_n_f64(x); }
    static Vec add(Vec a, Vec b) { return vaddq_f64(a, b); }
    static Vec sub(Vec a, Vec b) { return vsubq_f64(a, b); }
    static Vec mul(Vec a, Vec b) { return vmulq_f64(a, b); }
    static Vec div(Vec a, Vec b) { return vdivq_f64(a, b); }
    static Vec fma(Vec a, Vec b, Vec c) { return vfmaq_f64(c, a, b); }
    static Vec fmaShort(Vec a, Vec b, Vec c) { return vfmaq_f64(c, a, b); }
    static Vec fmaShortBoth(Vec a, Vec b, Vec c) { return vfmaq_f64(c, a, b); }
    static Vec abs(Vec a) { return vabsq_f64(a); }
    static Mask greater(Vec a, Vec b) { return vcgtq_f64(a, b); }
    static Mask magnitudeGreater(Vec a, Vec b) { return vcagtq_f64(a, b); }
    static Mask greaterEqual(Vec a, Vec b) { return vcgeq_f64(a, b); }
    static Mask less(Vec a, Vec b) { return vcltq_f64(a, b); }
    static Mask lessEqual(Vec a, Vec b) { return vcleq_f64(a, b); }
    static Mask equal(Vec a, Vec b) { return vceqq_f64(a, b); }
    static Vec select(Mask m, Vec a, Vec b) { return vbslq_f64(m, a, b); }
    // A mask's lanes are all ones or zero: the lowest or highest of its words tells.
    static Mask bothOf(Mask a, Mask b) { return vandq_u64(a, b); }
    static bool all(Mask m) { return vminvq_u32(vreinterpretq_u32_u64(m)) != 0; }
    static bool any(Mask m) { return vmaxvq_u32(vreinterpretq_u32_u64(m)) != 0; }

    // a < b ? a : b and a > b ? a : b per lane, for a b that is never a NaN: the number of the
    // two where a is one (a zero result's sign may differ from the scalar choice).
    static Vec lowerOf(Vec a, Vec b) { return vminnmq_f64(a, b); }
    static Vec higherOf(Vec a, Vec b) { return vmaxnmq_f64(a, b); }
    // Towards zero, for values that fit an int32_t.
    static Index truncate(Vec x) { return vcvtq_s64_f64(x); }
    static Vec toDouble(Index j) { return vcvtq_f64_s64(j); }
    // table[4j], table[4j + 1] and table[4j + 2] per lane: the first three of a record of four,
    // each lane's record read in one load of two registers.
    static void gatherRecord(const double* table, Index j, Vec& first, Vec& second, Vec& third) {
        const float64x2x2_t record0 = vld1q_f64_x2(table + 4 * vgetq_lane_s64(j, 0));
        const float64x2x2_t record1 = vld1q_f64_x2(table + 4 * vgetq_lane_s64(j, 1));
        first = vzip1q_f64(record0.val[0], record1.val[0]);
        second = vzip2q_f64(record0.val[0], record1.val[0]);
        third = vzip1q_f64(record0.val[1], record1.val[1]);
    }
    // The last lane of previous, then current's lanes but its last.
    static Vec shiftInLast(Vec previous, Vec current) { return vextq_f64(previous, current, 1); }

    // Two floats in and out: each widened exactly, each rounded to nearest (and held as a double).
    static Vec widenLoad(const float* p) { return vcvt_f64_f32(vld1_f32(p)); }
    static void narrowStore(float* p, Vec v) { vst1_f32(p, vcvt_f32_f64(v)); }
    static Vec roundedToFloat(Vec v) { return vcvt_f64_f32(vcvt_f32_f64(v)); }

    // A lane's bits as a 64-bit integer, and integer arithmetic on them.
    using Bits = uint64x2_t;
    static Bits bitsOf(Vec x) { return vreinterpretq_u64_f64(x); }
    static Vec fromBits(Bits b) { return vreinterpretq_f64_u64(b); }
    static Bits splatBits(uint64_t b) { return vdupq_n_u64(b); }
    static Bits addBits(Bits a, Bits b) { return vaddq_u64(a, b); }
    static Bits subBits(Bits a, Bits b) { return vsubq_u64(a, b); }
    static Bits andBits(Bits a, Bits b) { return vandq_u64(a, b); }
    static Bits orBits(Bits a, Bits b) { return vorrq_u64(a, b); }
    // Logical shifts by a count below 64.
    static Bits shiftBitsLeft(Bits a, int count) { return vshlq_u64(a, vdupq_n_s64(count)); }
    static Bits shiftBitsRight(Bits a, int count) { return vshlq_u64(a, vdupq_n_s64(-count)); }
    // table[j] per lane, for an index below the table's length held as bits.
    static Vec gatherByBits(const double* table, Bits j) {
        return vcombine_f64(vld1_f64(table + vgetq_lane_u64(j, 0)), vld1_f64(table + vgetq_lane_u64(j, 1)));
    }
};

// The two channels of the serial filters side by side (effect/stereo_pair.h): two float lanes and two
// double lanes, the fused multiply-add one instruction.
struct Pair {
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

}  // namespace neon
