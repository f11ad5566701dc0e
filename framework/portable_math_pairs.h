// log10f and exp10f of two arguments at once, each result the bits of the single function: the
// fast paths' double steps run in two lanes (exp_log_lanes.h), and a lane they cannot decide, or
// an argument off the fast path, goes to the single function. Inline, so that a caller's loop
// runs them without a call.
#pragma once

#include <cstdint>
#include <limits>

#include "framework/exp_log_kernels.h"
#include "framework/exp_log_lanes.h"
#include "framework/float_rounding.h"
#include "framework/portable_math.h"

namespace zar::math {

// Where exp10f takes powf's fast path itself: y = 0 and exponents so large that y ln 10 may
// reach powf's range checks go to powf.
inline constexpr float kExp10SafeExponent = 30.0f;
inline bool onExp10FastPath(float y) { return y < kExp10SafeExponent && y > -kExp10SafeExponent && y != 0.0f; }

// Two floats side by side, and the all-ones or zero lanes of their comparisons.
using FloatLanes2 = float __attribute__((vector_size(8)));
using MaskLanes2 = int32_t __attribute__((vector_size(8)));

inline bool allLanes(MaskLanes2 m) { return (m[0] & m[1]) != 0; }

// roundsUnambiguously in both lanes at once, with the same operations: true when every lane
// decided (its float in result), else which lanes did in decided.
inline bool roundUnambiguously(kernels::DoubleLanes2 y, kernels::DoubleLanes2 bound, FloatLanes2& result,
                               MaskLanes2& decided) {
    const kernels::DoubleLanes2 margin = (y < 0.0 ? -y : y) * bound;
    result = __builtin_convertvector(y - margin, FloatLanes2);
    decided = result == __builtin_convertvector(y + margin, FloatLanes2);
    return allLanes(decided);
}

inline FloatLanes2 log10f(FloatLanes2 x) {
    // A positive finite argument is the one the logarithm's fast path takes.
    const MaskLanes2 ordinary = (x > 0.0f) & (x < std::numeric_limits<float>::infinity());
    if (!allLanes(ordinary)) return FloatLanes2{log10f(x[0]), log10f(x[1])};
    const kernels::DoubleLanes2 v =
        kernels::logApprox(__builtin_convertvector(x, kernels::DoubleLanes2)) * kernels::inverseLn10Hi;
    FloatLanes2 y;
    MaskLanes2 decided;
    if (roundUnambiguously(v, kernels::DoubleLanes2{kernels::fastBound, kernels::fastBound}, y, decided)) return y;
    for (int l = 0; l < 2; ++l) {
        if (!decided[l]) y[l] = log10f(x[l]);
    }
    return y;
}

inline FloatLanes2 exp10f(FloatLanes2 x) {
    const MaskLanes2 fast = (x < kExp10SafeExponent) & (x > -kExp10SafeExponent) & (x != 0.0f);  // onExp10FastPath
    if (!allLanes(fast)) return FloatLanes2{exp10f(x[0]), exp10f(x[1])};
    const kernels::DoubleLanes2 t = __builtin_convertvector(x, kernels::DoubleLanes2) * kernels::logApproxOfTen;
    const kernels::DoubleLanes2 bound = kernels::exponentialBound(t);
    FloatLanes2 y;
    MaskLanes2 decided;
    if (roundUnambiguously(kernels::expByTable(t), bound, y, decided)) return y;
    for (int l = 0; l < 2; ++l) {
        if (!decided[l]) y[l] = exp10f(x[l]);
    }
    return y;
}

inline void log10f(const float (&x)[2], float (&y)[2]) {
    const FloatLanes2 v = log10f(FloatLanes2{x[0], x[1]});
    y[0] = v[0];
    y[1] = v[1];
}

inline void exp10f(const float (&x)[2], float (&y)[2]) {
    const FloatLanes2 v = exp10f(FloatLanes2{x[0], x[1]});
    y[0] = v[0];
    y[1] = v[1];
}

}  // namespace zar::math
