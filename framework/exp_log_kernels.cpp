// e^x: x = k ln 2 + r with |r| <= ln 2 / 2, e^x = 2^k e^r, e^r by its Taylor series.
// ln x: x = 2^e m with m in [sqrt(1/2), sqrt(2)), ln x = e ln 2 + 2 atanh(s), s = (m - 1)/(m + 1),
// 2 atanh(s) = 2s (1 + s^2/3 + s^4/5 + ...), |s| <= 0.1716.
// ln 2 is split in three: ln2Hi has 32 significant bits, so k ln2Hi is exact for |k| < 2^21.
#include "framework/exp_log_kernels.h"

#include <array>
#include <bit>
#include <cstdint>

namespace zar::math::kernels {
namespace {

using dd::Double2;

constexpr double ln2Hi = 0x1.62e42feep-1;
constexpr double ln2Mid = 0x1.a39ef35793c76p-33;
constexpr double ln2Lo = 0x1.cc01f97b57a08p-87;
constexpr double inverseLn2 = 0x1.71547652b82fep+0;
constexpr double sqrtTwo = 0x1.6a09e667f3bcdp+0;

// 1/n! for n = 0..13, correctly rounded.
constexpr std::array<double, 14> inverseFactorials = {
    0x1p+0, 0x1p+0, 0x1p-1, 0x1.5555555555555p-3, 0x1.5555555555555p-5, 0x1.1111111111111p-7,
    0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-16, 0x1.71de3a556c734p-19,
    0x1.27e4fb7789f5cp-22, 0x1.ae64567f544e4p-26, 0x1.1eed8eff8d898p-29, 0x1.6124613a86d09p-33};

// 1/n as a double-double.
Double2 reciprocal(double n) {
    const double q = 1.0 / n;
    return {q, std::fma(-q, n, 1.0) / n};
}

// S with e^r = 1 + r S, for |r| <= 0.35: S = 1 + r/2 (1 + r/3 (1 + ... (1 + r/23))).
// The first omitted term, r^24/24!, is below 2^-115.
Double2 expTail(Double2 r) {
    Double2 s{1.0, 0.0};
    for (int n = 23; n >= 2; --n) {
        s = dd::add(dd::divide(dd::multiply(r, s), static_cast<double>(n)), 1.0);
    }
    return s;
}

// r = x - k ln 2, as a double-double.
Double2 reduceByLn2(Double2 x, double k) {
    Double2 r = dd::twoSum(x.hi, -k * ln2Hi);
    r = dd::add(r, x.lo);
    r = dd::subtract(r, dd::twoProduct(k, ln2Mid));
    return dd::add(r, -k * ln2Lo);
}

struct Decomposed {
    double m;  // in [sqrt(1/2), sqrt(2))
    int e;
};

// x = 2^e m for a positive finite double. Float arguments are always normal as doubles.
Decomposed decompose(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    int e = static_cast<int>(bits >> 52) - 1023;
    double m = std::bit_cast<double>((bits & 0x000fffffffffffffu) | 0x3ff0000000000000u);
    if (m >= sqrtTwo) {
        m *= 0.5;
        ++e;
    }
    return {m, e};
}

// The polynomials are evaluated in Estrin's scheme: pairs of terms first, then powers of the
// argument joining them, so the dependent chain is a few operations long instead of a dozen
// (the de-esser's gain targets wait on these). Its rounding errors stay far inside fastBound.
// Written once for one double and for two lanes (vector operands take scalars as splats), so
// each lane computes exactly what the single version computes.

// e^r for |r| <= ln 2 / 2 by its Taylor series to r^13.
template <class T>
T expOfReduced(T r) {
    const auto& c = inverseFactorials;
    const T r2 = r * r;
    const T r4 = r2 * r2;
    const T r8 = r4 * r4;
    const T p01 = c[0] + c[1] * r;
    const T p23 = c[2] + c[3] * r;
    const T p45 = c[4] + c[5] * r;
    const T p67 = c[6] + c[7] * r;
    const T p89 = c[8] + c[9] * r;
    const T p1011 = c[10] + c[11] * r;
    const T p1213 = c[12] + c[13] * r;
    const T p0to3 = p01 + p23 * r2;
    const T p4to7 = p45 + p67 * r2;
    const T p8to11 = p89 + p1011 * r2;
    const T p0to7 = p0to3 + p4to7 * r4;
    const T p8to13 = p8to11 + p1213 * r4;
    return p0to7 + p8to13 * r8;
}

// e ln 2 + ln m for m in [sqrt(1/2), sqrt(2)) and an integer e (as a double).
template <class T>
T logOfDecomposed(T m, T ek) {
    const T s = (m - 1.0) / (m + 1.0);
    const T z = s * s;
    // Sum of z^j / (2j + 3) for j = 0..10; the omitted terms are below 2^-59 of the result.
    const T z2 = z * z;
    const T z4 = z2 * z2;
    const T z8 = z4 * z4;
    const T p01 = 1.0 / 3.0 + (1.0 / 5.0) * z;
    const T p23 = 1.0 / 7.0 + (1.0 / 9.0) * z;
    const T p45 = 1.0 / 11.0 + (1.0 / 13.0) * z;
    const T p67 = 1.0 / 15.0 + (1.0 / 17.0) * z;
    const T p89 = 1.0 / 19.0 + (1.0 / 21.0) * z;
    const T p0to3 = p01 + p23 * z2;
    const T p4to7 = p45 + p67 * z2;
    const T p8to10 = p89 + (1.0 / 23.0) * z2;
    const T p = (p0to3 + p4to7 * z4) + p8to10 * z8;
    const T lnM = 2.0 * s + 2.0 * (s * z * p);
    return ek * ln2Hi + (lnM + ek * ln2Mid);
}

using Bits2 = uint64_t __attribute__((vector_size(16)));
using Integers2 = int64_t __attribute__((vector_size(16)));

Bits2 bitsOf(DoubleLanes2 x) { return std::bit_cast<Bits2>(x); }
DoubleLanes2 fromBits(Bits2 b) { return std::bit_cast<DoubleLanes2>(b); }

}  // namespace

double expApprox(double x) {
    const double k = dd::nearestInteger(x * inverseLn2);
    const double r = (x - k * ln2Hi) - k * ln2Mid;
    return dd::scaleByPowerOfTwo(expOfReduced(r), static_cast<int>(k));
}

double logApprox(double x) {
    const auto [m, e] = decompose(x);
    return logOfDecomposed(m, static_cast<double>(e));
}

DoubleLanes2 expApprox(DoubleLanes2 x) {
    constexpr double shifter = 0x1.8p52;  // as dd::nearestInteger
    const DoubleLanes2 k = (x * inverseLn2 + shifter) - shifter;
    const DoubleLanes2 r = (x - k * ln2Hi) - k * ln2Mid;
    // As dd::scaleByPowerOfTwo: times 2^k, built from its exponent bits.
    const Integers2 exponent = __builtin_convertvector(k, Integers2) + 1023;
    return expOfReduced(r) * fromBits(std::bit_cast<Bits2>(exponent) << 52);
}

DoubleLanes2 logApprox(DoubleLanes2 x) {
    // As decompose, lane by lane.
    const Bits2 bits = bitsOf(x);
    Integers2 e = std::bit_cast<Integers2>(bits >> 52) - 1023;
    DoubleLanes2 m = fromBits((bits & 0x000fffffffffffffu) | 0x3ff0000000000000u);
    const Bits2 high = std::bit_cast<Bits2>(m >= sqrtTwo);  // all ones where m is halved
    m = fromBits((bitsOf(m * 0.5) & high) | (bitsOf(m) & ~high));
    e -= std::bit_cast<Integers2>(high);  // + 1 where halved
    return logOfDecomposed(m, __builtin_convertvector(e, DoubleLanes2));
}

Double2 expAccurate(Double2 x) {
    const double k = dd::nearestInteger(x.hi * inverseLn2);
    const Double2 r = reduceByLn2(x, k);
    const Double2 er = dd::add(dd::multiply(r, expTail(r)), 1.0);
    return dd::scaleByPowerOfTwo(er, static_cast<int>(k));
}

Double2 expm1Accurate(double x) {
    const double k = dd::nearestInteger(x * inverseLn2);
    const Double2 r = reduceByLn2({x, 0.0}, k);
    const Double2 rs = dd::multiply(r, expTail(r));
    if (k == 0.0) {
        return rs;
    }
    // e^x >= sqrt(2) here, so subtracting 1 loses at most two bits.
    return dd::add(dd::scaleByPowerOfTwo(dd::add(rs, 1.0), static_cast<int>(k)), -1.0);
}

Double2 logAccurate(double x) {
    const auto [m, e] = decompose(x);
    const Double2 s = dd::divide(Double2{m - 1.0, 0.0}, dd::twoSum(m, 1.0));
    const Double2 s2 = dd::multiply(s, s);
    // Sum of s^(2j) / (2j + 3) for j = 0..19; the omitted terms are below 2^-110 of the result.
    Double2 p = reciprocal(41.0);
    for (int n = 39; n >= 3; n -= 2) {
        p = dd::add(dd::multiply(p, s2), reciprocal(n));
    }
    const Double2 lnM = dd::multiply(dd::add(dd::multiply(s2, p), 1.0), Double2{2.0 * s.hi, 2.0 * s.lo});
    const double ek = static_cast<double>(e);
    Double2 eLn2 = dd::add(Double2{ek * ln2Hi, 0.0}, dd::twoProduct(ek, ln2Mid));
    eLn2 = dd::add(eLn2, ek * ln2Lo);
    return dd::add(eLn2, lnM);
}

}  // namespace zar::math::kernels
