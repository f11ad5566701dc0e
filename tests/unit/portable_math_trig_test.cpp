// The double sin, cos and tan are correctly rounded over the arguments the plug-in uses (where the
// long double reference can tell) and give the same bits on every build.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "math/portable_math.h"
#include "portable_math_reference.h"

namespace {

using namespace portable_math_test;
namespace math = math;

// Each value is computed from i rather than by adding step to the one before, so rounding errors
// do not build up along the list. The last value is first + (count - 1) * step.
std::vector<double> evenlySpaced(double first, double step, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(first + static_cast<double>(i) * step);
    }
    return values;
}

std::vector<double> fullCircle() {
    // 32769 points rather than 32768, so that the last, i = 32768, lands on 2 pi itself; i = 16384
    // lands on pi.
    std::vector<double> values = evenlySpaced(0.0, 2 * std::numbers::pi / 32768, 32769);
    for (int r = -31; r <= 31; r += 2) {  // the half-band filter's ideal taps, sin(R pi/2)
        // At odd multiples of pi/2 the cosine is nearly zero: what is left is the rounding error
        // of the argument, so these points test the argument reduction for cos as well.
        values.push_back(r * std::numbers::pi / 2);
    }
    // 61.03515625 is 1e6 / 16384, so the last value is 1 + 16383 * 61.03515625, about 999940.
    const std::vector<double> far = evenlySpaced(1.0, 61.03515625, 16384);  // up to 1e6
    values.insert(values.end(), far.begin(), far.end());
    return values;
}

std::vector<double> quarterCircle() {
    // Starts at 2^-30 rather than 0 and stops at i = 32767, one step short of pi/2, so every value
    // here lies strictly between 0 and pi/2.
    std::vector<double> values = evenlySpaced(0x1p-30, std::numbers::pi / 2 / 32768, 32768);
    for (int k = 0; k < 2000; ++k) {  // just below pi/2, where tan grows without bound
        // Taking k from the bit pattern gives the k-th double below. k = 0 is the double pi/2,
        // itself just under the true pi/2, so tan is still finite and positive there.
        values.push_back(std::bit_cast<double>(std::bit_cast<std::uint64_t>(std::numbers::pi / 2) - k));
    }
    for (int rate = 8000; rate <= 384000; rate += 37) {  // the Flair filter's prewarping
        const double r = rate;
        // Below a rate of about 14068 the first term is the smaller and the argument stays near
        // 0.45 pi; at 8000, f0 is 3600. Above it the argument falls with the rate, to about 0.414
        // at 48000.
        const double f0 = std::min(0.45 * r, 6330.404432004256);
        values.push_back(std::numbers::pi * f0 / r);
    }
    return values;
}

// Beyond the plug-in's use: doubles from 2^20 to the largest, every few thousand billionth bit
// pattern, and the double closest to a multiple of pi/2 (6381956970095103 2^797).
std::vector<double> hugeArguments() {
    std::vector<double> values;
    // Positive doubles are ordered like their bit patterns, so a constant step in bits spreads the
    // values evenly over the exponents, 17 or 18 to each power of two. The end bound is the
    // pattern of infinity.
    for (std::uint64_t bits = std::bit_cast<std::uint64_t>(0x1p20); bits < 0x7ff0000000000000u;
         bits += 0x0000e8d4a51000c5u) {
        values.push_back(std::bit_cast<double>(bits));
        // The negated neighbour, one bit pattern further on, takes the negative side through the
        // same magnitudes.
        values.push_back(-std::bit_cast<double>(bits + 1));
    }
    values.push_back(0x1.6ac5b262ca1ffp+849);
    values.push_back(0x1p1023);
    values.push_back(0x1.fffffffffffffp+1023);
    return values;
}

long double sinReference(long double x) { return std::sin(x); }
long double cosReference(long double x) { return std::cos(x); }
long double tanReference(long double x) { return std::tan(x); }

struct DoubleCase {
    const char* name;
    std::vector<double> (*arguments)();
    double (*function)(double);
    long double (*reference)(long double);
    // The hash takes the results in sequence, so changing the order, step or count of an argument
    // list changes it too.
    std::uint64_t expectedHash;  // of the results, the same on every build
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DoubleCase. Without it a failure would show the struct's bytes.
void PrintTo(const DoubleCase& c, std::ostream* out) { *out << c.name; }

const DoubleCase doubleCases[] = {
    {"sin", fullCircle, math::sin, sinReference, 0xea03fa8df782fc73},
    {"cos", fullCircle, math::cos, cosReference, 0x6977e17f9e0e3be6},
    {"tan", quarterCircle, math::tan, tanReference, 0x6051f22a524549df},
    {"sin of huge arguments", hugeArguments, math::sin, sinReference, 0xce229f72495cc459},
    {"cos of huge arguments", hugeArguments, math::cos, cosReference, 0x5235f8a75f2b7c56},
    {"tan of huge arguments", hugeArguments, math::tan, tanReference, 0x1b4c9076d94ad534},
};

class DoubleFunction : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleFunction, IsCorrectlyRoundedAndTheSameOnEveryBuild) {
    const DoubleCase& c = GetParam();
    RoundingTally tally;
    ResultHash hash;
    for (const double x : c.arguments()) {
        const double got = c.function(x);
        hash.add(got);
        // The hash covers every build, the rounding check only those with a long double finer than
        // double. With 80 bits the margin is 2^-60 of the value, which leaves roughly 1 to 2 cases
        // in 100 undecided, under the 1 in 20 allowed.
        if (referenceFinerThanDouble) {
            checkRounding(tally, got, c.reference(x), std::string(c.name) + " of " + std::to_string(x));
        }
    }
    EXPECT_EQ(hash.value(), c.expectedHash) << c.name << std::hex << ": 0x" << hash.value();
    // Needs the same condition as the loop: an empty tally fails expectCorrectlyRounded, which
    // wants at least one checked case.
    if (referenceFinerThanDouble) {
        expectCorrectlyRounded(tally);
    }
}

INSTANTIATE_TEST_SUITE_P(PortableMath, DoubleFunction, ::testing::ValuesIn(doubleCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c) {
                                 // Test names may not hold spaces, so "sin of huge arguments"
                                 // becomes "sinofhugearguments". Only spaces are dropped: a new
                                 // case name must otherwise be letters and digits, and stay
                                 // unique.
                                 if (*c != ' ') name += *c;
                             }
                             return name;
                         });

TEST(PortableMathTrigonometry, KnownValues) {
    constexpr double pi = std::numbers::pi;
    struct Row {
        double got;
        double expected;
    };
    // Compared exactly, without tolerance. sin(pi) is the gap between the double and the true pi,
    // about 1.2e-16; cos(pi/2) is half of that, and tan(pi/2) its reciprocal, about 1.6e16.
    const Row rows[] = {
        {math::sin(0.0), 0.0},
        {math::cos(0.0), 1.0},
        {math::tan(0.0), 0.0},
        {math::sin(pi), 0x1.1a62633145c07p-53},  // pi is the double below the true pi
        {math::cos(pi / 2), 0x1.1a62633145c07p-54},
        {math::tan(pi / 2), 0x1.d02967c31cdb5p+53},
        {math::sin(pi / 2), 1.0},
        {math::cos(pi), -1.0},
        {math::sin(-pi / 6), -0x1.fffffffffffffp-2},
        {math::cos(0x1.6ac5b262ca1ffp+849), -0x1.14ae72e6ba22fp-61},  // closest to k pi/2
        {math::sin(0x1.6ac5b262ca1ffp+849), 1.0},
        {math::tan(0x1p1023), -0x1.5ce6b4c0d02a3p-1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;
    }
    // -0.0 == 0.0 holds, so a row above could not tell the sign of zero; NaN equals nothing,
    // itself included, so it needs isnan.
    EXPECT_TRUE(std::signbit(math::sin(-0.0)));
    EXPECT_TRUE(std::isnan(math::sin(INFINITY)));
    EXPECT_TRUE(std::isnan(math::cos(NAN)));
}

}  // namespace
