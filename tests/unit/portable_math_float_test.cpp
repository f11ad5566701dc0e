// The float math functions are correctly rounded over the arguments the plug-in uses, and give
// the same bits on every build (the sweep hashes are the same on x86-64, 64-bit and 32-bit ARM)
// and with flush-to-zero on, as in the audio block.
#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <cctype>
#include <cmath>
#include <string>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/chain_kernel_set.h"
#include "framework/fp_mode.h"
#include "lane_sets.h"
#include "math/exp_log_kernels.h"
#include "math/exp_log_lanes.h"
#include "math/float_rounding.h"
#include "math/portable_math.h"
#include "math/portable_math_lanes.h"
#include "portable_math_lanes_avx2.h"
#include "portable_math_reference.h"

namespace {

using namespace portable_math_test;
namespace math = math;

// One double as a lane set, for the lane functions' error bounds.
using OneDouble = ScalarDoubleLanes<StdFma>;

// Every float from `first` up to `last`, taking every `stride`-th bit pattern (positive floats).
std::vector<float> floatsBetween(float first, float last, std::int32_t stride) {
    std::vector<float> values;
    for (float x = first; x <= last; x = stepUlps(x, stride)) {
        values.push_back(x);
    }
    return values;
}

// first + i * step for i = 0..count-1, each product exact or rounded once in float.
std::vector<float> evenlySpaced(float first, float step, int count) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(first + static_cast<float>(i) * step);
    }
    return values;
}

// The one-pole arguments -1/(T fs) of the smoothing, de-esser and meter coefficients,
// with the time constants as the plug-in computes them in float.
std::vector<float> onePoleArguments() {
    std::vector<float> values;
    for (const float t : {0.02f, 0.020000001f, 0.0005f, 0.060000002f, 0.025f, 0.35000002f}) {
        for (int fs = 8000; fs <= 384000; fs += 29) {
            values.push_back(-1.0f / (t * static_cast<float>(fs)));
        }
    }
    for (int frames = 1; frames <= 8192; frames += 3) {  // the VU integration, frames/(fs * -0.3)
        for (const float fs : {44100.0f, 48000.0f, 96000.0f}) {
            values.push_back(static_cast<float>(frames) / (fs * -0.3f));
        }
    }
    return values;
}

std::vector<float> decibelExponents() {
    std::vector<float> values = evenlySpaced(-2.0f, 0x1p-14f, 4 * 16384 + 1);
    for (int i = -6000; i <= 6000; ++i) {  // 0.05 x dB for dB in -60..60 in steps of 0.01
        values.push_back(0.05f * (static_cast<float>(i) * 0.01f));
    }
    return values;
}

std::vector<float> levelsAndNearOne() {
    std::vector<float> values = floatsBetween(1e-12f, 1e3f, 6007);
    for (int k = 1; k <= 20000; ++k) {  // 1 - release coefficients and values just above 1
        values.push_back(1.0f - static_cast<float>(k) * 0x1p-24f);
        values.push_back(1.0f + static_cast<float>(k) * 0x1p-23f);
    }
    return values;
}

std::vector<float> tanhArguments() {
    std::vector<float> values = evenlySpaced(0.0f, 0x1p-21f, 104858);  // [0, 0.05]
    const std::vector<float> wide = evenlySpaced(-12.0f, 0x1p-10f, 24577);  // [-12, 12]
    values.insert(values.end(), wide.begin(), wide.end());
    const std::vector<float> tiny = floatsBetween(1e-30f, 0.05f, 399989);
    values.insert(values.end(), tiny.begin(), tiny.end());
    return values;
}

std::vector<float> angles() {
    std::vector<float> values = evenlySpaced(0.0f, 0x1p-13f, 51472);  // [0, 2 pi]
    for (int fs = 8000; fs <= 384000; fs += 37) {  // the de-esser's split frequency in radians
        const float rate = static_cast<float>(fs);
        const float f = std::min(0.45f * rate, 6000.0f);
        values.push_back(f * 6.2831855f / rate);
    }
    return values;
}

float powTen(float x) { return math::powf(10.0f, x); }
long double powTenReference(long double x) { return std::pow(10.0L, x); }
long double expReference(long double x) { return std::exp(x); }
long double logReference(long double x) { return std::log(x); }
long double log10Reference(long double x) { return std::log10(x); }
long double tanhReference(long double x) { return std::tanh(x); }
long double sinReference(long double x) { return std::sin(x); }
long double cosReference(long double x) { return std::cos(x); }

struct FloatCase {
    const char* name;
    std::vector<float> (*arguments)();
    float (*function)(float);
    long double (*reference)(long double);
    std::uint64_t expectedHash;  // of the results, the same on every build
};

const FloatCase floatCases[] = {
    {"powf(10, x)", decibelExponents, powTen, powTenReference, 0x53e3905a15078c04},
    {"exp10f", decibelExponents, math::exp10f, powTenReference, 0x53e3905a15078c04},  // powf's bits
    {"expf", onePoleArguments, math::expf, expReference, 0x1801c1f4ddc88cda},
    {"logf", levelsAndNearOne, math::logf, logReference, 0xd701681023e03fac},
    {"log10f", levelsAndNearOne, math::log10f, log10Reference, 0xffb8b1f7b2f457c},
    {"tanhf", tanhArguments, math::tanhf, tanhReference, 0x4f26f530e198fa9c},
    {"sinf", angles, math::sinf, sinReference, 0x51cd28cd9ccdd36b},
    {"cosf", angles, math::cosf, cosReference, 0x3a6e6612fd9a7212},
};

// "powf(10, x)" as a test name: letters and digits only.
std::string testNameOf(const char* name) {
    std::string result;
    for (const char* c = name; *c != 0; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            result += *c;
        }
    }
    return result;
}

void PrintTo(const FloatCase& c, std::ostream* out) { *out << c.name; }

class FloatFunction : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatFunction, IsCorrectlyRoundedAndTheSameOnEveryBuild) {
    const FloatCase& c = GetParam();
    RoundingTally tally;
    ResultHash hash;
    for (const float x : c.arguments()) {
        const float got = c.function(x);
        hash.add(got);
        checkRounding(tally, got, c.reference(x), std::string(c.name) + " of " + std::to_string(x));
    }
    expectCorrectlyRounded(tally);
    EXPECT_EQ(hash.value(), c.expectedHash) << c.name << std::hex << ": 0x" << hash.value();

    // The audio block runs with flush-to-zero; the results must not change there.
    ResultHash flushedHash;
    {
        const zar::ScopedFlushToZero flushToZero;
        for (const float x : c.arguments()) {
            flushedHash.add(c.function(x));
        }
    }
    EXPECT_EQ(flushedHash.value(), hash.value()) << c.name << " under flush-to-zero";
}

INSTANTIATE_TEST_SUITE_P(PortableMath, FloatFunction, ::testing::ValuesIn(floatCases),
                         [](const auto& info) { return testNameOf(info.param.name); });

// The double-double paths alone, which the fast paths fall back to near rounding boundaries.
TEST(PortableMathAccuratePath, RoundsCorrectlyOnItsOwn) {
    RoundingTally expTally, logTally;
    for (const float x : evenlySpaced(-100.0f, 0x1p-7f, 23750)) {
        checkRounding(expTally, math::roundToFloat(math::kernels::expAccurate({x, 0.0})),
                      std::exp(static_cast<long double>(x)), "exp of " + std::to_string(x));
    }
    for (const float x : floatsBetween(1e-30f, 1e30f, 80021)) {
        checkRounding(logTally, math::roundToFloat(math::kernels::logAccurate(x)),
                      std::log(static_cast<long double>(x)), "log of " + std::to_string(x));
    }
    expectCorrectlyRounded(expTally);
    expectCorrectlyRounded(logTally);
}

// The fast paths stay well inside the error bound the rounding test relies on.
TEST(PortableMathFastPath, StaysWithinItsErrorBound) {
    long double worst = 0;
    for (const float x : evenlySpaced(-103.0f, 0x1p-8f, 49152)) {
        const long double exact = std::exp(static_cast<long double>(x));
        worst = std::max(worst, std::fabs(math::kernels::expApprox(x) / exact - 1));
        worst = std::max(worst, std::fabs(math::kernels::expByTable<OneDouble>(x) / exact - 1));
        worst = std::max(worst, std::fabs(math::kernels::expByTable<OneDouble>(-x) * exact - 1));
    }
    // The table's lanes at arguments of every bit pattern, not only floats (exp10f's y ln 10).
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double x = (static_cast<double>(state >> 11) * 0x1p-53 - 0.5) * 160.0;
        const long double exact = std::exp(static_cast<long double>(x));
        worst = std::max(worst, std::fabs(math::kernels::expByTable<OneDouble>(x) / exact - 1));
        const double quarter = x * 0.25;
        worst = std::max(worst, std::fabs(math::kernels::expByTable<OneDouble>(quarter) /
                                              std::exp(static_cast<long double>(quarter)) - 1));
    }
    for (const float x : floatsBetween(1e-38f, 1e38f, 80021)) {
        const long double exact = std::log(static_cast<long double>(x));
        if (exact != 0) {
            worst = std::max(worst, std::fabs(math::kernels::logApprox(x) / exact - 1));
        }
    }
    EXPECT_LT(worst, math::kernels::fastBound / 16);
}

// The lane forms give each lane the single function's bits, whatever its neighbours, in every
// double lane set of the build: a lane the fast path cannot decide, or a special value, must not
// change another.
TEST(PortableMathLanes, EachLaneIsTheSingleFunction) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> logArguments = floatsBetween(0x1p-149f, 3e38f, 300007);
    for (const float x : {1.0f, 10.0f, 1e-6f, 0.0f, -0.0f, -1.0f, inf, nan}) logArguments.push_back(x);
    std::vector<float> powerArguments = floatsBetween(0x1p-149f, 45.0f, 100003);
    for (size_t i = 0, n = powerArguments.size(); i < n; ++i) powerArguments.push_back(-powerArguments[i]);
    for (const float y : {0.0f, -0.0f, 29.9f, -30.0f, 38.5f, inf, -inf, nan}) powerArguments.push_back(y);

    using Quad = std::array<float, 4>;
    struct LaneSet {
        std::string name;
        Quad (*log10f)(const Quad&);
        Quad (*exp10f)(const Quad&);
    };
    std::vector<LaneSet> laneSets;
    forEachLaneSetPair([&]<class F, class D>(const char* name) {
        laneSets.push_back({name, math::log10f<D, 4>, math::exp10f<D, 4>});
    });
#if defined(__x86_64__)
    if (chainKernelAvailable(ChainKernelSet::Avx2Fma))
        laneSets.push_back({"AVX2", log10fInAvx2Lanes, exp10fInAvx2Lanes});
#endif
    for (const LaneSet& set : laneSets) {
        struct Case {
            const char* name;
            const std::vector<float>& arguments;
            float (*single)(float);
            Quad (*lanes)(const Quad&);
        };
        const Case cases[] = {{"log10f", logArguments, math::log10f, set.log10f},
                              {"exp10f", powerArguments, math::exp10f, set.exp10f}};
        for (const Case& c : cases) {
            int32_t mismatches = 0;
            const size_t n = c.arguments.size();
            for (size_t i = 0; i < n; ++i) {
                // Each argument beside neighbours from elsewhere in the list, on either side, in the
                // same pair of lanes and in the other.
                const float a = c.arguments[i];
                const float b = c.arguments[(i * 7919 + 13) % n];
                const float d = c.arguments[(i * 31 + 7) % n];
                for (const Quad& x : {Quad{a, b, b, a}, Quad{b, a, d, b}}) {
                    const Quad y = c.lanes(x);
                    for (int l = 0; l < 4; ++l) {
                        if (std::bit_cast<uint32_t>(y[l]) != std::bit_cast<uint32_t>(c.single(x[l]))) ++mismatches;
                    }
                }
            }
            EXPECT_EQ(mismatches, 0) << c.name << " in " << set.name << " lanes";
        }
    }
}

// x^frames of the per-block meter decay, 1 - glowRelease raised to the skipped block length.
// exp10f is powf(10, y) with the logarithm as a constant: the constant must be what logApprox
// gives, and every exponent the de-esser can ask for (its cut, 0 to 12 dB, times -0.05) must give
// powf's bits, as must the arguments beyond its own range.
TEST(PortableMathPower, PowerOfTenIsPowfWithTheLogarithmBeforehand) {
    EXPECT_EQ(math::kernels::logApprox(10.0), math::kernels::logApproxOfTen);
    // Every 4099th float of that range here; all of them were checked once, natively.
    int32_t mismatches = 0;
    for (float m = 0x1p-149f; m <= 0.6f; m = stepUlps(m, 4099)) {
        if (math::exp10f(-m) != math::powf(10.0f, -m)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    const float inf = std::numeric_limits<float>::infinity();
    for (const float y : {0.0f, -0.0f, 29.9f, -29.9f, 30.0f, -30.0f, 38.5f, -45.0f, 100.0f, inf, -inf}) {
        EXPECT_EQ(std::bit_cast<uint32_t>(math::exp10f(y)), std::bit_cast<uint32_t>(math::powf(10.0f, y))) << y;
    }
    EXPECT_TRUE(std::isnan(math::exp10f(std::numeric_limits<float>::quiet_NaN())));
}

TEST(PortableMathPower, DecayPerBlockIsCorrectlyRounded) {
    RoundingTally tally;
    ResultHash hash;
    for (const int fs : {8000, 44100, 48000, 96000, 384000}) {
        const float release = 1.0f - math::expf(-1.0f / (0.35000002f * static_cast<float>(fs)));
        const float base = 1.0f - release;
        for (int frames = 1; frames <= 8192; frames += 2) {
            const float got = math::powf(base, static_cast<float>(frames));
            hash.add(got);
            checkRounding(tally, got, std::pow(static_cast<long double>(base), frames),
                          std::to_string(base) + "^" + std::to_string(frames));
        }
    }
    expectCorrectlyRounded(tally);
    EXPECT_EQ(hash.value(), 0xb2530da9f696bb7eu) << std::hex << "decay: 0x" << hash.value();
}

TEST(PortableMathSpecialValues, MatchTheCLibraryConventions) {
    const float inf = INFINITY;
    struct Row {
        float got;
        float expected;
    };
    const Row rows[] = {
        {math::expf(0.0f), 1.0f},           {math::expf(-inf), 0.0f},
        {math::expf(inf), inf},             {math::expf(-200.0f), 0.0f},
        {math::expf(89.0f), inf},           {math::logf(1.0f), 0.0f},
        {math::logf(0.0f), -inf},           {math::logf(inf), inf},
        {math::log10f(1000.0f), 3.0f},      {math::log10f(1e10f), 10.0f},
        {math::log10f(0.0f), -inf},         {math::log10f(inf), inf},
        {math::powf(10.0f, 2.0f), 100.0f},
        {math::powf(10.0f, 0.0f), 1.0f},    {math::powf(2.0f, -3.0f), 0.125f},
        {math::powf(-2.0f, 3.0f), -8.0f},   {math::powf(-2.0f, 2.0f), 4.0f},
        {math::powf(0.0f, -1.0f), inf},     {math::powf(-0.0f, -1.0f), -inf},
        {math::powf(0.0f, 2.0f), 0.0f},     {math::powf(0.5f, inf), 0.0f},
        {math::powf(0.5f, -inf), inf},      {math::powf(-1.0f, inf), 1.0f},
        {math::powf(inf, -2.0f), 0.0f},     {math::powf(-inf, 3.0f), -inf},
        {math::powf(4097.0f, 2.0f), 16785408.0f},  // exact tie: rounds to even
        {math::powf(4099.0f, 2.0f), 16801800.0f},  // tie 16801801 rounds to the even neighbour
        {math::tanhf(20.0f), 1.0f},         {math::tanhf(-20.0f), -1.0f},
        {math::tanhf(inf), 1.0f},           {math::sinf(0.0f), 0.0f},
        {math::cosf(0.0f), 1.0f},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;
    }
    EXPECT_TRUE(std::isnan(math::logf(-1.0f)));
    EXPECT_TRUE(std::isnan(math::log10f(-1.0f)));
    EXPECT_TRUE(std::isnan(math::log10f(NAN)));
    EXPECT_TRUE(std::isnan(math::powf(-8.0f, 1.0f / 3.0f)));
    EXPECT_TRUE(std::isnan(math::expf(NAN)));
    EXPECT_TRUE(std::isnan(math::tanhf(NAN)));
    EXPECT_TRUE(std::isnan(math::sinf(inf)));
    EXPECT_TRUE(std::signbit(math::tanhf(-0.0f)));
    EXPECT_TRUE(std::signbit(math::powf(-0.0f, 3.0f)));
}

// The de-esser's hold length depends on correctly rounded expf and logf: a one-unit difference
// in either moves it.
TEST(PortableMathTailLength, MatchesTheDesignedValues) {
    struct Row {
        float rate;
        int tailLength;
    };
    for (const Row row : {Row{44100.0f, 64630}, Row{48000.0f, 70343}}) {
        const float release = 1.0f - math::expf(-1.0f / (0.060000002f * row.rate));
        const float samples = std::ceil(-24.412146f / math::logf(1.0f - release));
        EXPECT_EQ(static_cast<int>(samples) + 31, row.tailLength) << row.rate;
    }
}

TEST(PortableMathRounding, HalfwayDoubleDoubleFollowsItsLowPart) {
    const double halfway = 1.0 + 0x1p-24;  // between the floats 1 and 1 + 2^-23
    struct Row {
        math::dd::Double2 value;
        float expected;
    };
    const Row rows[] = {
        {{halfway, 0x1p-80}, 1.0f + 0x1p-23f},
        {{halfway, -0x1p-80}, 1.0f},
        {{halfway, 0.0}, 1.0f},
        {{-halfway, -0x1p-80}, -1.0f - 0x1p-23f},
        {{-halfway, 0x1p-80}, -1.0f},
        {{1.0 + 3 * 0x1p-24, -0x1p-80}, 1.0f + 0x1p-23f},
        {{1.0 + 3 * 0x1p-24, 0x1p-80}, 1.0f + 0x1p-22f},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(math::roundToFloat(row.value), row.expected) << row.value.hi;
    }
    EXPECT_EQ(math::roundToFloatNearTies({1.0 + 3 * 0x1p-24, -0x1p-95}, 0x1p-90), 1.0f + 0x1p-22f);
    EXPECT_EQ(math::roundToFloatNearTies({1.0 + 3 * 0x1p-24, -0x1p-60}, 0x1p-90), 1.0f + 0x1p-23f);
}

}  // namespace
