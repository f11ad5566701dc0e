// The Beauty antiderivative's last fused multiply-add, fma(kBeautyStep, v, c), for the SSE2
// double lanes, whose fused multiply-add is an emulation: the step is 9 x 2^-10, so the exact
// product is 8v + v (an exact pair by a fast two-sum, as 8v is the larger) scaled by 2^-10, fewer
// operations than a split. The scaled high part is the rounded product h x v itself.
#pragma once

#include <emmintrin.h>

#include "effect/beauty_engine.h"
#include "math/lanes_sse2.h"

template <>
struct BeautyStepFma<sse2::DoubleLanes> {
    static __m128d apply(__m128d v, __m128d c) {
        static_assert(kBeautyStep == 9.0 * 0x1p-10);
        const __m128d eight = _mm_mul_pd(v, _mm_set1_pd(8.0));
        const __m128d nine = _mm_add_pd(eight, v);
        const __m128d nineError = _mm_sub_pd(v, _mm_sub_pd(nine, eight));
        const __m128d scale = _mm_set1_pd(0x1p-10);
        return sse2::DoubleLanes::sumRoundedOnce(_mm_mul_pd(nine, scale), _mm_mul_pd(nineError, scale), c);
    }
};
