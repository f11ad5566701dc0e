// Checking the portable math functions against the C library's long double functions.
//
// long double is 80-bit on x86-64, 128-bit on 64-bit ARM and plain double on 32-bit ARM, so the
// reference's accuracy is taken from its type: a few units in its last place. A result counts as
// correctly rounded when every value within that distance of the reference rounds to it; when the
// reference is too close to a rounding boundary to decide, the case is counted as undecided.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace portable_math_test {

// Relative accuracy assumed of the long double library functions (8 units in the last place).
inline constexpr long double referenceError = 8.0L * LDBL_EPSILON;

// Whether the reference can decide the rounding of double results in most cases.
inline constexpr bool referenceFinerThanDouble = LDBL_MANT_DIG >= 64;

struct RoundingTally {
    long checked = 0;
    long undecided = 0;
    long wrong = 0;
    std::string firstWrong;
};

template <typename Result>
void checkRounding(RoundingTally& tally, Result got, long double reference, const std::string& what) {
    ++tally.checked;
    const long double margin = (reference < 0 ? -reference : reference) * referenceError;
    const auto below = static_cast<Result>(reference - margin);
    const auto above = static_cast<Result>(reference + margin);
    if (below != above) {
        ++tally.undecided;
        return;
    }
    if (got != below || std::signbit(got) != std::signbit(below)) {
        if (tally.wrong++ == 0) {
            tally.firstWrong = what;
        }
    }
}

// No wrong result, and the reference decided nearly every case.
inline void expectCorrectlyRounded(const RoundingTally& tally) {
    EXPECT_EQ(tally.wrong, 0) << "first: " << tally.firstWrong;
    EXPECT_LE(tally.undecided * 20, tally.checked) << "the reference decided too few cases";
    EXPECT_GT(tally.checked, 0);
}

// FNV-1a over the bit patterns of a sweep's results, for comparing builds.
class ResultHash {
public:
    void add(float x) { mix(std::bit_cast<std::uint32_t>(x)); }
    void add(double x) { mix(std::bit_cast<std::uint64_t>(x)); }
    std::uint64_t value() const { return hash; }

private:
    void mix(std::uint64_t bits) {
        for (int i = 0; i < 8; ++i) {
            hash = (hash ^ ((bits >> (8 * i)) & 0xffu)) * 0x100000001b3u;
        }
    }
    std::uint64_t hash = 0xcbf29ce484222325u;
};

// The float k units in the last place above x (for positive x).
inline float stepUlps(float x, std::int32_t k) {
    return std::bit_cast<float>(std::bit_cast<std::int32_t>(x) + k);
}

}  // namespace portable_math_test
