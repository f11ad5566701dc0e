// e^x: x = k ln 2 + r with |r| <= ln 2 / 2, e^x = 2^k e^r, e^r by its Taylor series.
// ln x: x = 2^e m with m in [sqrt(1/2), sqrt(2)), ln x = e ln 2 + 2 atanh(s), s = (m - 1)/(m + 1),
// 2 atanh(s) = 2s (1 + s^2/3 + s^4/5 + ...), |s| <= 0.1716.
// ln 2 is split in three: ln2Hi has 32 significant bits, so k ln2Hi is exact for |k| < 2^21.
#include "math/exp_log_kernels.h"

#include <array>
#include <bit>
#include <cstdint>

#include "math/exp_log_lanes.h"
#include "math/lanes_scalar.h"

namespace math::kernels {
namespace {

using dd::Double2;
using namespace shared;

constexpr double ln2Lo = 0x1.cc01f97b57a08p-87;

// One double as a lane set: logApprox computes what each lane of the lane functions computes.
using OneDouble = ScalarDoubleLanes<StdFma>;

// e^r for |r| <= ln 2 / 2 by its Taylor series to r^13, in Estrin's scheme as the polynomials of
// exp_log_lanes.h.
double expOfReduced(double r) {
    const auto c = [](int n) { return inverseFactorials[n]; };
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double p01 = c(0) + c(1) * r;
    const double p23 = c(2) + c(3) * r;
    const double p45 = c(4) + c(5) * r;
    const double p67 = c(6) + c(7) * r;
    const double p89 = c(8) + c(9) * r;
    const double p1011 = c(10) + c(11) * r;
    const double p1213 = c(12) + c(13) * r;
    const double p0to3 = p01 + p23 * r2;
    const double p4to7 = p45 + p67 * r2;
    const double p8to11 = p89 + p1011 * r2;
    const double p0to7 = p0to3 + p4to7 * r4;
    const double p8to13 = p8to11 + p1213 * r4;
    return p0to7 + p8to13 * r8;
}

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

}  // namespace

double expApprox(double x) {
    const double k = dd::nearestInteger(x * inverseLn2);
    const double r = (x - k * ln2Hi) - k * ln2Mid;
    return dd::scaleByPowerOfTwo(expOfReduced(r), static_cast<int>(k));
}

double logApprox(double x) {
    const auto [m, e] = decompose(x);
    return logOfDecomposed<OneDouble>(m, static_cast<double>(e));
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

}  // namespace math::kernels
