// The lane sets: the arithmetic the chain kernels and the lane maths (exp_log_lanes.h,
// portable_math_lanes.h) are built from, so each stage and each function is written once and
// every kernel set does exactly the same operations per sample:
//   StdFma       std::fma: one instruction where the kernel is compiled for it (ARM, the AVX2
//                kernel), the C library's otherwise.
//   SoftwareFma  our exact fused multiply-add from plain double arithmetic, for x86-64 without FMA.
//   ScalarLanes  one float per lane with the given fused multiply-add; the vector lane sets
//                (lanes_sse2.h, lanes_avx2.h, lanes_neon.h, each in a namespace of its own) offer
//                the same operations over several floats.
//   ScalarDoubleLanes  one double per lane, likewise, for the stages and functions that run in
//                double; the lane set of a processor without double lanes.
// A lane set's operations are the scalar ones per lane: same rounding, fused exactly where the
// scalar code fuses. Arithmetic only: loads, stores, lane arithmetic, exact fused multiply-adds,
// comparisons, the bits of a double lane as a 64-bit integer, and gathers.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "math/exact_fma.h"

struct StdFma {
    static float fma(float a, float b, float c) { return std::fma(a, b, c); }
    static double fma(double a, double b, double c) { return std::fma(a, b, c); }
};

struct SoftwareFma {
    static float fma(float a, float b, float c) { return math::exactFma(a, b, c); }
    static double fma(double a, double b, double c) { return math::exactFma(a, b, c); }
};

template <class Fma>
struct ScalarLanes {
    using Vec = float;
    using Scalar = ScalarLanes;
    static constexpr int kWidth = 1;

    static Vec load(const float* p) { return *p; }
    static void store(float* p, Vec v) { *p = v; }
    static Vec splat(float x) { return x; }
    static Vec add(Vec a, Vec b) { return a + b; }
    static Vec sub(Vec a, Vec b) { return a - b; }
    static Vec mul(Vec a, Vec b) { return a * b; }
    static Vec div(Vec a, Vec b) { return a / b; }
    static Vec fma(Vec a, Vec b, Vec c) { return Fma::fma(a, b, c); }
    // a > limit ? high : (a < -limit ? low : otherwise), comparisons as written.
    static Vec clampSelect(Vec a, float limit, float high, float low, Vec otherwise) {
        return a > limit ? high : (a < -limit ? low : otherwise);
    }
    // Comparisons as in C++ (false where a lane is not a number), and a choice by their lanes.
    using Mask = bool;
    static Mask greater(Vec a, Vec b) { return a > b; }
    static Mask less(Vec a, Vec b) { return a < b; }
    static Mask lessEqual(Vec a, Vec b) { return a <= b; }
    static Vec select(Mask m, Vec a, Vec b) { return m ? a : b; }
};

template <class Fma>
struct ScalarDoubleLanes {
    static constexpr bool kFmaEmulated = false;
    using Vec = double;
    using Mask = bool;
    using Index = int32_t;
    static constexpr int kWidth = 1;

    static Vec load(const double* p) { return *p; }
    static void store(double* p, Vec v) { *p = v; }
    // p[l] = scale[l] x float(v[l]).
    static void narrowScaleStore(float* p, Vec v, const float* scale) { *p = *scale * static_cast<float>(v); }
    static Vec splat(double x) { return x; }
    static Vec add(Vec a, Vec b) { return a + b; }
    static Vec sub(Vec a, Vec b) { return a - b; }
    static Vec mul(Vec a, Vec b) { return a * b; }
    static Vec div(Vec a, Vec b) { return a / b; }
    static Vec fma(Vec a, Vec b, Vec c) { return Fma::fma(a, b, c); }
    static Vec fmaShort(Vec a, Vec b, Vec c) { return Fma::fma(a, b, c); }
    static Vec fmaShortBoth(Vec a, Vec b, Vec c) { return Fma::fma(a, b, c); }
    static Vec abs(Vec a) { return std::fabs(a); }
    static Mask greater(Vec a, Vec b) { return a > b; }
    static Mask magnitudeGreater(Vec a, Vec b) { return std::fabs(a) > std::fabs(b); }
    static Mask greaterEqual(Vec a, Vec b) { return a >= b; }
    static Mask less(Vec a, Vec b) { return a < b; }
    static Mask lessEqual(Vec a, Vec b) { return a <= b; }
    static Mask equal(Vec a, Vec b) { return a == b; }
    static Vec select(Mask m, Vec a, Vec b) { return m ? a : b; }
    static Mask bothOf(Mask a, Mask b) { return a && b; }
    static bool all(Mask m) { return m; }
    static bool any(Mask m) { return m; }
    // a < b ? a : b and a > b ? a : b, for a b that is never a NaN (a NaN a gives b); a zero
    // result's sign may differ between lane sets.
    static Vec lowerOf(Vec a, Vec b) { return a < b ? a : b; }
    static Vec higherOf(Vec a, Vec b) { return a > b ? a : b; }
    // Towards zero, for values that fit an int32_t.
    static Index truncate(Vec x) { return static_cast<int32_t>(x); }
    static Vec toDouble(Index j) { return j; }
    // table[4j], table[4j + 1] and table[4j + 2]: the first three of a record of four.
    static void gatherRecord(const double* table, Index j, Vec& first, Vec& second, Vec& third) {
        first = table[4 * j];
        second = table[4 * j + 1];
        third = table[4 * j + 2];
    }
    // The last lane of previous, then current's lanes but its last: with one lane, previous.
    static Vec shiftInLast(Vec previous, Vec) { return previous; }

    // Floats in and out: each widened exactly, each rounded to nearest (and held as a double).
    static Vec widenLoad(const float* p) { return *p; }
    static void narrowStore(float* p, Vec v) { *p = static_cast<float>(v); }
    static Vec roundedToFloat(Vec v) { return static_cast<float>(v); }

    // A lane's bits as a 64-bit integer, and integer arithmetic on them.
    using Bits = uint64_t;
    static Bits bitsOf(Vec x) { return std::bit_cast<uint64_t>(x); }
    static Vec fromBits(Bits b) { return std::bit_cast<double>(b); }
    static Bits splatBits(uint64_t b) { return b; }
    static Bits addBits(Bits a, Bits b) { return a + b; }
    static Bits subBits(Bits a, Bits b) { return a - b; }
    static Bits andBits(Bits a, Bits b) { return a & b; }
    static Bits orBits(Bits a, Bits b) { return a | b; }
    // Logical shifts by a count below 64.
    static Bits shiftBitsLeft(Bits a, int count) { return a << count; }
    static Bits shiftBitsRight(Bits a, int count) { return a >> count; }
    // table[j] per lane, for an index below the table's length held as bits.
    static Vec gatherByBits(const double* table, Bits j) { return table[j]; }
};
