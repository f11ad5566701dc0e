// The double approximations behind expApprox and logApprox (exp_log_kernels.h), written once for
// one double and for lanes (two or four), so that each lane computes exactly what the single
// version computes; and expByTable, a shorter exponential for lanes. Inline, for the float
// functions of lanes (portable_math_lanes.h) to run without calls.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "math/double_double.h"

namespace math::kernels {

// Two and four doubles side by side.
using DoubleLanes2 = double __attribute__((vector_size(16)));
using DoubleLanes4 = double __attribute__((vector_size(32)));

namespace shared {

// ln 2 split so that k ln2Hi is exact for |k| < 2^21 (32 significant bits).
inline constexpr double ln2Hi = 0x1.62e42feep-1;
inline constexpr double ln2Mid = 0x1.a39ef35793c76p-33;
inline constexpr double inverseLn2 = 0x1.71547652b82fep+0;
inline constexpr double sqrtTwo = 0x1.6a09e667f3bcdp+0;

// 1/n! for n = 0..13, correctly rounded.
inline constexpr std::array<double, 14> inverseFactorials = {
    0x1p+0, 0x1p+0, 0x1p-1, 0x1.5555555555555p-3, 0x1.5555555555555p-5, 0x1.1111111111111p-7,
    0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-16, 0x1.71de3a556c734p-19,
    0x1.27e4fb7789f5cp-22, 0x1.ae64567f544e4p-26, 0x1.1eed8eff8d898p-29, 0x1.6124613a86d09p-33};

// The polynomials are evaluated in Estrin's scheme: pairs of terms first, then powers of the
// argument joining them, so the dependent chain is a few operations long instead of a dozen
// (the de-esser's gain targets wait on these). Its rounding errors stay far inside fastBound.
// Written once for one double and for two lanes, so each lane computes exactly what the single
// version computes.

// x as a T: itself for a double, in every lane for lanes (a constant the compiler keeps whole,
// rather than widening a scalar at run time).
template <class T>
constexpr T splat(double x) {
    if constexpr (std::is_same_v<T, double>) {
        return x;
    } else if constexpr (sizeof(T) == 2 * sizeof(double)) {
        return T{x, x};
    } else {
        return T{x, x, x, x};
    }
}

// e^r for |r| <= ln 2 / 2 by its Taylor series to r^13.
template <class T>
inline T expOfReduced(T r) {
    constexpr auto c = [](int n) { return splat<T>(inverseFactorials[n]); };
    const T r2 = r * r;
    const T r4 = r2 * r2;
    const T r8 = r4 * r4;
    const T p01 = c(0) + c(1) * r;
    const T p23 = c(2) + c(3) * r;
    const T p45 = c(4) + c(5) * r;
    const T p67 = c(6) + c(7) * r;
    const T p89 = c(8) + c(9) * r;
    const T p1011 = c(10) + c(11) * r;
    const T p1213 = c(12) + c(13) * r;
    const T p0to3 = p01 + p23 * r2;
    const T p4to7 = p45 + p67 * r2;
    const T p8to11 = p89 + p1011 * r2;
    const T p0to7 = p0to3 + p4to7 * r4;
    const T p8to13 = p8to11 + p1213 * r4;
    return p0to7 + p8to13 * r8;
}

// e ln 2 + ln m for m in [sqrt(1/2), sqrt(2)) and an integer e (as a double).
template <class T>
inline T logOfDecomposed(T m, T ek) {
    constexpr auto c = [](double x) { return splat<T>(x); };
    const T s = (m - c(1.0)) / (m + c(1.0));
    const T z = s * s;
    // Sum of z^j / (2j + 3) for j = 0..10; the omitted terms are below 2^-59 of the result.
    const T z2 = z * z;
    const T z4 = z2 * z2;
    const T z8 = z4 * z4;
    const T p01 = c(1.0 / 3.0) + c(1.0 / 5.0) * z;
    const T p23 = c(1.0 / 7.0) + c(1.0 / 9.0) * z;
    const T p45 = c(1.0 / 11.0) + c(1.0 / 13.0) * z;
    const T p67 = c(1.0 / 15.0) + c(1.0 / 17.0) * z;
    const T p89 = c(1.0 / 19.0) + c(1.0 / 21.0) * z;
    const T p0to3 = p01 + p23 * z2;
    const T p4to7 = p45 + p67 * z2;
    const T p8to10 = p89 + c(1.0 / 23.0) * z2;
    const T p = (p0to3 + p4to7 * z4) + p8to10 * z8;
    const T lnM = c(2.0) * s + c(2.0) * (s * z * p);
    return ek * c(ln2Hi) + (lnM + ek * c(ln2Mid));
}

using Bits2 = uint64_t __attribute__((vector_size(16)));

using Bits4 = uint64_t __attribute__((vector_size(32)));

// Templates, so that four-lane versions exist only where a caller uses them: only code built for
// AVX takes or returns four doubles (passing them differs without it).
template <class V>
inline auto bitsOf(V x) {
    return std::bit_cast<std::conditional_t<sizeof(V) == sizeof(Bits2), Bits2, Bits4>>(x);
}
template <class B>
inline auto fromBits(B b) {
    return std::bit_cast<std::conditional_t<sizeof(B) == sizeof(DoubleLanes2), DoubleLanes2, DoubleLanes4>>(b);
}

}  // namespace shared

// Integers below 2^51 in magnitude go to and from doubles through the bits of 1.5 x 2^52 + n
// (dd::kIntegerShifter): most processors have no vector conversion between 64-bit integers and
// doubles.

// 2^(j/32) for j = 0..31, each the double nearest to it.
inline constexpr std::array<double, 32> twoToTheJOver32 = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0};

// e^x for |x| < 700 in lanes, in fewer and shorter steps than expApprox, with a relative error
// below 2^-49 (inside fastBound as well): x = n ln2/32 + r with |r| <= ln2/64 and n = 32k + j,
// so e^x = 2^k 2^(j/32) e^r, e^r by its Taylor series to r^6 (the rest is below 2^-58).
template <class V>
    requires(!std::is_arithmetic_v<V>)
inline V expByTable(V x) {
    using shared::splat;
    using Bits = decltype(shared::bitsOf(x));
    constexpr V shifter = splat<V>(dd::kIntegerShifter);
    const V shifted = x * splat<V>(32.0 * shared::inverseLn2) + shifter;
    const V n = shifted - shifter;
    // n ln2Hi/32 is exact (ln2Hi has 32 significant bits), and so is x minus it.
    const V r = (x - n * splat<V>(shared::ln2Hi / 32.0)) - n * splat<V>(shared::ln2Mid / 32.0);
    const Bits nBits = shared::bitsOf(shifted) - shared::bitsOf(shifter);  // n, two's complement
    const Bits j = nBits & 31u;
    const Bits exponent = (nBits - j) << 47;  // k moved into the exponent field
    V table;
    for (int l = 0; l < static_cast<int>(sizeof(V) / sizeof(double)); ++l) table[l] = twoToTheJOver32[j[l]];
    const V r2 = r * r;
    const V r4 = r2 * r2;
    constexpr auto c = [](int k) { return splat<V>(shared::inverseFactorials[k]); };
    const V p0to3 = (c(0) + r) + (c(2) + c(3) * r) * r2;
    const V p4to6 = (c(4) + c(5) * r) + c(6) * r2;
    return shared::fromBits(shared::bitsOf(table) + exponent) * (p0to3 + p4to6 * r4);
}

// For lanes; one double goes to the function of exp_log_kernels.h.
template <class V>
    requires(!std::is_arithmetic_v<V>)
inline V logApprox(V x) {
    using shared::splat;
    using Bits = decltype(shared::bitsOf(x));
    constexpr V shifter = splat<V>(dd::kIntegerShifter);
    // As decompose, lane by lane.
    const Bits bits = shared::bitsOf(x);
    Bits e = (bits >> 52) - 1023;
    V m = shared::fromBits((bits & 0x000fffffffffffffu) | 0x3ff0000000000000u);
    // All ones where m is halved.
    const Bits high = std::bit_cast<Bits>(m >= splat<V>(shared::sqrtTwo));
    m = shared::fromBits((shared::bitsOf(m * splat<V>(0.5)) & high) | (shared::bitsOf(m) & ~high));
    e -= high;  // + 1 where halved
    const V ek = shared::fromBits(shared::bitsOf(shifter) + e) - shifter;
    return shared::logOfDecomposed(m, ek);
}

}  // namespace math::kernels
