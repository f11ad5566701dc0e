// The exponential and logarithm cores behind expf, logf, log10f, powf and tanhf: a fast double
// approximation for the common case and a double-double one for results close to a rounding
// boundary between two floats.
#pragma once

#include "math/double_double.h"

namespace math::kernels {

// Relative error bound of expApprox and logApprox, with a wide margin (the measured error is
// below 2^-51).
inline constexpr double fastBound = 0x1p-46;

// e^x for |x| < 700, relative error below fastBound.
double expApprox(double x);

// The relative error bound of expApprox(t) for a t that carries an error of fastBound relative
// to itself (a product with a logarithm): the exponent's error adds |t| times that. In each lane
// of a double lane set D (math/lanes_scalar.h's ScalarDoubleLanes for one double).
template <class D>
inline typename D::Vec exponentialBound(typename D::Vec t) {
    return D::mul(D::add(D::abs(t), D::splat(1.0)), D::splat(fastBound));
}

// ln x for a positive finite x, relative error below fastBound.
double logApprox(double x);

// 1/ln 10 rounded to double: log10 is logApprox times this.
inline constexpr double inverseLn10Hi = 0x1.bcb7b1526e50ep-2;

// logApprox(10), for powers of ten that skip the logarithm (a test checks it on every build).
inline constexpr double logApproxOfTen = 0x1.26bb1bbb55516p+1;

// Where exp10f takes powf's fast path itself: y = 0 and exponents so large that y ln 10 may
// reach powf's range checks go to powf. The single function and its lanes decide alike.
inline constexpr float kExp10SafeExponent = 30.0f;
inline bool onExp10FastPath(float y) { return y < kExp10SafeExponent && y > -kExp10SafeExponent && y != 0.0f; }

// e^x for |x| < 700 with a relative error of about 2^-100.
dd::Double2 expAccurate(dd::Double2 x);

// e^x - 1 for 0 <= x < 700 with a relative error of about 2^-100.
dd::Double2 expm1Accurate(double x);

// ln x for a positive finite x with a relative error of about 2^-100.
dd::Double2 logAccurate(double x);

}  // namespace math::kernels
