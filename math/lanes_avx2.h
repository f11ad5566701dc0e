// Eight float lanes in AVX2 registers with FMA (Lanes): per lane the operations of ScalarLanes
// (lanes_scalar.h), the fused multiply-add one instruction; four double lanes (DoubleLanes) and
// the pair set (Pair) likewise. Only for a source file compiled with -mavx2 -mfma (the AVX2
// kernel's, and a test's); ScalarFma is that file's own scalar fused multiply-add for the
// remainders.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "math/lanes_scalar.h"

namespace avx2 {

template <class ScalarFma>
struct Lanes {
    using Vec = __m256;
    using Scalar = ScalarLanes<ScalarFma>;
    static constexpr int kWidth = 8;

    static Vec load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, Vec v) { _mm256_storeu_ps(p, v); }
    static Vec splat(float x) { return _mm256_set1_ps(x); }
    static Vec add(Vec a, Vec b) { return _mm256_add_ps(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm256_sub_ps(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
    static Vec div(Vec a, Vec b) { return _mm256_div_ps(a, b); }
    static Vec fma(Vec a, Vec b, Vec c) { return _mm256_fmadd_ps(a, b, c); }
    static Vec clampSelect(Vec a, float limit, float high, float low, Vec otherwise) {
        // Ordered comparisons: a lane holding not-a-number keeps `otherwise`, as in the scalar code.
        const Vec above = _mm256_cmp_ps(a, splat(limit), _CMP_GT_OQ);
        const Vec below = _mm256_cmp_ps(a, splat(-limit), _CMP_LT_OQ);
        const Vec r = _mm256_blendv_ps(otherwise, splat(low), below);
        return _mm256_blendv_ps(r, splat(high), above);
    }
    // Comparisons as in C++ (false where a lane is not a number), and a choice by their lanes.
    using Mask = __m256;
    static Mask greater(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static Mask less(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static Mask lessEqual(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static Vec select(Mask m, Vec a, Vec b) { return _mm256_blendv_ps(b, a, m); }
};

// Four double lanes (the Beauty curve, effect/beauty_engine.h, and the lane maths,
// exp_log_lanes.h), the fused multiply-add one instruction.
struct DoubleLanes {
    static constexpr bool kFmaEmulated = false;
    using Vec = __m256d;
    using Mask = __m256d;
    using Index = __m128i;
    static constexpr int kWidth = 4;

    static Vec load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, Vec v) { _mm256_storeu_pd(p, v); }
    // p[l] = scale[l] x float(v[l]).
    static void narrowScaleStore(float* p, Vec v, const float* scale) {
        _mm_storeu_ps(p, _mm_mul_ps(_mm_loadu_ps(scale), _mm256_cvtpd_ps(v)));
    }
    static Vec splat(double x) { return _mm256_set1_pd(x); }
    static Vec add(Vec a, Vec b) { return _mm256_add_pd(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm256_sub_pd(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
    static Vec div(Vec a, Vec b) { return _mm256_div_pd(a, b); }
    static Vec fma(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
    static Vec fmaShort(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
    static Vec fmaShortBoth(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
    static Vec abs(Vec a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    // Ordered comparisons: false for not-a-number, as in C++.
    static Mask greater(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static Mask magnitudeGreater(Vec a, Vec b) { return greater(abs(a), abs(b)); }
    static Mask greaterEqual(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static Mask less(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static Mask lessEqual(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    static Mask equal(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static Vec select(Mask m, Vec a, Vec b) { return _mm256_blendv_pd(b, a, m); }
    static Mask bothOf(Mask a, Mask b) { return _mm256_and_pd(a, b); }
    static bool all(Mask m) { return _mm256_movemask_pd(m) == 0xF; }
    static bool any(Mask m) { return _mm256_movemask_pd(m) != 0; }

    // a < b ? a : b and a > b ? a : b per lane (b where either is not a number).
    static Vec lowerOf(Vec a, Vec b) { return _mm256_min_pd(a, b); }
    static Vec higherOf(Vec a, Vec b) { return _mm256_max_pd(a, b); }
    // Towards zero, for values that fit an int32_t.
    static Index truncate(Vec x) { return _mm256_cvttpd_epi32(x); }
    static Vec toDouble(Index j) { return _mm256_cvtepi32_pd(j); }
    // table[4j], table[4j + 1] and table[4j + 2] per lane: the first three of a record of four.
    static void gatherRecord(const double* table, Index j, Vec& first, Vec& second, Vec& third) {
        const Index start = _mm_slli_epi32(j, 2);
        first = _mm256_i32gather_pd(table, start, 8);
        second = _mm256_i32gather_pd(table + 1, start, 8);
        third = _mm256_i32gather_pd(table + 2, start, 8);
    }
    // The last lane of previous, then current's lanes but its last.
    static Vec shiftInLast(Vec previous, Vec current) {
        // previous 2, previous 3, current 0, current 1; then the odd lanes of that and the even of current
        const Vec straddle = _mm256_permute2f128_pd(previous, current, 0x21);
        return _mm256_shuffle_pd(straddle, current, 0b0101);
    }

    // Four floats in and out: each widened exactly, each rounded to nearest (and held as a double).
    static Vec widenLoad(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
    static void narrowStore(float* p, Vec v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
    static Vec roundedToFloat(Vec v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

    // A lane's bits as a 64-bit integer, and integer arithmetic on them.
    using Bits = __m256i;
    static Bits bitsOf(Vec x) { return _mm256_castpd_si256(x); }
    static Vec fromBits(Bits b) { return _mm256_castsi256_pd(b); }
    static Bits splatBits(uint64_t b) { return _mm256_set1_epi64x(static_cast<int64_t>(b)); }
    static Bits addBits(Bits a, Bits b) { return _mm256_add_epi64(a, b); }
    static Bits subBits(Bits a, Bits b) { return _mm256_sub_epi64(a, b); }
    static Bits andBits(Bits a, Bits b) { return _mm256_and_si256(a, b); }
    static Bits orBits(Bits a, Bits b) { return _mm256_or_si256(a, b); }
    // Logical shifts by a count below 64.
    static Bits shiftBitsLeft(Bits a, int count) { return _mm256_slli_epi64(a, count); }
    static Bits shiftBitsRight(Bits a, int count) { return _mm256_srli_epi64(a, count); }
    // table[j] per lane, for an index below the table's length held as bits.
    static Vec gatherByBits(const double* table, Bits j) {
        return _mm256_i64gather_pd(table, j, 8);
    }
};

// The two channels of the serial filters side by side (effect/stereo_pair.h): floats in the low two
// lanes of an SSE register (the others zero), doubles in both lanes of one; the fused
// multiply-add one instruction.
struct Pair {
    using Float = __m128;
    using Double = __m128d;
    using Factor = Double;

    // r into lane 1 and lanes 2 and 3 cleared by one insertps: a compiler's own way of clearing them
    // (movq between registers) can be assembled in an encoding that valgrind cannot decode.
    static Float make(float l, float r) { return _mm_insert_ps(_mm_set_ss(l), _mm_set_ss(r), 0x1C); }
    static Double make(double l, double r) { return _mm_setr_pd(l, r); }
    static float left(Float v) { return _mm_cvtss_f32(v); }
    static float right(Float v) { return _mm_cvtss_f32(_mm_movehdup_ps(v)); }
    static double left(Double v) { return _mm_cvtsd_f64(v); }
    static double right(Double v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
    // Through __m64, which may alias the floats.
    static Float load(const float* p) { return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)); }
    static void store(float* p, Float v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
    static Float splat(float x) { return _mm_set1_ps(x); }
    static Double splat(double x) { return _mm_set1_pd(x); }
    static Double factor(double x) { return splat(x); }

    static Float add(Float a, Float b) { return _mm_add_ps(a, b); }
    static Float sub(Float a, Float b) { return _mm_sub_ps(a, b); }
    static Float mul(Float a, Float b) { return _mm_mul_ps(a, b); }
    static Float fma(Float a, Float b, Float c) { return _mm_fmadd_ps(a, b, c); }

    static Double add(Double a, Double b) { return _mm_add_pd(a, b); }
    static Double sub(Double a, Double b) { return _mm_sub_pd(a, b); }
    static Double mul(Double a, Double b) { return _mm_mul_pd(a, b); }
    static Double fma(Double a, Double b, Double c) { return _mm_fmadd_pd(a, b, c); }

    static Double widen(Float a) { return _mm_cvtps_pd(a); }
    static Float narrow(Double a) { return _mm_cvtpd_ps(a); }
};

}  // namespace avx2
