// A correctly rounded fused multiply-add built from plain double arithmetic, for processors
// without the instruction (baseline x86-64). The C library's fma is correct too but costs 60 to
// 180 instructions and writes the floating-point environment; these give the same bits for a
// fraction of that.
//
// float:  the product of two floats is exact in double, so only the sum rounds twice (to double,
//         then to float). That is wrong only when the double sum lands exactly on a point halfway
//         between two floats, or below the smallest normal float where the float's rounding
//         position moves; those rare cases redo the sum rounded to odd, which rounds to float
//         correctly.
// double: the exact product as a pair (Dekker's split, skipped for a factor of 26 bits or fewer;
//         with two such factors the product is exact and only the sum rounds), its sum with c as
//         a pair, the low parts added with rounding to odd and the result rounded once. Arguments whose product or
//         split could leave the double range (exponents beyond +-450, c beyond 2^900, infinities,
//         not-a-number) go to the C library; an audio signal never gets there.
//
// Double intermediates never reach the subnormal range for the float version, so flush-to-zero
// and denormals-are-zero act on its inputs and result exactly as on a hardware fused operation.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace math {

namespace exact_fma_detail {

// s = a + b rounded to nearest; the result nudged to the odd neighbour when the sum was inexact
// and s is even: rounding to odd, which keeps enough to round once more without a double rounding.
inline double roundedToOdd(double a, double b, double s) {
    const double bb = s - a;
    const double error = (a - (s - bb)) + (b - bb);
    uint64_t bits = std::bit_cast<uint64_t>(s);
    if (error != 0.0 && (bits & 1u) == 0u) {
        // Away from zero when the exact sum is beyond s, towards zero when it falls short.
        const bool beyond = (error > 0.0) == (s > 0.0);
        bits = beyond ? bits + 1u : bits - 1u;
    }
    return std::bit_cast<double>(bits);
}

[[gnu::noinline]] inline float fmaHalfwayOrTiny(double product, double c, double sum) {
    if (!std::isfinite(sum)) return static_cast<float>(sum);
    return static_cast<float>(roundedToOdd(product, c, sum));
}

constexpr uint64_t kMagnitudeMask = 0x7FFF'FFFF'FFFF'FFFFu;
constexpr uint64_t kBelowFloatPosition = 0x1FFF'FFFFu;  // the 29 bits a float drops
constexpr uint64_t kFloatHalfway = 0x1000'0000u;
constexpr uint64_t kSmallestNormalFloat = 0x3810'0000'0000'0000u;  // 2^-126 as a double

constexpr uint64_t kBeyondShortSignificand = (uint64_t{1} << 27) - 1;  // the last 27 of 52 bits
constexpr int kLowestSafeExponent = 1023 - 450;
constexpr int kHighestSafeExponent = 1023 + 450;
constexpr int kHighestSafeAddendExponent = 1023 + 900;

inline int biasedExponent(double x) {
    return static_cast<int>((std::bit_cast<uint64_t>(x) >> 52) & 0x7FFu);
}

// Dekker's split: x = high + low with both halves 26 bits or shorter.
inline void split(double x, double& high, double& low) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double t = kSplitter * x;
    high = t - (t - x);
    low = x - high;
}

}  // namespace exact_fma_detail

inline float exactFma(float a, float b, float c) {
    using namespace exact_fma_detail;
    const double product = static_cast<double>(a) * static_cast<double>(b);  // exact
    const double addend = c;
    const double sum = product + addend;
    const uint64_t bits = std::bit_cast<uint64_t>(sum);
    const uint64_t magnitude = bits & kMagnitudeMask;
    const bool halfway = (bits & kBelowFloatPosition) == kFloatHalfway;
    const bool tiny = magnitude - 1u < kSmallestNormalFloat - 1u;  // 0 < |sum| < 2^-126
    if (halfway || tiny) [[unlikely]]
        return fmaHalfwayOrTiny(product, addend, sum);
    return static_cast<float>(sum);
}

inline double exactFma(double a, double b, double c) {
    using namespace exact_fma_detail;
    const int ea = biasedExponent(a);
    const int eb = biasedExponent(b);
    const bool inRange = ea >= kLowestSafeExponent && ea <= kHighestSafeExponent &&
                         eb >= kLowestSafeExponent && eb <= kHighestSafeExponent &&
                         biasedExponent(c) <= kHighestSafeAddendExponent;
    if (!inRange) [[unlikely]] {
        // A zero factor makes the product exact; the sum then rounds once, as fused.
        if ((a == 0.0 || b == 0.0) && std::isfinite(a) && std::isfinite(b) && std::isfinite(c))
            return a * b + c;
        return std::fma(a, b, c);
    }
    // Exact product high + low. A factor of 26 significant bits or fewer (a float widened, say)
    // needs no split, and when both are that short the product is exact already.
    const double high = a * b;
    const bool aShort = (std::bit_cast<uint64_t>(a) & kBeyondShortSignificand) == 0;
    const bool bShort = (std::bit_cast<uint64_t>(b) & kBeyondShortSignificand) == 0;
    if (aShort && bShort) return high + c;
    double low;
    if (aShort || bShort) {
        const double shortFactor = aShort ? a : b;
        double lh, ll;
        split(aShort ? b : a, lh, ll);
        low = (shortFactor * lh - high) + shortFactor * ll;
    } else {
        double ah, al, bh, bl;
        split(a, ah, al);
        split(b, bh, bl);
        low = ((ah * bh - high) + ah * bl + al * bh) + al * bl;
    }
    // Exact sum of c and the high part.
    const double sum = c + high;
    const double cc = sum - high;
    const double sumError = (high - (sum - cc)) + (c - cc);
    // The two small parts rounded to odd, then everything rounded once.
    const double small = sumError + low;
    return sum + roundedToOdd(sumError, low, small);
}

}  // namespace math
