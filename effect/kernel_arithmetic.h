// The arithmetic a chain kernel is built from, so each stage is written once and every kernel
// set does exactly the same operations per sample:
//   StdFma       std::fma: one instruction where the kernel is compiled for it (ARM, the AVX2
//                kernel), the C library's otherwise.
//   SoftwareFma  our exact fused multiply-add from plain double arithmetic, for x86-64 without FMA.
//   ScalarLanes  one float per lane with the given fused multiply-add; the vector lane sets
//                (lanes_avx2.h, lanes_neon.h) offer the same operations over several floats.
// A lane set's operations are the scalar ones per lane: same rounding, fused exactly where the
// scalar code fuses.
#pragma once

#include <cmath>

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
};
