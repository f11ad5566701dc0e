// Four float lanes in SSE2 registers for x86-64 processors without FMA: per lane the operations
// of ScalarLanes (lanes_scalar.h), the fused multiply-add emulated exactly as math::exactFma
// does it (exact double product, one double sum, converted to float; a sum on a halfway point
// between floats or below the smallest normal float is rounded to odd first). Arithmetic only:
// the stages written over lanes use it, and a stage that needs its own loop for these lanes keeps
// it beside the stage (effect/half_band_interpolator_sse2.h, effect/beauty_step_sse2.h). Also
// two double lanes (DoubleLanes) and the pair set (Pair) of processors without FMA.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "math/exact_fma.h"
#include "math/lanes_scalar.h"

namespace sse2 {

namespace detail {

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

}  // namespace detail

template <class ScalarFma>
struct Lanes {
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
        return _mm_movelh_ps(detail::fmaLowPair(a, b, c),
                             detail::fmaLowPair(_mm_movehl_ps(a, a), _mm_movehl_ps(b, b), _mm_movehl_ps(c, c)));
    }
    static Vec clampSelect(Vec a, float limit, float high, float low, Vec otherwise) {
        const Vec above = _mm_cmpgt_ps(a, splat(limit));
        const Vec below = _mm_cmplt_ps(a, splat(-limit));
        const Vec r = _mm_or_ps(_mm_and_ps(below, splat(low)), _mm_andnot_ps(below, otherwise));
        return _mm_or_ps(_mm_and_ps(above, splat(high)), _mm_andnot_ps(above, r));
    }
    // Comparisons as in C++ (false where a lane is not a number), and a choice by their lanes.
    using Mask = __m128;
    static Mask greater(Vec a, Vec b) { return _mm_cmpgt_ps(a, b); }
    static Mask less(Vec a, Vec b) { return _mm_cmplt_ps(a, b); }
    static Mask lessEqual(Vec a, Vec b) { return _mm_cmple_ps(a, b); }
    static Vec select(Mask m, Vec a, Vec b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
};

// Two double lanes without FMA: the Beauty curve (effect/beauty_engine.h) two samples at a time,
// Flair's two channels, and the lane maths (exp_log_lanes.h). fmaShort is the exact emulation of
// exactFma for a first factor of at most 26 significant bits, lane by lane in vector registers
// (finite arguments of audio size, as the curve has them); fma is exactFma in vector registers,
// lane by lane through exactFma only where an argument leaves its safe range. Gathers read per
// lane.
struct DoubleLanes {
    // The fused multiply-add is a long emulation: a stage may keep more samples in flight.
    static constexpr bool kFmaEmulated = true;
    using Vec = __m128d;
    using Mask = __m128d;
    using Index = __m128i;  // the two lanes' segments in the low dwords
    static constexpr int kWidth = 2;

    static Vec load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, Vec v) { _mm_storeu_pd(p, v); }
    // p[l] = scale[l] x float(v[l]).
    static void narrowScaleStore(float* p, Vec v, const float* scale) {
        const __m128 scales = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(scale));
        _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_mul_ps(scales, _mm_cvtpd_ps(v)));
    }
    static Vec splat(double x) { return _mm_set1_pd(x); }
    static Vec add(Vec a, Vec b) { return _mm_add_pd(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm_sub_pd(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm_mul_pd(a, b); }
    static Vec div(Vec a, Vec b) { return _mm_div_pd(a, b); }
    static Vec abs(Vec a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    static Mask greater(Vec a, Vec b) { return _mm_cmpgt_pd(a, b); }
    static Mask magnitudeGreater(Vec a, Vec b) { return greater(abs(a), abs(b)); }
    static Mask greaterEqual(Vec a, Vec b) { return _mm_cmpge_pd(a, b); }
    static Mask less(Vec a, Vec b) { return _mm_cmplt_pd(a, b); }
    static Mask lessEqual(Vec a, Vec b) { return _mm_cmple_pd(a, b); }
    static Mask equal(Vec a, Vec b) { return _mm_cmpeq_pd(a, b); }
    static Vec select(Mask m, Vec a, Vec b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
    static Mask bothOf(Mask a, Mask b) { return _mm_and_pd(a, b); }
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

    // high + low + c rounded once, high + low an exact product with |low| at most half an ulp of high.
    static Vec sumRoundedOnce(Vec high, Vec low, Vec c) {
        // Exact sum of c and the high part.
        const Vec sum = _mm_add_pd(c, high);
        const Vec cc = _mm_sub_pd(sum, high);
        const Vec sumError = _mm_add_pd(_mm_sub_pd(high, _mm_sub_pd(sum, cc)), _mm_sub_pd(c, cc));
        // The small parts rounded to odd, then everything rounded once.
        Vec error;
        return _mm_add_pd(sum, detail::roundedToOdd(sumError, low, _mm_add_pd(sumError, low), error));
    }

    // a < b ? a : b and a > b ? a : b per lane (b where either is not a number).
    static Vec lowerOf(Vec a, Vec b) { return _mm_min_pd(a, b); }
    static Vec higherOf(Vec a, Vec b) { return _mm_max_pd(a, b); }
    // Towards zero, for values that fit an int32_t.
    static Index truncate(Vec x) { return _mm_cvttpd_epi32(x); }
    static Vec toDouble(Index j) { return _mm_cvtepi32_pd(j); }
    // table[4j], table[4j + 1] and table[4j + 2] per lane: the first three of a record of four.
    static void gatherRecord(const double* table, Index j, Vec& first, Vec& second, Vec& third) {
        const double* record0 = table + 4 * lane<0>(j);
        const double* record1 = table + 4 * lane<1>(j);
        const __m128d pair0 = _mm_loadu_pd(record0);
        const __m128d pair1 = _mm_loadu_pd(record1);
        first = _mm_unpacklo_pd(pair0, pair1);
        second = _mm_unpackhi_pd(pair0, pair1);
        third = _mm_loadh_pd(_mm_load_sd(record0 + 2), record1 + 2);
    }
    // The last lane of previous, then current's lanes but its last.
    static Vec shiftInLast(Vec previous, Vec current) { return _mm_shuffle_pd(previous, current, 0b01); }

    // Two floats in and out (through __m128i, which may alias them): each widened exactly, each
    // rounded to nearest (and held as a double).
    static Vec widenLoad(const float* p) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    static void narrowStore(float* p, Vec v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v)));
    }
    static Vec roundedToFloat(Vec v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

    // A lane's bits as a 64-bit integer, and integer arithmetic on them.
    using Bits = __m128i;
    static Bits bitsOf(Vec x) { return _mm_castpd_si128(x); }
    static Vec fromBits(Bits b) { return _mm_castsi128_pd(b); }
    static Bits splatBits(uint64_t b) { return _mm_set1_epi64x(static_cast<int64_t>(b)); }
    static Bits addBits(Bits a, Bits b) { return _mm_add_epi64(a, b); }
    static Bits subBits(Bits a, Bits b) { return _mm_sub_epi64(a, b); }
    static Bits andBits(Bits a, Bits b) { return _mm_and_si128(a, b); }
    static Bits orBits(Bits a, Bits b) { return _mm_or_si128(a, b); }
    // Logical shifts by a count below 64.
    static Bits shiftBitsLeft(Bits a, int count) { return _mm_slli_epi64(a, count); }
    static Bits shiftBitsRight(Bits a, int count) { return _mm_srli_epi64(a, count); }
    // table[j] per lane, for an index below the table's length held as bits.
    static Vec gatherByBits(const double* table, Bits j) {
        const int64_t low = _mm_cvtsi128_si64(j);
        const int64_t high = _mm_cvtsi128_si64(_mm_unpackhi_epi64(j, j));
        return _mm_loadh_pd(_mm_load_sd(table + low), table + high);
    }

    // A lane's index, which the gathers need not negative.
    template <int kLane>
    static uint32_t lane(Index j) {
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(j, _MM_SHUFFLE(0, 0, 0, kLane))));
    }
};

// The two channels of the serial filters side by side (effect/stereo_pair.h), for processors without
// FMA: floats in the low half of an SSE2 register (the upper lanes zero and never read), their
// fused multiply-add as Lanes does it, both lanes in one double register; doubles in both
// lanes of one, their fused multiply-add DoubleLanes's, with a coefficient's split made once.
struct Pair {
    using Float = __m128;
    using Double = __m128d;
    using Factor = DoubleLanes::Factor;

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
    static Factor factor(double x) { return DoubleLanes::factor(x); }

    static Float add(Float a, Float b) { return _mm_add_ps(a, b); }
    static Float sub(Float a, Float b) { return _mm_sub_ps(a, b); }
    static Float mul(Float a, Float b) { return _mm_mul_ps(a, b); }
    static Float fma(Float a, Float b, Float c) { return detail::fmaLowPair(a, b, c); }

    static Double add(Double a, Double b) { return _mm_add_pd(a, b); }
    static Double sub(Double a, Double b) { return _mm_sub_pd(a, b); }
    static Double mul(Double a, Double b) { return _mm_mul_pd(a, b); }
    static Double fma(Double a, Double b, Double c) { return DoubleLanes::fma(a, b, c); }
    static Double fma(const Factor& a, Double b, Double c) { return DoubleLanes::fma(a, b, c); }

    static Double widen(Float a) { return _mm_cvtps_pd(a); }
    static Float narrow(Double a) { return _mm_cvtpd_ps(a); }

    // A serial recursion's float carried from step to step widened (exactly), so that its chain
    // runs through no conversion: fma as above on floats held in double lanes, the result again
    // a float held so, rounded by the bits (toFloatPrecision) unless its sum is in doubt.
    static Double fmaOfWidened(Double a, Double b, Double c) {
        const Double sum = _mm_add_pd(_mm_mul_pd(a, b), c);  // the product is exact
        if (detail::any(detail::roundingInDoubt(sum))) [[unlikely]]
            return _mm_cvtps_pd(detail::floatFromHalfwayOrTiny(_mm_mul_pd(a, b), c, sum));
        return detail::toFloatPrecision(sum);
    }
};

}  // namespace sse2
