// sin, cos and tan in double-double: x = k pi/2 + r with |r| <= pi/4, then the Taylor series of
// sin r and cos r, and the quadrant k mod 4 picks the result. pi/2 is split in four parts; the
// first has 33 significant bits, so k P1 and x - k P1 are exact for |k| < 2^20, and the others
// carry the reduction to about 2^-190 absolute.
#include "framework/portable_math.h"

#include <cstdint>
#include <limits>

#include "framework/double_double.h"
#include "framework/float_rounding.h"

namespace zar::math {
namespace {

using dd::Double2;

constexpr double halfPi1 = 0x1.921fb544p+0;
constexpr double halfPi2 = 0x1.0b4611a626331p-34;
constexpr double halfPi3 = 0x1.1701b839a252p-88;
constexpr double halfPi4 = 0x1.27044533e63ap-142;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;

struct Reduced {
    Double2 r;     // x - k pi/2
    int quadrant;  // k mod 4
};

Reduced reduce(double x) {
    const double k = dd::nearestInteger(x * twoOverPi);
    Double2 r = dd::twoSum(x, -k * halfPi1);
    r = dd::subtract(r, dd::twoProduct(k, halfPi2));
    r = dd::subtract(r, dd::twoProduct(k, halfPi3));
    r = dd::add(r, -k * halfPi4);
    // Every double of magnitude 2^60 or more is a multiple of 4.
    const bool huge = k >= 0x1p60 || k <= -0x1p60;
    return {r, huge ? 0 : static_cast<int>(static_cast<std::int64_t>(k) & 3)};
}

// sin r = r (1 - r^2/(2.3) (1 - r^2/(4.5) (1 - ...))) up to r^27/27!; |r| <= pi/4, so the
// first omitted term is below 2^-112 of the result.
Double2 sinKernel(Double2 r) {
    const Double2 r2 = dd::multiply(r, r);
    Double2 t{1.0, 0.0};
    for (int n = 13; n >= 1; --n) {
        const double divisor = static_cast<double>((2 * n) * (2 * n + 1));
        t = dd::add(dd::negate(dd::divide(dd::multiply(r2, t), divisor)), 1.0);
    }
    return dd::multiply(r, t);
}

// cos r = 1 - r^2/(1.2) (1 - r^2/(3.4) (1 - ...)) up to r^28/28!; the first omitted term is
// below 2^-117.
Double2 cosKernel(Double2 r) {
    const Double2 r2 = dd::multiply(r, r);
    Double2 t{1.0, 0.0};
    for (int n = 14; n >= 1; --n) {
        const double divisor = static_cast<double>((2 * n - 1) * (2 * n));
        t = dd::add(dd::negate(dd::divide(dd::multiply(r2, t), divisor)), 1.0);
    }
    return t;
}

bool isFinite(double x) { return x - x == 0.0; }

// Arguments where k would not fit the exact reduction still give a deterministic result.
Double2 sinAccurate(double x) {
    const auto [r, quadrant] = reduce(x);
    switch (quadrant) {
        case 0: return sinKernel(r);
        case 1: return cosKernel(r);
        case 2: return dd::negate(sinKernel(r));
        default: return dd::negate(cosKernel(r));
    }
}

Double2 cosAccurate(double x) {
    const auto [r, quadrant] = reduce(x);
    switch (quadrant) {
        case 0: return cosKernel(r);
        case 1: return dd::negate(sinKernel(r));
        case 2: return dd::negate(cosKernel(r));
        default: return sinKernel(r);
    }
}

double roundToDouble(Double2 v) { return v.hi + v.lo; }

}  // namespace

double sin(double x) {
    if (x == 0.0) {
        return x;  // keeps the sign of zero
    }
    if (!isFinite(x)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return roundToDouble(sinAccurate(x));
}

double cos(double x) {
    if (!isFinite(x)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return roundToDouble(cosAccurate(x));
}

double tan(double x) {
    if (x == 0.0) {
        return x;  // keeps the sign of zero
    }
    if (!isFinite(x)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const auto [r, quadrant] = reduce(x);
    const Double2 s = sinKernel(r);
    const Double2 c = cosKernel(r);
    // tan(r + k pi/2) is tan r for even k and -cot r for odd k.
    return roundToDouble((quadrant & 1) == 0 ? dd::divide(s, c) : dd::negate(dd::divide(c, s)));
}

float sinf(float x) {
    if (x == 0.0) {
        return x;  // keeps the sign of zero
    }
    if (!isFinite(x)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return roundToFloat(sinAccurate(x));
}

float cosf(float x) {
    if (!isFinite(x)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return roundToFloat(cosAccurate(x));
}

}  // namespace zar::math
