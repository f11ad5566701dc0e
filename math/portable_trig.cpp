// sin, cos and tan in double-double: x = k pi/2 + r with |r| <= pi/4, then the Taylor series of
// sin r and cos r, and the quadrant k mod 4 picks the result.
// Reduction for |x| < 2^20: pi/2 is split in four parts; the first has 33 significant bits, so
// k P1 and x - k P1 are exact, and the others carry the reduction to about 2^-190 absolute.
// Reduction for larger x: x (2/pi) mod 4 in exact integer arithmetic on the bits of x and a
// 256-bit window of the bits of 2/pi (the bits above it only add multiples of 4).
#include "math/portable_math.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "math/double_double.h"
#include "math/float_rounding.h"

namespace math {
namespace {

using dd::Double2;

constexpr double halfPi1 = 0x1.921fb544p+0;
constexpr double halfPi2 = 0x1.0b4611a626331p-34;
constexpr double halfPi3 = 0x1.1701b839a252p-88;
constexpr double halfPi4 = 0x1.27044533e63ap-142;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;

// 2/pi = sum of twoOverPiWords[j] 2^(-32 (j + 1)), enough words for every finite double.
constexpr std::array<std::uint32_t, 40> twoOverPiWords = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
    0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484,
    0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
    0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b,
    0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08, 0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d};
constexpr Double2 halfPi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr double largeArgument = 0x1p20;

struct Reduced {
    Double2 r;     // x - k pi/2
    int quadrant;  // k mod 4
};

// A 320-bit unsigned integer in 32-bit limbs, least significant first.
using WideInteger = std::array<std::uint32_t, 10>;

void addAt(WideInteger& n, std::size_t limb, std::uint64_t value) {
    for (std::uint64_t carry = value; carry != 0 && limb < n.size(); ++limb) {
        const std::uint64_t sum = std::uint64_t{n[limb]} + (carry & 0xffffffffu);
        n[limb] = static_cast<std::uint32_t>(sum);
        carry = (carry >> 32) + (sum >> 32);
    }
}

unsigned bitOf(const WideInteger& n, int bit) { return (n[bit / 32] >> (bit % 32)) & 1u; }

Reduced reduceLarge(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;  // |x| = m 2^e, e >= -32 here
    const std::uint64_t m = (bits & 0x000fffffffffffffu) | 0x0010000000000000u;

    // p = m times the eight words j0 .. j0+7 of 2/pi; |x| (2/pi) mod 4 = p 2^-fractionBits mod 4.
    constexpr int windowWords = 8;
    const int j0 = e >= 2 ? (e - 2) / 32 : 0;
    WideInteger p{};
    for (int i = 0; i < windowWords; ++i) {
        const std::uint64_t word = twoOverPiWords[static_cast<std::size_t>(j0 + windowWords - 1 - i)];
        addAt(p, static_cast<std::size_t>(i), word * (m & 0xffffffffu));
        addAt(p, static_cast<std::size_t>(i) + 1, word * (m >> 32));
    }
    const int fractionBits = 32 * (j0 + windowWords) - e;

    int quadrant = static_cast<int>(bitOf(p, fractionBits) | (bitOf(p, fractionBits + 1) << 1));
    // Keep the fraction only; from one half up, round k up and take 1 - fraction, negated.
    const bool roundUp = bitOf(p, fractionBits - 1) != 0;
    const int topLimb = (fractionBits - 1) / 32;
    for (int i = topLimb + 1; i < static_cast<int>(p.size()); ++i) p[static_cast<std::size_t>(i)] = 0;
    const int topBits = fractionBits - 32 * topLimb;  // 1..32 bits of the fraction in the top limb
    const std::uint32_t topMask = topBits == 32 ? 0xffffffffu : (1u << topBits) - 1u;
    p[static_cast<std::size_t>(topLimb)] &= topMask;
    if (roundUp) {
        for (int i = 0; i <= topLimb; ++i) p[static_cast<std::size_t>(i)] = ~p[static_cast<std::size_t>(i)];
        p[static_cast<std::size_t>(topLimb)] &= topMask;
        addAt(p, 0, 1);  // 2^fractionBits - fraction, below 2^(fractionBits - 1)
        quadrant = (quadrant + 1) & 3;
    }

    Double2 fraction{0.0, 0.0};
    for (int i = topLimb; i >= 0; --i) {
        const double limb = static_cast<double>(p[static_cast<std::size_t>(i)]);
        fraction = dd::add(fraction, dd::scaleByPowerOfTwo(limb, 32 * i - fractionBits));
    }
    Double2 r = dd::multiply(fraction, halfPi);
    if (roundUp) r = dd::negate(r);
    if (x < 0.0) return {dd::negate(r), (4 - quadrant) & 3};
    return {r, quadrant};
}

Reduced reduce(double x) {
    if (x >= largeArgument || x <= -largeArgument) {
        return reduceLarge(x);
    }
    const double k = dd::nearestInteger(x * twoOverPi);
    Double2 r = dd::twoSum(x, -k * halfPi1);
    r = dd::subtract(r, dd::twoProduct(k, halfPi2));
    r = dd::subtract(r, dd::twoProduct(k, halfPi3));
    r = dd::add(r, -k * halfPi4);
    return {r, static_cast<int>(static_cast<std::int64_t>(k) & 3)};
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

// sin(r + quadrant pi/2).
Double2 sinInQuadrant(Double2 r, int quadrant) {
    switch (quadrant & 3) {
        case 0: return sinKernel(r);
        case 1: return cosKernel(r);
        case 2: return dd::negate(sinKernel(r));
        default: return dd::negate(cosKernel(r));
    }
}

Double2 sinAccurate(double x) {
    const auto [r, quadrant] = reduce(x);
    return sinInQuadrant(r, quadrant);
}

// cos x = sin(x + pi/2): one quadrant on.
Double2 cosAccurate(double x) {
    const auto [r, quadrant] = reduce(x);
    return sinInQuadrant(r, quadrant + 1);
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

}  // namespace math
