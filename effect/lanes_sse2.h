// Four float lanes in SSE2 registers for x86-64 processors without FMA: per lane the operations
// of ScalarLanes (kernel_arithmetic.h), the fused multiply-add emulated exactly as math::exactFma
// does it (exact double product, one double sum, converted to float; a sum on a halfway point
// between floats or below the smallest normal float is rounded to odd first). The interpolator,
// a chain of 32 fused multiply-adds per output, gets its own loop that keeps the sums in double
// between the steps.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstdint>

#include "effect/beauty_engine.h"
#include "effect/kernel_arithmetic.h"
#include "math/exact_fma.h"

namespace sse2_detail {

// Lanes of a double sum where float(sum) may not be the correctly rounded fused result, flagged
// in one signed comparison per dword after a mask and an offset:
//   low dword   the 29 bits a float drops are exactly the halfway pattern 0x10000000 (moved
//               to INT_MIN; every other pattern lands above it)
//   high dword  the magnitude's high word is 1 .. 0x380FFFFF: a sum that is not zero but below
//               the smallest normal float (a sum is never a subnormal double: it is a float
//               product plus a float)
inline __m128i roundingInDoubt(__m128d sum) {
    constexpr int32_t kMin = INT32_MIN;
    const __m128i masked = _mm_and_si128(_mm_castpd_si128(sum),
                                         _mm_set_epi32(0x7FFFFFFF, 0x1FFFFFFF, 0x7FFFFFFF, 0x1FFFFFFF));
    const __m128i moved = _mm_add_epi32(masked, _mm_set_epi32(0x7FFFFFFF, 0x70000000, 0x7FFFFFFF, 0x70000000));
    return _mm_cmpgt_epi32(_mm_set_epi32(kMin + 0x380FFFFF, kMin + 1, kMin + 0x380FFFFF, kMin + 1), moved);
}

// Whether every x[0 .. n-1] is zero or at least 2^-40 in magnitude (not-a-number is neither).
inline bool noneBelow2PowMinus40(const float* x, int32_t n) {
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

inline bool any(__m128i m) { return _mm_movemask_epi8(m) != 0; }

// x rounded to 24 significant bits, kept in double: half a unit of the 24th bit added to the
// magnitude's bits (halfUnitAdded), then the 29 bits below it cleared (a carry moves into the
// exponent as it should). That rounds ties away from zero, and a sum on a halfway point never
// gets here; for a normal float's range it equals double(float(x)). Two integer operations with
// a short latency, rather than two conversions competing for one execution port.
inline __m128i halfUnitAdded(__m128d x) { return _mm_add_epi64(_mm_castpd_si128(x), _mm_set1_epi64x(0x10000000)); }
inline __m128d belowFloatCleared(__m128i added) {
    return _mm_castsi128_pd(_mm_and_si128(added, _mm_set1_epi64x(~int64_t{0x1FFFFFFF})));
}
inline __m128d toFloatPrecision(__m128d x) { return belowFloatCleared(halfUnitAdded(x)); }

// onHalfway from two sums' halfUnitAdded bits: a sum was on a halfway point exactly where the
// addition cleared the 29 bits (shifted out the three above them, the low dwords are zero).
inline __m128i onHalfwayAdded(__m128i a, __m128i b) {
    const __m128i low = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    return _mm_cmpeq_epi32(_mm_slli_epi32(low, 3), _mm_setzero_si128());
}

// s = a + b rounded to nearest, per lane moved to the odd neighbour on the side of the exact sum
// where the sum was inexact (math::exact_fma_detail::roundedToOdd); error is the sum's rounding
// error. On the side away from zero that neighbour is s | 1, towards zero (s - 1) | 1, for odd
// and even s alike.
inline __m128d roundedToOdd(__m128d a, __m128d b, __m128d s, __m128d& error) {
    const __m128d bb = _mm_sub_pd(s, a);
    error = _mm_add_pd(_mm_sub_pd(a, _mm_sub_pd(s, bb)), _mm_sub_pd(b, bb));
    const __m128i bits = _mm_castpd_si128(s);
    const __m128i inexact = _mm_castpd_si128(_mm_cmpneq_pd(error, _mm_setzero_pd()));
    // All ones (-1) where error and s differ in sign: the exact sum lies towards zero.
    const __m128i signs = _mm_srai_epi32(_mm_xor_si128(_mm_castpd_si128(error), bits), 31);
    const __m128i towardsZero = _mm_and_si128(_mm_shuffle_epi32(signs, _MM_SHUFFLE(3, 3, 1, 1)), inexact);
    const __m128i lowestBit = _mm_and_si128(inexact, _mm_set_epi32(0, 1, 0, 1));
    return _mm_castsi128_pd(_mm_or_si128(_mm_add_epi64(bits, towardsZero), lowestBit));
}

// The float fused multiply-add's result from its exact double product, addend and their double
// sum where that sum's rounding is in doubt (math::exact_fma_detail::fmaHalfwayOrTiny for two lanes): rounded
// to odd, then to float; a sum that is not finite (its error is then not a number) as it is.
inline __m128 floatFromHalfwayOrTiny(__m128d product, __m128d c, __m128d sum) {
    __m128d error;
    const __m128d odd = roundedToOdd(product, c, sum, error);
    const __m128d finite = _mm_cmpord_pd(error, error);
    return _mm_cvtpd_ps(_mm_or_pd(_mm_and_pd(finite, odd), _mm_andnot_pd(finite, sum)));
}

// The fused multiply-add of the low two float lanes (the upper two of the result zero): each
// product exact in double, one double sum, converted to float, a sum whose rounding is in doubt redone.
inline __m128 fmaLowPair(__m128 a, __m128 b, __m128 c) {
    const __m128d product = _mm_mul_pd(_mm_cvtps_pd(a), _mm_cvtps_pd(b));
    const __m128d addend = _mm_cvtps_pd(c);
    const __m128d sum = _mm_add_pd(product, addend);
    if (any(roundingInDoubt(sum))) [[unlikely]]
        return floatFromHalfwayOrTiny(product, addend, sum);
    return _mm_cvtpd_ps(sum);
}

}  // namespace sse2_detail

template <class ScalarFma>
struct Sse2Lanes {
    using Vec = __m128;
    using Scalar = ScalarLanes<ScalarFma>;
    static constexpr int kWidth = 4;

    static Vec load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, Vec v) { _mm_storeu_ps(p, v); }
    static Vec splat(float x) { return _mm_set1_ps(x); }
    static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm_sub_ps(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
    static Vec div(Vec a, Vec b) { return _mm_div_ps(a, b); }
    static Vec fma(Vec a, Vec b, Vec c) {
        return _mm_movelh_ps(sse2_detail::fmaLowPair(a, b, c),
                             sse2_detail::fmaLowPair(_mm_movehl_ps(a, a), _mm_movehl_ps(b, b), _mm_movehl_ps(c, c)));
    }
    static Vec clampSelect(Vec a, float limit, float high, float low, Vec otherwise) {
        const Vec above = _mm_cmpgt_ps(a, splat(limit));
        const Vec below = _mm_cmplt_ps(a, splat(-limit));
        const Vec r = _mm_or_ps(_mm_and_ps(below, splat(low)), _mm_andnot_ps(below, otherwise));
        return _mm_or_ps(_mm_and_ps(above, splat(high)), _mm_andnot_ps(above, r));
    }

    // interpolateBlock's y0 (see half_band_filter.h) for eight outputs at a time: the inputs are
    // widened once, each product is exact in double and each step's sum goes through float. A
    // group where any step's sum is in doubt is done again output by output with exactFma.
    //
    // Sums below the smallest normal float need no test when every tap is zero or at least
    // 2^-20 and every input zero or at least 2^-40 in magnitude: each product is then a multiple
    // of 2^-106, and so is each sum, rounded or not (a multiple below 2^-82 fits a float exactly,
    // and rounding a larger one keeps it a multiple), so a sum that is not zero is at least 2^-106.
    static void interpolate(const std::array<float, 32>& taps, const float* x, float* y0, int32_t n) {
        constexpr int32_t kHistory = 32;
        constexpr int32_t kLongest = 256;
        alignas(16) double wide[kHistory + kLongest];
        const int32_t vectorEnd = n < kLongest ? n : kLongest;
        for (int32_t j = -31; j < vectorEnd; ++j) wide[kHistory + j] = x[j];
        bool tapsLarge = true;
        for (const float t : taps) tapsLarge = tapsLarge && ((t < 0.0f ? -t : t) >= 0x1p-20f || t == 0.0f);
        const double* w = wide + kHistory;
        const int32_t end = tapsLarge && sse2_detail::noneBelow2PowMinus40(x - 31, vectorEnd + 31)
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
                    for (int q = 0; q < kVectors; ++q) inDoubt = _mm_or_si128(inDoubt, sse2_detail::roundingInDoubt(next[q]));
                    for (int q = 0; q < kVectors; ++q) s[q] = sse2_detail::toFloatPrecision(next[q]);
                } else {
                    for (int q = 0; q < kVectors; q += 2) {
                        const __m128i a = sse2_detail::halfUnitAdded(next[q]);
                        const __m128i b = sse2_detail::halfUnitAdded(next[q + 1]);
                        inDoubt = _mm_or_si128(inDoubt, sse2_detail::onHalfwayAdded(a, b));
                        s[q] = sse2_detail::belowFloatCleared(a);
                        s[q + 1] = sse2_detail::belowFloatCleared(b);
                    }
                }
            }
            if (sse2_detail::any(inDoubt)) [[unlikely]] {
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
};

// Two double lanes without FMA: the Beauty curve (beauty_engine.h) two samples at a time, and
// Flair's two channels. fmaShort is the exact emulation of exactFma for a first factor of at most
// 26 significant bits (fmaStep for the table step as that factor), lane by lane in vector
// registers (finite arguments of audio size, as the curve has them); fma is exactFma in vector
// registers, lane by lane through exactFma only where an argument leaves its safe range. Table
// reads are per lane.
struct Sse2DoubleLanes {
    // The Beauty antiderivative's chain (table reads, then two emulated fused multiply-adds) is
    // too long for the processor to overlap enough samples in one pass (beauty_engine.h).
    static constexpr bool kAntiderivativeInPasses = true;
    using Vec = __m128d;
    using Mask = __m128d;
    using Index = __m128i;  // the two lanes' segments in the low dwords
    static constexpr int kWidth = 2;

    static Vec load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, Vec v) { _mm_storeu_pd(p, v); }
    static void narrowStore(float* p, Vec v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(v)); }
    static Vec splat(double x) { return _mm_set1_pd(x); }
    static Vec add(Vec a, Vec b) { return _mm_add_pd(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm_sub_pd(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm_mul_pd(a, b); }
    static Vec div(Vec a, Vec b) { return _mm_div_pd(a, b); }
    static Vec abs(Vec a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    static Mask greater(Vec a, Vec b) { return _mm_cmpgt_pd(a, b); }
    static Mask greaterEqual(Vec a, Vec b) { return _mm_cmpge_pd(a, b); }
    static Mask lessEqual(Vec a, Vec b) { return _mm_cmple_pd(a, b); }
    static Vec select(Mask m, Vec a, Vec b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
    static bool all(Mask m) { return _mm_movemask_pd(m) == 0x3; }
    static bool any(Mask m) { return _mm_movemask_pd(m) != 0; }

    static Vec make(double left, double right) { return _mm_set_pd(right, left); }
    static Vec widen(float left, float right) {
        return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(right)));
    }
    static double left(Vec v) { return _mm_cvtsd_f64(v); }
    static double right(Vec v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

    // math::exactFma per lane: where both lanes' arguments are in its safe range, the exact product
    // by Dekker's split of both factors (the same pair exactFma forms, however short a factor is)
    // and the same rounding of the sum; otherwise lane by lane.
    static Vec fma(Vec a, Vec b, Vec c) {
        if (!inSafeRange(a, b, c)) [[unlikely]]
            return exactPerLane(a, b, c);
        Vec ah, al;
        split(a, ah, al);
        return fmaInRange(a, ah, al, b, c);
    }

    static Vec fmaInRange(Vec a, Vec ah, Vec al, Vec b, Vec c) {
        const Vec high = _mm_mul_pd(a, b);
        Vec bh, bl;
        split(b, bh, bl);
        const Vec cross = _mm_add_pd(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(ah, bh), high), _mm_mul_pd(ah, bl)),
                                     _mm_mul_pd(al, bh));
        return sumRoundedOnce(high, _mm_add_pd(cross, _mm_mul_pd(al, bl)), c);
    }

    // A first factor used for many products (a filter coefficient): its Dekker halves and its
    // range test made once.
    struct Factor {
        Vec value, high, low;
        bool inRange;
    };
    static Factor factor(double a) {
        Factor f{splat(a), {}, {}, inSafeRange(splat(a), splat(1.0), splat(0.0))};
        split(f.value, f.high, f.low);
        return f;
    }
    static Vec fma(const Factor& a, Vec b, Vec c) {
        if (!a.inRange || !inSafeRange(splat(1.0), b, c)) [[unlikely]]
            return exactPerLane(a.value, b, c);
        return fmaInRange(a.value, a.high, a.low, b, c);
    }

    // Both lanes' factors with biased exponents in math::exactFma's safe range and addends below
    // its limit, tested on the high dwords, which hold the exponent fields.
    static bool inSafeRange(Vec a, Vec b, Vec c) {
        using namespace math::exact_fma_detail;
        const __m128i field = _mm_set1_epi32(0x7FF00000);
        const __m128i lowest = _mm_set1_epi32((kLowestSafeExponent << 20) - 1);
        const __m128i highest = _mm_set1_epi32(kHighestSafeExponent << 20);
        const __m128i ea = _mm_and_si128(_mm_castpd_si128(a), field);
        const __m128i eb = _mm_and_si128(_mm_castpd_si128(b), field);
        const __m128i ec = _mm_and_si128(_mm_castpd_si128(c), field);
        const __m128i out = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(ea, highest), _mm_cmpgt_epi32(lowest, ea)),
                         _mm_or_si128(_mm_cmpgt_epi32(eb, highest), _mm_cmpgt_epi32(lowest, eb))),
            _mm_cmpgt_epi32(ec, _mm_set1_epi32(kHighestSafeAddendExponent << 20)));
        return (_mm_movemask_ps(_mm_castsi128_ps(out)) & 0b1010) == 0;
    }

    // Dekker's split: x = high + low, both halves 26 bits or shorter.
    static void split(Vec x, Vec& high, Vec& low) {
        const Vec t = _mm_mul_pd(_mm_set1_pd(134217729.0), x);
        high = _mm_sub_pd(t, _mm_sub_pd(t, x));
        low = _mm_sub_pd(x, high);
    }

    [[gnu::noinline]] static Vec exactPerLane(Vec a, Vec b, Vec c) {
        return make(math::exactFma(left(a), left(b), left(c)), math::exactFma(right(a), right(b), right(c)));
    }

    // The product of two factors of at most 26 significant bits is exact: one rounding, as fused.
    static Vec fmaShortBoth(Vec a, Vec b, Vec c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }

    static Vec fmaShort(Vec a, Vec b, Vec c) {
        // Exact product high + low: b split in two halves of 26 bits, a needs no split.
        const Vec high = _mm_mul_pd(a, b);
        const Vec t = _mm_mul_pd(_mm_set1_pd(134217729.0), b);
        const Vec bh = _mm_sub_pd(t, _mm_sub_pd(t, b));
        const Vec bl = _mm_sub_pd(b, bh);
        const Vec low = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(a, bh), high), _mm_mul_pd(a, bl));
        return sumRoundedOnce(high, low, c);
    }

    // fma(kBeautyStep, v, c): the step is 9 x 2^-10, so the exact product is 8v + v (an exact
    // pair by a fast two-sum, as 8v is the larger) scaled by 2^-10, fewer operations than a split.
    // The scaled high part is the rounded product h x v itself.
    static Vec fmaStep(Vec v, Vec c) {
        static_assert(kBeautyStep == 9.0 * 0x1p-10);
        const Vec eight = _mm_mul_pd(v, _mm_set1_pd(8.0));
        const Vec nine = _mm_add_pd(eight, v);
        const Vec nineError = _mm_sub_pd(v, _mm_sub_pd(nine, eight));
        const Vec scale = _mm_set1_pd(0x1p-10);
        return sumRoundedOnce(_mm_mul_pd(nine, scale), _mm_mul_pd(nineError, scale), c);
    }

    // high + low + c rounded once, high + low an exact product with |low| at most half an ulp of high.
    static Vec sumRoundedOnce(Vec high, Vec low, Vec c) {
        // Exact sum of c and the high part.
        const Vec sum = _mm_add_pd(c, high);
        const Vec cc = _mm_sub_pd(sum, high);
        const Vec sumError = _mm_add_pd(_mm_sub_pd(high, _mm_sub_pd(sum, cc)), _mm_sub_pd(c, cc));
        // The small parts rounded to odd, then everything rounded once.
        Vec error;
        return _mm_add_pd(sum, sse2_detail::roundedToOdd(sumError, low, _mm_add_pd(sumError, low), error));
    }

    // beautySegmentOf per lane, then 0 for what lies below the table. minpd gives its second
    // operand for not-a-number, so that lands on the last segment as the scalar code puts it.
    static Index segment(Vec x) {
        const Vec limited = _mm_max_pd(_mm_min_pd(x, splat(kBeautyLastSegment)), _mm_setzero_pd());
        return _mm_cvttpd_epi32(limited);
    }
    static Vec toDouble(Index j) { return _mm_cvtepi32_pd(j); }
    // Nodes j + offset, offset 0 or 1: each lane reads both nodes of its segment in one load, and
    // the two offsets' gathers share those loads.
    static Vec gatherCurve(Index j, int offset) {
        const __m128i nodes0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(beautyCurve.data() + lane<0>(j)));
        const __m128i nodes1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(beautyCurve.data() + lane<1>(j)));
        const __m128 both = _mm_castsi128_ps(_mm_unpacklo_epi32(nodes0, nodes1));  // j0, j1, j0 + 1, j1 + 1
        return _mm_cvtps_pd(offset == 0 ? both : _mm_movehl_ps(both, both));
    }
    static Vec gatherIntegral(Index j) {
        return _mm_set_pd(beautyCurveIntegral[lane<1>(j)], beautyCurveIntegral[lane<0>(j)]);
    }
    // A lane's segment, which is never negative.
    template <int kLane>
    static uint32_t lane(Index j) {
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(j, _MM_SHUFFLE(0, 0, 0, kLane))));
    }
};

// The two channels of the serial filters side by side (stereo_pair.h), for processors without
// FMA: floats in the low half of an SSE2 register (the upper lanes zero and never read), their
// fused multiply-add as Sse2Lanes does it, both lanes in one double register; doubles in both
// lanes of one, their fused multiply-add Sse2DoubleLanes's, with a coefficient's split made once.
struct Sse2Pair {
    using Float = __m128;
    using Double = __m128d;
    using Factor = Sse2DoubleLanes::Factor;

    static Float make(float l, float r) { return _mm_unpacklo_ps(_mm_set_ss(l), _mm_set_ss(r)); }
    static Double make(double l, double r) { return _mm_set_pd(r, l); }
    static float left(Float v) { return _mm_cvtss_f32(v); }
    static float right(Float v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
    static double left(Double v) { return _mm_cvtsd_f64(v); }
    static double right(Double v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
    // Through __m64, which may alias the floats.
    static Float load(const float* p) { return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)); }
    static void store(float* p, Float v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
    static Float splat(float x) { return make(x, x); }
    static Double splat(double x) { return _mm_set1_pd(x); }
    static Factor factor(double x) { return Sse2DoubleLanes::factor(x); }

    static Float add(Float a, Float b) { return _mm_add_ps(a, b); }
    static Float sub(Float a, Float b) { return _mm_sub_ps(a, b); }
    static Float mul(Float a, Float b) { return _mm_mul_ps(a, b); }
    static Float fma(Float a, Float b, Float c) { return sse2_detail::fmaLowPair(a, b, c); }

    static Double add(Double a, Double b) { return _mm_add_pd(a, b); }
    static Double sub(Double a, Double b) { return _mm_sub_pd(a, b); }
    static Double mul(Double a, Double b) { return _mm_mul_pd(a, b); }
    static Double fma(Double a, Double b, Double c) { return Sse2DoubleLanes::fma(a, b, c); }
    static Double fma(const Factor& a, Double b, Double c) { return Sse2DoubleLanes::fma(a, b, c); }

    static Double widen(Float a) { return _mm_cvtps_pd(a); }
    static Float narrow(Double a) { return _mm_cvtpd_ps(a); }

    // A serial recursion's float carried from step to step widened (exactly), so that its chain
    // runs through no conversion: fma as above on floats held in double lanes, the result again
    // a float held so, rounded by the bits (toFloatPrecision) unless its sum is in doubt.
    static Double fmaOfWidened(Double a, Double b, Double c) {
        const Double sum = _mm_add_pd(_mm_mul_pd(a, b), c);  // the product is exact
        if (sse2_detail::any(sse2_detail::roundingInDoubt(sum))) [[unlikely]]
            return _mm_cvtps_pd(sse2_detail::floatFromHalfwayOrTiny(_mm_mul_pd(a, b), c, sum));
        return sse2_detail::toFloatPrecision(sum);
    }
};
