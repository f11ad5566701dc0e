// log10f and exp10f of two arguments at once, each result the bits of the single function: the
// fast paths' double steps run in two lanes (exp_log_lanes.h), and a lane they cannot decide, or
// an argument off the fast path, goes to the single function. Inline, so that a caller's loop
// runs them without a call.
#pragma once

#include <limits>

#include "framework/exp_log_kernels.h"
#include "framework/exp_log_lanes.h"
#include "framework/float_rounding.h"
#include "framework/portable_math.h"

namespace zar::math {

// Where exp10f takes powf's fast path itself: y = 0 and exponents so large that y ln 10 may
// reach powf's range checks go to powf.
inline bool onExp10FastPath(float y) {
    constexpr float kSafeExponent = 30.0f;
    return y < kSafeExponent && y > -kSafeExponent && y != 0.0f;
}

inline void log10f(const float (&x)[2], float (&y)[2]) {
    // A positive finite argument is the one the logarithm's fast path takes.
    const auto ordinary = [](float v) { return v > 0.0f && v < std::numeric_limits<float>::infinity(); };
    if (!ordinary(x[0]) || !ordinary(x[1])) {
        y[0] = log10f(x[0]);
        y[1] = log10f(x[1]);
        return;
    }
    const kernels::DoubleLanes2 v = kernels::logApprox(kernels::DoubleLanes2{x[0], x[1]}) * kernels::inverseLn10Hi;
    for (int l = 0; l < 2; ++l) {
        if (!roundsUnambiguously(v[l], kernels::fastBound, y[l])) y[l] = log10f(x[l]);
    }
}

inline void exp10f(const float (&x)[2], float (&y)[2]) {
    if (!onExp10FastPath(x[0]) || !onExp10FastPath(x[1])) {
        y[0] = exp10f(x[0]);
        y[1] = exp10f(x[1]);
        return;
    }
    const kernels::DoubleLanes2 t = kernels::DoubleLanes2{x[0], x[1]} * kernels::logApproxOfTen;
    const kernels::DoubleLanes2 e = kernels::expApprox(t);
    for (int l = 0; l < 2; ++l) {
        if (!roundsUnambiguously(e[l], kernels::exponentialBound(t[l]), y[l])) y[l] = exp10f(x[l]);
    }
}

}  // namespace zar::math
