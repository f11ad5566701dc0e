// The half-band interpolator's loop for the SSE2 lanes (processors without FMA), where each fused
// multiply-add is an emulation: the chain of 32 per output keeps its sums in double between the
// steps, rounded to float precision by their bits, and only a group where a step's rounding is in
// doubt is done again with exactFma. The same results as HalfBandInterpolator's own loop.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstdint>

#include "effect/half_band_filter.h"
#include "math/exact_fma.h"
#include "math/lanes_sse2.h"

template <class ScalarFma>
struct HalfBandInterpolator<sse2::Lanes<ScalarFma>> {
    // y0 for eight outputs at a time: the inputs are widened once, each product is exact in double
    // and each step's sum goes through float. A group where any step's sum is in doubt is done
    // again output by output with exactFma.
    //
    // Sums below the smallest normal float need no test when every tap is zero or at least
    // 2^-20 and every input zero or at least 2^-40 in magnitude: each product is then a multiple
    // of 2^-106, and so is each sum, rounded or not (a multiple below 2^-82 fits a float exactly,
    // and rounding a larger one keeps it a multiple), so a sum that is not zero is at least 2^-106.
    static void run(const std::array<float, 32>& taps, const float* x, float* y0, int32_t n) {
        constexpr int32_t kHistory = 32;
        constexpr int32_t kLongest = 256;
        alignas(16) double wide[kHistory + kLongest];
        const int32_t vectorEnd = n < kLongest ? n : kLongest;
        for (int32_t j = -31; j < vectorEnd; ++j) wide[kHistory + j] = x[j];
        bool tapsLarge = true;
        for (const float t : taps) tapsLarge = tapsLarge && ((t < 0.0f ? -t : t) >= 0x1p-20f || t == 0.0f);
        const double* w = wide + kHistory;
        const int32_t end = tapsLarge && noneBelow2PowMinus40(x - 31, vectorEnd + 31)
                                ? interpolateGroups<false>(taps, w, x, y0, vectorEnd)
                                : interpolateGroups<true>(taps, w, x, y0, vectorEnd);
        exactOutputs(taps, x, y0, end, n);
    }

    // Groups of 2 kVectors outputs from begin up to n; returns where they stopped. The group's
    // chains are independent, so the wider the group the more of their latency overlaps.
    template <bool kTinySumsPossible, int kVectors>
    static int32_t interpolateGroups(const double (&tapPairs)[32][2], const std::array<float, 32>& taps,
                                     const double* wide, const float* x, float* y0, int32_t begin, int32_t n) {
        static_assert(kVectors % 2 == 0);
        constexpr int32_t kGroup = 2 * kVectors;
        int32_t i = begin;
        for (; i + kGroup <= n; i += kGroup) {
            const double* w = wide + i;
            __m128d s[kVectors];
            for (int q = 0; q < kVectors; ++q) s[q] = _mm_setzero_pd();
            __m128i inDoubt = _mm_setzero_si128();
            for (int32_t k = 0; k < 32; ++k) {
                const __m128d t = _mm_load_pd(tapPairs[k]);
                // Each step reads its inputs where it uses them: the empty asm hides the
                // address, so they are not hoisted out of the loop and held for later steps.
                const double* v = w - k;
                asm("" : "+r"(v));
                __m128d next[kVectors];
                for (int q = 0; q < kVectors; ++q) next[q] = _mm_add_pd(_mm_mul_pd(t, _mm_loadu_pd(v + 2 * q)), s[q]);
                if constexpr (kTinySumsPossible) {
                    for (int q = 0; q < kVectors; ++q) inDoubt = _mm_or_si128(inDoubt, sse2::detail::roundingInDoubt(next[q]));
                    for (int q = 0; q < kVectors; ++q) s[q] = sse2::detail::toFloatPrecision(next[q]);
                } else {
                    for (int q = 0; q < kVectors; q += 2) {
                        const __m128i a = sse2::detail::halfUnitAdded(next[q]);
                        const __m128i b = sse2::detail::halfUnitAdded(next[q + 1]);
                        inDoubt = _mm_or_si128(inDoubt, sse2::detail::onHalfwayAdded(a, b));
                        s[q] = sse2::detail::belowFloatCleared(a);
                        s[q + 1] = sse2::detail::belowFloatCleared(b);
                    }
                }
            }
            if (sse2::detail::any(inDoubt)) [[unlikely]] {
                exactOutputs(taps, x, y0, i, i + kGroup);
                continue;
            }
            for (int q = 0; q < kVectors; q += 2) {
                const __m128 sum = _mm_movelh_ps(_mm_cvtpd_ps(s[q]), _mm_cvtpd_ps(s[q + 1]));
                _mm_storeu_ps(y0 + i + 2 * q, _mm_add_ps(sum, sum));  // 2 x sum, exact
            }
        }
        return i;
    }

    template <bool kTinySumsPossible>
    static int32_t interpolateGroups(const std::array<float, 32>& taps, const double* wide, const float* x,
                                     float* y0, int32_t n) {
        // Each tap widened once into both lanes, where a multiplication can read it from memory.
        alignas(16) double tapPairs[32][2];
        for (int32_t k = 0; k < 32; ++k) tapPairs[k][0] = tapPairs[k][1] = taps[k];
        const int32_t wideEnd = interpolateGroups<kTinySumsPossible, 6>(tapPairs, taps, wide, x, y0, 0, n);
        return interpolateGroups<kTinySumsPossible, 4>(tapPairs, taps, wide, x, y0, wideEnd, n);
    }

    static void exactOutputs(const std::array<float, 32>& taps, const float* x, float* y0, int32_t begin,
                             int32_t end) {
        for (int32_t i = begin; i < end; ++i) {
            float sum = 0.0f;
            for (int32_t k = 0; k < 32; ++k) sum = math::exactFma(taps[k], x[i - k], sum);
            y0[i] = 2.0f * sum;
        }
    }

    // Whether every x[0 .. n-1] is zero or at least 2^-40 in magnitude (not-a-number is neither).
    static bool noneBelow2PowMinus40(const float* x, int32_t n) {
        const __m128 limit = _mm_set1_ps(0x1p-40f);
        const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        __m128 bad = _mm_setzero_ps();
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128 v = _mm_and_ps(_mm_loadu_ps(x + i), magnitudeMask);
            // not (v >= limit) and v != 0: the unordered comparison flags not-a-number too
            bad = _mm_or_ps(bad, _mm_and_ps(_mm_cmpnge_ps(v, limit), _mm_cmpneq_ps(v, _mm_setzero_ps())));
        }
        bool ok = _mm_movemask_ps(bad) == 0;
        for (; i < n; ++i) {
            const float v = x[i] < 0.0f ? -x[i] : x[i];
            ok = ok && (v >= 0x1p-40f || v == 0.0f);
        }
        return ok;
    }
};
