// Our own fused multiply-add against the C library's (correctly rounded on every build): the same
// bits for halfway sums, results in the subnormal range, overflow, signed zeros, infinities and
// not-a-number, and for random arguments of every magnitude.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "math/exact_fma.h"

namespace {

template <class T>
bool sameResult(T got, T expected) {
    if (std::isnan(expected)) return std::isnan(got);
    return std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(got) ==
           std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(expected);
}

template <class T>
struct Case {
    const char* what;
    T a, b, c;
};

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kMaxF = std::numeric_limits<float>::max();
constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

const Case<float> kFloatCases[] = {
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 is halfway between floats; c decides the side, but the
    // double sum drops c and lands on the halfway point.
    {"halfway, tie broken up", 1.0f + 0x1p-12f, 1.0f + 0x1p-12f, 0x1p-60f},
    {"halfway, tie broken down", 1.0f + 0x1p-12f, 1.0f + 0x1p-12f, -0x1p-60f},
    {"halfway, exact tie", 1.0f + 0x1p-12f, 1.0f + 0x1p-12f, 0.0f},
    {"halfway below zero", -(1.0f + 0x1p-12f), 1.0f + 0x1p-12f, 0x1p-70f},
    {"cancellation", 1.0f + 0x1p-23f, 1.0f - 0x1p-23f, -1.0f},
    {"subnormal product", 0x1p-70f, 0x1p-70f, 0.0f},
    {"subnormal product and addend", 0x1.234p-70f, 0x1.8p-70f, 0x1p-140f},
    {"subnormal halfway", 0x1p-75f, 0x1.8p-75f, 0.0f},
    {"subnormal halfway and addend", 0x1p-75f, 0x1.8p-75f, -0x1p-149f},
    {"underflow to negative zero", 0x1p-100f, -0x1p-100f, 0.0f},
    {"subnormal argument", 0x1p-140f, 3.0f, 0x1p-149f},
    {"just below the smallest normal", 0x1.fffffep-64f, 0x1p-63f, 0.0f},
    {"overflow", 0x1p127f, 4.0f, 0.0f},
    {"overflow by the sum", kMaxF, 1.0f, kMaxF},
    {"largest finite minus itself", kMaxF, 1.0f, -kMaxF},
    {"rounds to the largest finite", kMaxF, 1.0f, 0x1p103f},
    {"zero times negative plus zero", 0.0f, -1.0f, 0.0f},
    {"negative zeros", -0.0f, 1.0f, -0.0f},
    {"exact zero sum", 1.0f, -1.0f, 1.0f},
    {"infinity times zero", kInfF, 0.0f, 1.0f},
    {"infinity minus infinity", kInfF, 1.0f, -kInfF},
    {"infinite addend", 2.0f, 3.0f, kInfF},
    {"not a number", kNanF, 1.0f, 1.0f},
    {"not a number addend", 1.0f, 1.0f, kNanF},
};

const Case<double> kDoubleCases[] = {
    {"halfway, tie broken up", 1.0 + 0x1p-26, 1.0 + 0x1p-27, 0x1p-80},
    {"halfway, tie broken down", 1.0 + 0x1p-26, 1.0 + 0x1p-27, -0x1p-80},
    {"halfway, exact tie", 1.0 + 0x1p-26, 1.0 + 0x1p-27, 0.0},
    {"cancellation keeps the product's tail", 1.0 + 0x1p-30, 1.0 + 0x1p-30, -1.0},
    {"product's rounding error", 0.1, 10.0, -1.0},
    {"tiny addend", 3.0, 1.0 / 3.0, 0x1p-1070},
    {"subnormal result", 0x1p-500, 0x1p-560, 0x1p-1070},
    {"subnormal by cancellation", 1.0 + 0x1p-52, 0x1p-1000, -0x1p-1000},
    {"underflow to negative zero", 0x1p-600, -0x1p-600, 0.0},
    {"overflow", 0x1p1000, 0x1p30, 0.0},
    {"largest finite minus itself", kMax, 1.0, -kMax},
    {"zero factor", 0.0, -5.0, 0.0},
    {"zero factor, negative zeros", -0.0, 5.0, -0.0},
    {"zero factor, addend kept", 0.0, 7.0, -3.25},
    {"exact zero sum", 2.0, -1.5, 3.0},
    {"infinity times zero", kInf, 0.0, 1.0},
    {"infinity minus infinity", kInf, 1.0, -kInf},
    {"not a number", 1.0, kNan, 1.0},
};

TEST(ExactFma, MatchesTheLibraryOnHardCases) {
    for (const auto& c : kFloatCases) {
        EXPECT_TRUE(sameResult(math::exactFma(c.a, c.b, c.c), std::fma(c.a, c.b, c.c)))
            << "float, " << c.what << ": " << math::exactFma(c.a, c.b, c.c) << " vs "
            << std::fma(c.a, c.b, c.c);
        EXPECT_TRUE(sameResult(math::exactFma(c.b, c.a, c.c), std::fma(c.b, c.a, c.c))) << c.what;
    }
    for (const auto& c : kDoubleCases) {
        EXPECT_TRUE(sameResult(math::exactFma(c.a, c.b, c.c), std::fma(c.a, c.b, c.c)))
            << "double, " << c.what << ": " << math::exactFma(c.a, c.b, c.c) << " vs "
            << std::fma(c.a, c.b, c.c);
        EXPECT_TRUE(sameResult(math::exactFma(c.b, c.a, c.c), std::fma(c.b, c.a, c.c))) << c.what;
    }
}

struct Bits {
    uint64_t state = 0x243F6A8885A308D3u;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// Random arguments: all bit patterns, and ones near each other in magnitude, where the sum
// cancels and the rounding of the product matters most.
TEST(ExactFma, MatchesTheLibraryOnRandomArguments) {
    Bits bits;
    int mismatches = 0;
    for (int i = 0; i < 400000 && mismatches < 5; ++i) {
        const uint64_t r = bits.next();
        float a = std::bit_cast<float>(static_cast<uint32_t>(r));
        float b = std::bit_cast<float>(static_cast<uint32_t>(r >> 32));
        float c = std::bit_cast<float>(static_cast<uint32_t>(bits.next()));
        if (i % 2 == 0) {  // near each other: exponents -40 .. 40, a * b close to -c
            a = std::ldexp(1.0f + static_cast<float>(r & 0xFFFFFF) * 0x1p-24f, static_cast<int>(r % 81) - 40);
            b = std::ldexp(1.0f + static_cast<float>((r >> 24) & 0xFFFFFF) * 0x1p-24f,
                           static_cast<int>((r >> 48) % 81) - 40);
            // A random relative nudge of at most 2^-12, from c's bits.
            c = -a * b * (1.0f + static_cast<float>(std::bit_cast<int32_t>(c) >> 20) * 0x1p-23f);
        }
        if (!sameResult(math::exactFma(a, b, c), std::fma(a, b, c))) {
            ++mismatches;
            ADD_FAILURE() << std::hexfloat << "float fma(" << a << ", " << b << ", " << c << ")";
        }
    }
    for (int i = 0; i < 400000 && mismatches < 5; ++i) {
        const uint64_t r = bits.next();
        double a = std::bit_cast<double>(r);
        double b = std::bit_cast<double>(bits.next());
        double c = std::bit_cast<double>(bits.next());
        if (i % 2 == 0) {  // audio-like magnitudes, a * b close to -c
            a = std::ldexp(1.0 + static_cast<double>(r >> 12) * 0x1p-52, static_cast<int>(r % 61) - 30);
            b = std::ldexp(1.0 + static_cast<double>(bits.next() >> 12) * 0x1p-52, static_cast<int>(r % 41) - 20);
            // A random relative nudge of at most 2^-29, from c's bits.
            c = -a * b * (1.0 + static_cast<double>(std::bit_cast<int64_t>(c) >> 40) * 0x1p-52);
        }
        // Factors of 26 to 28 significant bits, which take shortcuts, and floats widened.
        const uint64_t keep = ~((uint64_t{1} << (25 + (r >> 62))) - 1);
        if (i % 8 == 1) a = std::bit_cast<double>(std::bit_cast<uint64_t>(a) & keep);
        if (i % 8 == 3) b = std::bit_cast<double>(std::bit_cast<uint64_t>(b) & keep);
        if (i % 8 == 5) {
            a = std::bit_cast<double>(std::bit_cast<uint64_t>(a) & keep);
            b = std::bit_cast<double>(std::bit_cast<uint64_t>(b) & ~((uint64_t{1} << (27 - (r >> 62))) - 1));
        }
        if (i % 8 == 7) {
            a = static_cast<float>(a);
            b = static_cast<float>(b);
        }
        if (!sameResult(math::exactFma(a, b, c), std::fma(a, b, c))) {
            ++mismatches;
            ADD_FAILURE() << std::hexfloat << "double fma(" << a << ", " << b << ", " << c << ")";
        }
    }
}

}  // namespace

#if defined(__x86_64__)
#include <array>
#include <vector>

#include "effect/beauty_step_sse2.h"
#include "effect/half_band_interpolator_sse2.h"
#include "math/lanes_sse2.h"

namespace {

using Lanes = sse2::Lanes<SoftwareFma>;

// The four-lane emulation flags halfway and tiny sums with one comparison per dword: each hard
// case in every lane, beside easy ones, gives the library's bits.
TEST(ExactFmaLanes, MatchTheLibraryOnHardCasesInEveryLane) {
    for (const auto& c : kFloatCases) {
        for (int lane = 0; lane < 4; ++lane) {
            alignas(16) float a[4] = {1.5f, -2.0f, 0.25f, 3.0f}, b[4] = {0.5f, 0.75f, -1.0f, 2.0f},
                              s[4] = {1.0f, 0.0f, -0.5f, 4.0f}, got[4];
            a[lane] = c.a;
            b[lane] = c.b;
            s[lane] = c.c;
            Lanes::store(got, Lanes::fma(Lanes::load(a), Lanes::load(b), Lanes::load(s)));
            for (int l = 0; l < 4; ++l)
                EXPECT_TRUE(sameResult(got[l], std::fma(a[l], b[l], s[l]))) << c.what << ", lane " << l;
        }
    }
}

// The channel pair (the serial stages' two channels in one register) the same way, the hard case
// in one channel beside an easy one in the other; a halfway or tiny sum is redone in vector form.
TEST(ExactFmaLanes, ChannelPairMatchesTheLibraryOnHardCasesInEachChannel) {
    using S = sse2::Pair;
    for (const auto& c : kFloatCases) {
        for (int lane = 0; lane < 2; ++lane) {
            float a[2] = {1.5f, -2.0f}, b[2] = {0.5f, 0.75f}, s[2] = {1.0f, 0.0f}, got[2];
            a[lane] = c.a;
            b[lane] = c.b;
            s[lane] = c.c;
            S::store(got, S::fma(S::load(a), S::load(b), S::load(s)));
            for (int l = 0; l < 2; ++l)
                EXPECT_TRUE(sameResult(got[l], std::fma(a[l], b[l], s[l]))) << c.what << ", channel " << l;
            // The same with the floats carried widened, as the DC blockers' recursion has them.
            const auto wide = [](const float (&x)[2]) { return S::widen(S::load(x)); };
            S::store(got, S::narrow(S::fmaOfWidened(wide(a), wide(b), wide(s))));
            for (int l = 0; l < 2; ++l)
                EXPECT_TRUE(sameResult(got[l], std::fma(a[l], b[l], s[l]))) << c.what << ", widened, channel " << l;
        }
    }
}

// The interpolator's own loop (sums kept in double, a group redone exactly when a step's
// rounding is in doubt) against the chain of library fused multiply-adds: audio, a signal decaying into the
// subnormal range, and inputs built to make products land on halfway points.
TEST(ExactFmaLanes, InterpolatorMatchesTheLibraryChain) {
    std::array<float, 32> taps{};
    Bits bits;
    for (float& t : taps) t = static_cast<float>(static_cast<int32_t>(bits.next() >> 40)) * 0x1p-26f;
    // Output i with x[i] = 2^-30 and x[i-1] = 1 + 2^-12: the first step leaves 2^-60, the second
    // adds a product exactly halfway between floats, and the double sum drops the 2^-60.
    taps[0] = 0x1p-30f;
    taps[1] = 1.0f + 0x1p-12f;
    constexpr int32_t kLength = 128;
    const auto signal = [&](int kind) {
        std::vector<float> x(32 + kLength);
        for (size_t i = 0; i < x.size(); ++i) {
            const float noise = static_cast<float>(static_cast<int32_t>(bits.next() >> 32)) * 0x1p-31f;
            if (kind == 0) x[i] = noise;
            if (kind == 1) x[i] = noise * std::ldexp(1.0f, -100 - static_cast<int>(i / 4));
            if (kind == 2) x[i] = i % 5 == 0 ? 0x1p-30f : (i % 5 == 4 ? 1.0f + 0x1p-12f : 0.0f);
        }
        return x;
    };
    for (int kind = 0; kind < 3; ++kind) {
        const std::vector<float> x = signal(kind);
        for (const int32_t n : {kLength, 13, 8, 1}) {
            std::vector<float> got(n);
            HalfBandInterpolator<Lanes>::run(taps, x.data() + 32, got.data(), n);
            for (int32_t i = 0; i < n; ++i) {
                float sum = 0.0f;
                for (int k = 0; k < 32; ++k) sum = std::fma(taps[k], x[32 + i - k], sum);
                ASSERT_TRUE(sameResult(got[i], 2.0f * sum)) << "signal " << kind << ", output " << i << " of " << n;
            }
        }
    }
}

// The interpolator's rounding to float precision in double registers equals the conversion to
// float and back wherever it is used: for any double of a normal float's size that is not on a
// halfway point, including those next to a halfway point and those that round up into the next
// binade, and for signed zeros.
TEST(ExactFmaLanes, FloatPrecisionInDoubleMatchesTheConversion) {
    const auto check = [](double x) {
        alignas(16) double got[2];
        _mm_store_pd(got, sse2::detail::toFloatPrecision(_mm_set1_pd(x)));
        const double expected = static_cast<float>(x);
        ASSERT_TRUE(sameResult(got[0], expected)) << std::hexfloat << x;
    };
    check(0.0);
    check(-0.0);
    Bits bits;
    for (int i = 0; i < 200000; ++i) {
        const uint64_t r = bits.next();
        // Exponents over the float's normal range, any significand; skip exact halfway points.
        const int exponent = -126 + static_cast<int>(r % 253);  // up to 2^127, below the overflow
        double x = std::ldexp(1.0 + static_cast<double>(bits.next() >> 12) * 0x1p-52, exponent);
        if (r & (uint64_t{1} << 40)) x = -x;
        if ((std::bit_cast<uint64_t>(x) & 0x1FFFFFFFu) == 0x10000000u) continue;
        check(x);
        // The neighbours of the halfway point next to x, and of the float just below a power of 2.
        const uint64_t halfway = (std::bit_cast<uint64_t>(x) & ~uint64_t{0x1FFFFFFF}) | 0x10000000u;
        check(std::bit_cast<double>(halfway + 1));
        check(std::bit_cast<double>(halfway - 1));
        const double top = std::ldexp(x < 0 ? -1.0 : 1.0, exponent + 1);
        check(std::nextafter(std::nextafter(top, 0.0), 0.0));
        check(static_cast<double>(std::nextafter(static_cast<float>(top), 0.0f)) + std::ldexp(1.0, exponent - 24) * (x < 0 ? -1.000001 : 1.000001));
    }
}

// The double lanes' general fused multiply-add (Flair's, with both channels in one register), plain
// and with a prepared first factor: each hard case in either lane beside an easy one, and random
// arguments, near cancellation at audio sizes, with short factors, or of any bit pattern (lanes
// outside the safe range go through exactFma one by one, beside lanes that do not).
TEST(ExactFmaLanes, DoubleLanesMatchTheLibrary) {
    using D = sse2::DoubleLanes;
    const auto check = [](const double (&a)[2], const double (&b)[2], const double (&c)[2], const char* what) {
        alignas(16) double got[2], prepared[2];
        D::store(got, D::fma(D::make(a[0], a[1]), D::make(b[0], b[1]), D::make(c[0], c[1])));
        for (int l = 0; l < 2; ++l) {
            EXPECT_TRUE(sameResult(got[l], std::fma(a[l], b[l], c[l])))
                << std::hexfloat << what << ": fma(" << a[l] << ", " << b[l] << ", " << c[l] << ")";
            // A prepared factor is the same in both lanes.
            D::store(prepared, D::fma(D::factor(a[l]), D::make(b[0], b[1]), D::make(c[0], c[1])));
            for (int m = 0; m < 2; ++m)
                EXPECT_TRUE(sameResult(prepared[m], std::fma(a[l], b[m], c[m])))
                    << std::hexfloat << what << ": factor fma(" << a[l] << ", " << b[m] << ", " << c[m] << ")";
        }
    };
    for (const auto& c : kDoubleCases) {
        check({c.a, 0.75}, {c.b, -1.25}, {c.c, 0.5}, c.what);
        check({0.3, c.a}, {2.5, c.b}, {-0.1, c.c}, c.what);
    }
    Bits bits;
    const auto argument = [&bits](int kind, double& a, double& b, double& c) {
        const uint64_t r = bits.next();
        a = std::bit_cast<double>(r);
        b = std::bit_cast<double>(bits.next());
        c = std::bit_cast<double>(bits.next());
        if (kind == 0) return;  // any bit pattern
        a = std::ldexp((r & 1 ? -1.0 : 1.0) * (1.0 + static_cast<double>(r >> 12) * 0x1p-52),
                       static_cast<int>(r % 61) - 30);
        b = std::ldexp(1.0 + static_cast<double>(bits.next() >> 12) * 0x1p-52, static_cast<int>((r >> 6) % 41) - 20);
        if (kind == 2) b = static_cast<float>(b);  // a float widened, as Flair's input is
        c = -a * b * (1.0 + static_cast<double>(std::bit_cast<int64_t>(c) >> 40) * 0x1p-52);
        if (kind == 3) c = std::ldexp(c, static_cast<int>(r % 7) * 8);  // c far larger than the product
    };
    for (int i = 0; i < 200000 && !::testing::Test::HasFailure(); ++i) {
        double a[2], b[2], c[2];
        argument(i % 4, a[0], b[0], c[0]);
        argument((i / 4) % 4, a[1], b[1], c[1]);
        check(a, b, c, "random");
    }
}

// The Beauty curve's double lanes: fmaShort (a first factor of at most 26 bits) and BeautyStepFma (the
// table step as first factor) against the library, on products whose rounding decides the result
// (halfway sums, cancellation against c) and on random audio-sized arguments, in both lanes.
TEST(ExactFmaLanes, BeautyDoubleLanesMatchTheLibrary) {
    using D = sse2::DoubleLanes;
    const auto check = [](double a, double b, double c, const char* what) {
        for (int lane = 0; lane < 2; ++lane) {
            alignas(16) double x[2] = {0.75, -1.25}, y[2] = {0.3, 2.5}, z[2] = {-0.1, 4.0}, got[2];
            x[lane] = a;
            y[lane] = b;
            z[lane] = c;
            D::store(got, D::fmaShort(D::load(x), D::load(y), D::load(z)));
            for (int l = 0; l < 2; ++l)
                EXPECT_TRUE(sameResult(got[l], std::fma(x[l], y[l], z[l])))
                    << std::hexfloat << what << ": fmaShort(" << x[l] << ", " << y[l] << ", " << z[l] << ")";
            if (a != kBeautyStep) continue;
            D::store(got, BeautyStepFma<D>::apply(D::load(y), D::load(z)));
            for (int l = 0; l < 2; ++l)
                EXPECT_TRUE(sameResult(got[l], std::fma(kBeautyStep, y[l], z[l])))
                    << std::hexfloat << what << ": step fma(" << y[l] << ", " << z[l] << ")";
        }
    };
    const Case<double> cases[] = {
        {"halfway, tie broken up", 1.0 + 0x1p-26, 1.0 + 0x1p-27, 0x1p-80},
        {"halfway, tie broken down", 1.0 + 0x1p-26, 1.0 + 0x1p-27, -0x1p-80},
        {"halfway, exact tie", 1.0 + 0x1p-26, 1.0 + 0x1p-27, 0.0},
        {"cancellation keeps the product's tail", 1.0 + 0x1p-25, 1.0 + 0x1p-30 + 0x1p-52, -1.0},
        {"step, cancellation", kBeautyStep, 1.0 + 0x1p-52, -kBeautyStep},
        {"step, product's tail beside a halfway sum", kBeautyStep, 0x1.c71c71c71c71cp+6, 1.0 + 0x1p-53},
        {"step, zero", kBeautyStep, 0.0, -0.0},
        {"step, exact", kBeautyStep, 1024.0, 3.0},
    };
    for (const auto& c : cases) check(c.a, c.b, c.c, c.what);
    Bits bits;
    for (int i = 0; i < 200000; ++i) {
        const uint64_t r = bits.next();
        // a: a float widened, or the step; b of any 53 bits; c near -a b or of audio size.
        const double a = i % 2 == 0 ? kBeautyStep
                                    : static_cast<float>(std::ldexp(1.0 + static_cast<double>(r >> 12) * 0x1p-52,
                                                                    static_cast<int>(r % 21) - 10));
        const double b = std::ldexp((r & 1 ? -1.0 : 1.0) * (1.0 + static_cast<double>(bits.next() >> 12) * 0x1p-52),
                                    static_cast<int>((r >> 8) % 21) - 12);
        const uint64_t q = bits.next();
        const double c = q & 1 ? -a * b * (1.0 + static_cast<double>(static_cast<int64_t>(q) >> 40) * 0x1p-52)
                               : std::ldexp(static_cast<double>(static_cast<int64_t>(q) >> 11) * 0x1p-52,
                                            static_cast<int>((q >> 1) % 15) - 10);
        check(a, b, c, "random");
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
#endif
