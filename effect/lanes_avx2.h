// Eight float lanes in AVX2 registers with FMA: per lane the operations of ScalarLanes
// (kernel_arithmetic.h), the fused multiply-add one instruction. Only for a source file compiled
// with -mavx2 -mfma; ScalarFma is that file's own scalar fused multiply-add for the remainders.
#pragma once

#include <immintrin.h>

#include "effect/kernel_arithmetic.h"

template <class ScalarFma>
struct Avx2Lanes {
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
};
