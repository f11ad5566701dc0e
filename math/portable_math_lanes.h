// log10f and exp10f of several floats at once, each result the bits of the single function: the
// fast paths' double steps run in the lanes of a double lane set D that the caller names
// (exp_log_lanes.h), and a lane they cannot decide, or an argument off the fast path, goes to the
// single function. Inline, so that a caller's loop runs them without a call.
#pragma once

#include <array>
#include <cstddef>
#include <limits>

#include "math/exp_log_kernels.h"
#include "math/exp_log_lanes.h"
#include "math/portable_math.h"

namespace math {

namespace lanes_detail {

// roundsUnambiguously (float_rounding.h) in each lane, with the same operations (v is never -0,
// so its magnitude is what the single function takes): the float below v in y, and where the
// float above v differs, the single function's result instead.
template <class D, class Single>
inline void roundedOrRedone(typename D::Vec v, typename D::Vec bound, const float* x, float* y, Single single) {
    const typename D::Vec margin = D::mul(D::abs(v), bound);
    const typename D::Vec below = D::roundedToFloat(D::sub(v, margin));
    const typename D::Vec above = D::roundedToFloat(D::add(v, margin));
    D::narrowStore(y, below);
    if (D::all(D::equal(below, above))) return;
    float aboveFloats[D::kWidth];
    D::narrowStore(aboveFloats, above);
    for (int l = 0; l < D::kWidth; ++l) {
        if (y[l] != aboveFloats[l]) y[l] = single(x[l]);
    }
}

// The fast paths for D::kWidth floats.
template <class D>
inline void log10fOfLanes(const float* x, float* y) {
    const auto v = D::widenLoad(x);
    // A positive finite argument is the one the logarithm's fast path takes.
    const auto infinity = D::splat(std::numeric_limits<double>::infinity());
    if (!D::all(D::greater(v, D::splat(0.0))) || !D::all(D::less(v, infinity))) {
        for (int l = 0; l < D::kWidth; ++l) y[l] = log10f(x[l]);
        return;
    }
    roundedOrRedone<D>(D::mul(kernels::logApprox<D>(v), D::splat(kernels::inverseLn10Hi)),
                       D::splat(kernels::fastBound), x, y, [](float a) { return log10f(a); });
}

template <class D>
inline void exp10fOfLanes(const float* x, float* y) {
    const auto v = D::widenLoad(x);
    // onExp10FastPath: 0 < |x| < kExp10SafeExponent.
    const auto magnitude = D::abs(v);
    if (!D::all(D::less(magnitude, D::splat(kernels::kExp10SafeExponent))) ||
        !D::all(D::greater(magnitude, D::splat(0.0)))) {
        for (int l = 0; l < D::kWidth; ++l) y[l] = exp10f(x[l]);
        return;
    }
    const auto t = D::mul(v, D::splat(kernels::logApproxOfTen));
    roundedOrRedone<D>(kernels::expByTable<D>(t), kernels::exponentialBound<D>(t), x, y,
                       [](float a) { return exp10f(a); });
}

// group(&x[i], &y[i]) for each group of D::kWidth floats of x.
template <class D, std::size_t kCount, class Group>
inline std::array<float, kCount> inGroups(const std::array<float, kCount>& x, Group group) {
    static_assert(kCount % D::kWidth == 0, "whole groups of lanes");
    std::array<float, kCount> y;
    for (std::size_t i = 0; i < kCount; i += D::kWidth) group(&x[i], &y[i]);
    return y;
}

}  // namespace lanes_detail

// log10f(x[l]) and exp10f(x[l]) for every float of x, D::kWidth of them at a time.
template <class D, std::size_t kCount>
inline std::array<float, kCount> log10f(const std::array<float, kCount>& x) {
    return lanes_detail::inGroups<D>(x, [](const float* group, float* y) { lanes_detail::log10fOfLanes<D>(group, y); });
}

template <class D, std::size_t kCount>
inline std::array<float, kCount> exp10f(const std::array<float, kCount>& x) {
    return lanes_detail::inGroups<D>(x, [](const float* group, float* y) { lanes_detail::exp10fOfLanes<D>(group, y); });
}

}  // namespace math
