// The double steps of logApprox (exp_log_kernels.h) written once over a double lane set D
// (lanes_scalar.h, lanes_sse2.h, lanes_avx2.h, lanes_neon.h), so that each lane computes exactly
// what the single function computes; and expByTable, a shorter exponential for lanes. The caller
// names D, so each kernel's copy is compiled for its own processor and named after its own types.
// Inline, for the float functions of lanes (portable_math_lanes.h) to run without calls.
#pragma once

#include <array>
#include <cstdint>

#include "math/double_double.h"

namespace math::kernels {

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

// a + b x per lane: the product rounded, then the sum (not fused).
template <class D>
inline typename D::Vec plusProduct(typename D::Vec a, typename D::Vec b, typename D::Vec x) {
    return D::add(a, D::mul(b, x));
}

// The polynomials are evaluated in Estrin's scheme: pairs of terms first, then powers of the
// argument joining them, so the dependent chain is a few operations long instead of a dozen
// (the de-esser's gain targets wait on these). Its rounding errors stay far inside fastBound.

// e ln 2 + ln m for m in [sqrt(1/2), sqrt(2)) and an integer e (as a double), per lane.
template <class D>
inline typename D::Vec logOfDecomposed(typename D::Vec m, typename D::Vec ek) {
    using V = typename D::Vec;
    const auto c = [](double x) { return D::splat(x); };
    const V s = D::div(D::sub(m, c(1.0)), D::add(m, c(1.0)));
    const V z = D::mul(s, s);
    // Sum of z^j / (2j + 3) for j = 0..10; the omitted terms are below 2^-59 of the result.
    const V z2 = D::mul(z, z);
    const V z4 = D::mul(z2, z2);
    const V z8 = D::mul(z4, z4);
    const V p01 = plusProduct<D>(c(1.0 / 3.0), c(1.0 / 5.0), z);
    const V p23 = plusProduct<D>(c(1.0 / 7.0), c(1.0 / 9.0), z);
    const V p45 = plusProduct<D>(c(1.0 / 11.0), c(1.0 / 13.0), z);
    const V p67 = plusProduct<D>(c(1.0 / 15.0), c(1.0 / 17.0), z);
    const V p89 = plusProduct<D>(c(1.0 / 19.0), c(1.0 / 21.0), z);
    const V p0to3 = plusProduct<D>(p01, p23, z2);
    const V p4to7 = plusProduct<D>(p45, p67, z2);
    const V p8to10 = plusProduct<D>(p89, c(1.0 / 23.0), z2);
    const V p = plusProduct<D>(plusProduct<D>(p0to3, p4to7, z4), p8to10, z8);
    const V lnM = D::add(D::mul(c(2.0), s), D::mul(c(2.0), D::mul(D::mul(s, z), p)));
    return D::add(D::mul(ek, c(ln2Hi)), plusProduct<D>(lnM, ek, c(ln2Mid)));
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

// e^x for |x| < 700 in the lanes of D, in fewer and shorter steps than expApprox, with a relative
// error below 2^-49 (inside fastBound as well): x = n ln2/32 + r with |r| <= ln2/64 and
// n = 32k + j, so e^x = 2^k 2^(j/32) e^r, e^r by its Taylor series to r^6 (the rest is below
// 2^-58).
template <class D>
inline typename D::Vec expByTable(typename D::Vec x) {
    using namespace shared;
    using V = typename D::Vec;
    using Bits = typename D::Bits;
    const V shifter = D::splat(dd::kIntegerShifter);
    const V shifted = D::add(D::mul(x, D::splat(32.0 * inverseLn2)), shifter);
    const V n = D::sub(shifted, shifter);
    // n ln2Hi/32 is exact (ln2Hi has 32 significant bits), and so is x minus it.
    const V r = D::sub(D::sub(x, D::mul(n, D::splat(ln2Hi / 32.0))), D::mul(n, D::splat(ln2Mid / 32.0)));
    const Bits nBits = D::subBits(D::bitsOf(shifted), D::bitsOf(shifter));  // n, two's complement
    const Bits j = D::andBits(nBits, D::splatBits(31));
    const Bits exponent = D::shiftBitsLeft(D::subBits(nBits, j), 47);  // k moved into the exponent field
    const V table = D::gatherByBits(twoToTheJOver32.data(), j);
    const V r2 = D::mul(r, r);
    const V r4 = D::mul(r2, r2);
    const auto c = [](int k) { return D::splat(inverseFactorials[k]); };
    const V p0to3 = plusProduct<D>(D::add(c(0), r), plusProduct<D>(c(2), c(3), r), r2);
    const V p4to6 = plusProduct<D>(plusProduct<D>(c(4), c(5), r), c(6), r2);
    return D::mul(D::fromBits(D::addBits(D::bitsOf(table), exponent)), plusProduct<D>(p0to3, p4to6, r4));
}

// ln x for a positive finite x in each lane of D, the bits of logApprox(x).
template <class D>
inline typename D::Vec logApprox(typename D::Vec x) {
    using namespace shared;
    using V = typename D::Vec;
    using Bits = typename D::Bits;
    const V shifter = D::splat(dd::kIntegerShifter);
    // x = 2^e m as decompose does it: the exponent field and the mantissa with the exponent of 1,
    // halved (and e one more) where it reaches sqrt(2).
    const Bits bits = D::bitsOf(x);
    const Bits e = D::subBits(D::shiftBitsRight(bits, 52), D::splatBits(1023));
    const V mantissa =
        D::fromBits(D::orBits(D::andBits(bits, D::splatBits(0x000fffffffffffffu)), D::splatBits(0x3ff0000000000000u)));
    const auto halved = D::greaterEqual(mantissa, D::splat(sqrtTwo));
    const V m = D::select(halved, D::mul(mantissa, D::splat(0.5)), mantissa);
    const V exponent = D::sub(D::fromBits(D::addBits(D::bitsOf(shifter), e)), shifter);
    return logOfDecomposed<D>(m, D::select(halved, D::add(exponent, D::splat(1.0)), exponent));
}

}  // namespace math::kernels
