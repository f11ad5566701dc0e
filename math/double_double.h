// Double-double arithmetic: a value held as the unevaluated sum hi + lo of two doubles, good to
// about 2^-104 relative. Only IEEE + - * / and an explicit fused multiply-add, so every build
// computes the same bits. Used by the portable math functions when plain double is not enough
// to round a result correctly.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace math::dd {

struct Double2 {
    double hi = 0.0;
    double lo = 0.0;
};

// Exact sum a + b (no condition on the magnitudes).
inline Double2 twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Exact sum a + b when |a| >= |b| (or a is 0).
inline Double2 fastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Exact product a * b: the fused multiply-add yields the rounding error of the product.
inline Double2 twoProduct(double a, double b) {
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
}

inline Double2 add(Double2 a, Double2 b) {
    const Double2 s = twoSum(a.hi, b.hi);
    const Double2 t = twoSum(a.lo, b.lo);
    Double2 u = fastTwoSum(s.hi, s.lo + t.hi);
    return fastTwoSum(u.hi, u.lo + t.lo);
}

inline Double2 add(Double2 a, double b) {
    const Double2 s = twoSum(a.hi, b);
    return fastTwoSum(s.hi, s.lo + a.lo);
}

inline Double2 negate(Double2 a) { return {-a.hi, -a.lo}; }

inline Double2 subtract(Double2 a, Double2 b) { return add(a, negate(b)); }

inline Double2 multiply(Double2 a, Double2 b) {
    const Double2 p = twoProduct(a.hi, b.hi);
    return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline Double2 multiply(Double2 a, double b) {
    const Double2 p = twoProduct(a.hi, b);
    return fastTwoSum(p.hi, p.lo + a.lo * b);
}

inline Double2 divide(Double2 a, Double2 b) {
    const double q1 = a.hi / b.hi;
    const Double2 r = subtract(a, multiply(b, q1));
    const double q2 = r.hi / b.hi;
    const Double2 r2 = subtract(r, multiply(b, q2));
    const double q3 = r2.hi / b.hi;
    return add(fastTwoSum(q1, q2), q3);
}

inline Double2 divide(Double2 a, double b) {
    const double q1 = a.hi / b;
    const Double2 p = twoProduct(q1, b);
    const double q2 = (((a.hi - p.hi) - p.lo) + a.lo) / b;
    return fastTwoSum(q1, q2);
}

// Multiplies by 2^k (exact while the result stays a normal double; |k| < 1000 here).
inline double scaleByPowerOfTwo(double x, int k) {
    const auto bits = static_cast<std::uint64_t>(1023 + k) << 52;
    return x * std::bit_cast<double>(bits);
}

inline Double2 scaleByPowerOfTwo(Double2 x, int k) {
    return {scaleByPowerOfTwo(x.hi, k), scaleByPowerOfTwo(x.lo, k)};
}

// 1.5 * 2^52: a double in [2^52, 2^53) holds integers exactly, and an integer n below 2^51 in
// magnitude added to it sits in its low bits.
inline constexpr double kIntegerShifter = 0x1.8p52;

// Nearest integer of |x| < 2^51 without a library call: adding 1.5 * 2^52 rounds to an integer.
inline double nearestInteger(double x) { return (x + kIntegerShifter) - kIntegerShifter; }

}  // namespace math::dd
