// log10f and exp10f of two or four arguments at once, each result the bits of the single
// function: the fast paths' double steps run in lanes (exp_log_lanes.h), and a lane they cannot
// decide, or an argument off the fast path, goes to the single function. Inline, so that a
// caller's loop runs them without a call.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "math/exp_log_kernels.h"
#include "math/exp_log_lanes.h"
#include "math/float_rounding.h"
#include "math/portable_math.h"

namespace math {

// Two and four floats side by side, and the all-ones or zero lanes of their comparisons.
using FloatLanes2 = float __attribute__((vector_size(8)));
using MaskLanes2 = int32_t __attribute__((vector_size(8)));
using FloatLanes4 = float __attribute__((vector_size(16)));
using MaskLanes4 = int32_t __attribute__((vector_size(16)));

namespace lanes_detail {

template <class F>
constexpr int kCount = static_cast<int>(sizeof(F) / sizeof(float));

// The double lanes beside float lanes F.
template <class F>
using Wide = std::conditional_t<kCount<F> == 2, kernels::DoubleLanes2, kernels::DoubleLanes4>;

// Four lanes work in four doubles only where they fit one register (AVX); elsewhere as two pairs.
#if defined(__AVX__)
inline constexpr bool kFourDoublesWide = true;
#else
inline constexpr bool kFourDoublesWide = false;
#endif

template <class Function>
FloatLanes4 asTwoPairs(FloatLanes4 x, Function function) {
    const FloatLanes2 low = function(FloatLanes2{x[0], x[1]});
    const FloatLanes2 high = function(FloatLanes2{x[2], x[3]});
    return FloatLanes4{low[0], low[1], high[0], high[1]};
}

template <class M>
bool allLanes(M m) {
    int32_t all = -1;
    for (int l = 0; l < static_cast<int>(sizeof(M) / sizeof(int32_t)); ++l) all &= m[l];
    return all != 0;
}

// roundsUnambiguously in every lane at once, with the same operations: true when every lane
// decided (its float in result), else which lanes did in decided.
template <class F, class M>
bool roundUnambiguously(Wide<F> y, Wide<F> bound, F& result, M& decided) {
    const Wide<F> margin = (y < 0.0 ? -y : y) * bound;
    result = __builtin_convertvector(y - margin, F);
    decided = result == __builtin_convertvector(y + margin, F);
    return allLanes(decided);
}

// The fast paths in lanes of F's width.
template <class F>
inline F log10fDirect(F x) {
    using D = Wide<F>;
    // A positive finite argument is the one the logarithm's fast path takes.
    const auto ordinary = (x > 0.0f) & (x < std::numeric_limits<float>::infinity());
    F y;
    if (!allLanes(ordinary)) {
        for (int l = 0; l < kCount<F>; ++l) y[l] = log10f(x[l]);
        return y;
    }
    const D v = kernels::logApprox(__builtin_convertvector(x, D)) * kernels::inverseLn10Hi;
    std::remove_const_t<decltype(ordinary)> decided;
    if (roundUnambiguously(v, kernels::shared::splat<D>(kernels::fastBound), y, decided)) return y;
    for (int l = 0; l < kCount<F>; ++l) {
        if (!decided[l]) y[l] = log10f(x[l]);
    }
    return y;
}

template <class F>
inline F exp10fDirect(F x) {
    using D = Wide<F>;
    const auto fast = (x < kernels::kExp10SafeExponent) & (x > -kernels::kExp10SafeExponent) & (x != 0.0f);  // onExp10FastPath
    F y;
    if (!allLanes(fast)) {
        for (int l = 0; l < kCount<F>; ++l) y[l] = exp10f(x[l]);
        return y;
    }
    const D t = __builtin_convertvector(x, D) * kernels::logApproxOfTen;
    std::remove_const_t<decltype(fast)> decided;
    if (roundUnambiguously(kernels::expByTable(t), kernels::exponentialBound(t), y, decided)) return y;
    for (int l = 0; l < kCount<F>; ++l) {
        if (!decided[l]) y[l] = exp10f(x[l]);
    }
    return y;
}

}  // namespace lanes_detail

// F is FloatLanes2 or FloatLanes4.
template <class F>
    requires(!std::is_arithmetic_v<F>)
inline F log10f(F x) {
    using namespace lanes_detail;
    if constexpr (kCount<F> == 4 && !kFourDoublesWide) {
        return asTwoPairs(x, [](FloatLanes2 pair) { return log10fDirect(pair); });
    } else {
        return log10fDirect(x);
    }
}

template <class F>
    requires(!std::is_arithmetic_v<F>)
inline F exp10f(F x) {
    using namespace lanes_detail;
    if constexpr (kCount<F> == 4 && !kFourDoublesWide) {
        return asTwoPairs(x, [](FloatLanes2 pair) { return exp10fDirect(pair); });
    } else {
        return exp10fDirect(x);
    }
}

}  // namespace math
