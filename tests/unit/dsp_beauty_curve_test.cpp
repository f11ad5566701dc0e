// The Beauty curve tables: design points, shape, trapezoid antiderivative, continuation lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effect/beauty_curve.h"
#include "effect/beauty_engine.h"

namespace {

// The curve's slope at both table ends and on the lines beyond. Dividing by it makes the
// transfer's slope, 1 - f'/kSlope, reach zero at u = +-9.
constexpr double kSlope = 2.0001280307769775;

double transfer(int32_t j) { return beautyNode(j) - static_cast<double>(beautyCurve[j]) / kSlope; }

// The same polynomial pieces, evaluated in long double.
long double curveReference(long double u) {
    auto poly = [](const auto& c, long double x) {
        long double sum = 0.0L;
        // Horner's scheme from the highest coefficient down, with c[0] as the constant term. The
        // decrement sits in the condition because k is unsigned and could never test below zero.
        for (std::size_t k = c.size(); k-- > 0;) sum = sum * x + static_cast<long double>(c[k]);
        return sum;
    };
    // Each piece has its own local variable: the left runs from 0 at u = -9 to 1 at -4, the right
    // from -1 at 4 to 0 at 9, the middle from -1 to 1. Exactly +-4 belongs to the middle piece.
    if (u < -4.0L) return poly(kBeautyLeftPiece, (u + 9.0L) / 5.0L);
    if (u > 4.0L) return poly(kBeautyRightPiece, (u - 9.0L) / 5.0L);
    return poly(kBeautyMiddlePiece, u / 4.0L);
}

TEST(BeautyCurve, MeetsTheDesignPointsAtEvery64thNode) {
    constexpr double design[33] = {
        -5.797345, -4.720073, -3.740529, -2.864419, -2.099411, -1.453354, -0.9330143, -0.5435405,
        -0.2884815, -0.1693356, -0.1146973, -0.07399105, -0.04426356, -0.02339439, -0.009812681,
        -0.002323994, 0.0, -0.002105632, -0.008049445, -0.01734888, -0.02960537, -0.04448614,
        -0.06171067, -0.08104039, -0.05128613, 0.1053081, 0.3901089, 0.8035554, 1.345984, 2.017648,
        2.818733, 3.749364, 4.809614};
    // Nodes 64 apart are 0.5625 apart in u, so the 33 points span -9 to 9 and design[16] falls on
    // the centre node 1024.
    for (int32_t i = 0; i < 33; ++i) EXPECT_NEAR(beautyCurve[64 * i], design[i], 1e-6) << "node " << 64 * i;
    EXPECT_EQ(beautyCurve[kBeautyCurveCentre], 0.0f);
    // -0.0 compares equal to 0.0, so the line above cannot see the sign.
    EXPECT_FALSE(std::signbit(beautyCurve[kBeautyCurveCentre]));
}

TEST(BeautyCurve, TableIsTheLongDoubleCurveRoundedToFloat) {
    for (int32_t j = 0; j < kBeautyCurveSize; ++j) {
        const long double exact = curveReference(static_cast<long double>(beautyNode(j)));
        const float f = beautyCurve[j];
        // A correctly rounded float is off by at most half the gap to its neighbour. Taking |f|
        // makes the step lead away from zero for negative values too. For |f| from 4 to 8 the gap
        // is 2^-21, so the limit is about 2.4e-7; the added 1e-15 covers error in the reference.
        const double halfUlp = 0.5 * (std::nextafter(std::fabs(f), INFINITY) - std::fabs(f));
        ASSERT_LE(std::fabs(static_cast<double>(f - exact)), halfUlp + 1e-15) << "node " << j;
    }
}

// f'' from second differences 16 nodes apart (float rounding stays below 1e-4 there).
double secondDerivative(int32_t j) {
    // The spacing is 16 * 18 / 2048 = 0.140625. A smaller s would magnify float rounding, since
    // the difference is divided by the spacing squared. Callers must keep j at least 16 nodes from
    // either end.
    constexpr int32_t s = 16;
    const double spacing = s * kBeautyStep;
    return (static_cast<double>(beautyCurve[j - s]) - 2.0 * beautyCurve[j] + beautyCurve[j + s]) /
           (spacing * spacing);
}

TEST(BeautyCurve, CurvatureOfTheThreePieces) {
    struct Band {
        double from, to, low, high;
    };
    // The bands stop at least 0.2 short of the seams at +-4 and the ends at +-9. The difference
    // reaches 0.14 to each side, so it never mixes two pieces.
    const Band bands[] = {
        {-8.8, -4.2, -0.44, -0.30},      // left knee
        {-3.8, -3.7, -0.060, -0.050},    // just above -4
        {-0.1, 0.1, -0.0145, -0.0135},   // around 0
        {3.7, 3.8, -0.0070, -0.0055},    // just below +4
        {4.2, 8.8, 0.400, 0.411},        // right knee
    };
    for (const Band& band : bands) {
        for (int32_t j = 16; j < kBeautyCurveSize - 16; ++j) {
            const double u = beautyNode(j);
            if (u < band.from || u > band.to) continue;
            const double d2 = secondDerivative(j);
            EXPECT_GE(d2, band.low) << "u = " << u;
            EXPECT_LE(d2, band.high) << "u = " << u;
        }
    }
    // Slope 0 at 0 and kSlope at both ends (one-sided differences are off by |f''| h/2).
    EXPECT_NEAR((beautyCurve[1025] - beautyCurve[1023]) / (2 * kBeautyStep), 0.0, 1e-4);
    // The quotient measures the slope half a step inside the end. With f'' near 0.41 that is
    // 0.0018 too low, more than the tolerance, so the correction is needed.
    EXPECT_NEAR((beautyCurve[2048] - beautyCurve[2047]) / kBeautyStep, kSlope - 0.41 * kBeautyStep / 2, 1e-3);
    // Here f'' is negative, so the slope also falls when moving inwards from -9 and the correction
    // is again subtracted.
    EXPECT_NEAR((beautyCurve[1] - beautyCurve[0]) / kBeautyStep, kSlope - 0.30 * kBeautyStep / 2, 1e-3);
}

TEST(BeautyCurve, TransferRisesMonotonicallyToItsCeilings) {
    // The transfer is almost flat at the ends: the last step rises by only about 8e-6, which must
    // still exceed the float rounding of the nodes.
    for (int32_t j = 0; j + 1 < kBeautyCurveSize; ++j) ASSERT_LT(transfer(j), transfer(j + 1)) << "node " << j;
    // 9 - 4.809614 / 2.000128 = 6.59535.
    EXPECT_NEAR(transfer(kBeautyCurveSize - 1), 6.59535, 1e-5);
    EXPECT_NEAR(transfer(0), -6.10151, 1e-5);
}

TEST(BeautyCurve, IntegralIsTheTrapezoidSumFromZero) {
    EXPECT_EQ(beautyCurveIntegral[kBeautyCurveCentre], 0.0);
    long double sum = 0.0L;  // an independent running sum, from u = 0 outwards
    for (int32_t j = kBeautyCurveCentre; j + 1 < kBeautyCurveSize; ++j) {
        const long double area =
            kBeautyStep * (static_cast<long double>(beautyCurve[j]) + beautyCurve[j + 1]) / 2;
        // The tight bound on each step catches a single wrong segment; the looser one below limits
        // the drift accumulated from the centre.
        ASSERT_NEAR(beautyCurveIntegral[j + 1] - beautyCurveIntegral[j], static_cast<double>(area), 4e-15);
        sum += area;
        ASSERT_NEAR(beautyCurveIntegral[j + 1], static_cast<double>(sum), 1e-12);
    }
    sum = 0.0L;
    for (int32_t j = kBeautyCurveCentre; j > 0; --j) {
        // Integrating from 0 towards negative u subtracts each area. The curve is negative there,
        // so the integral comes out positive.
        sum -= kBeautyStep * (static_cast<long double>(beautyCurve[j - 1]) + beautyCurve[j]) / 2;
        ASSERT_NEAR(beautyCurveIntegral[j - 1], static_cast<double>(sum), 1e-12);
    }
}

TEST(BeautyCurve, LinesContinueTheTableAtPlusAndMinusNine) {
    for (const float edge : {9.0f, -9.0f}) {
        const double end = edge > 0 ? beautyCurve[kBeautyCurveSize - 1] : beautyCurve[0];
        const double endIntegral =
            edge > 0 ? beautyCurveIntegral[kBeautyCurveSize - 1] : beautyCurveIntegral[0];
        // The antiderivative: exactly I at the edge and the same slope on both sides of it.
        EXPECT_EQ(beautyAntiderivative(edge), endIntegral);
        const float inside = std::nextafter(edge, 0.0f);
        // Aiming at 2 * edge moves away from zero for either sign: 9 heads for 18, -9 for -18.
        const float outside = std::nextafter(edge, 2 * edge);
        EXPECT_NEAR((beautyAntiderivative(edge) - beautyAntiderivative(inside)) / (edge - inside), end, 1e-5);
        EXPECT_NEAR((beautyAntiderivative(outside) - beautyAntiderivative(edge)) / (outside - edge), end, 1e-5);
        // The curve: the line meets the table within half a float step of its intercept.
        EXPECT_NEAR(beautyCurveAt(edge), end, 5e-7);
        // One double step inside the edge still interpolates the table, so it must match the end
        // node far more closely than the line does.
        EXPECT_NEAR(beautyCurveAt(std::nextafter(static_cast<double>(edge), 0.0)), end, 1e-12);
    }
}

// Long-double model of the antiderivative: the integral from 0 of the straight lines between the
// stored nodes, summed segment by segment without the I table, then the lines beyond +-9.
long double antiderivativeReference(float u) {
    const long double U = u;
    auto segment = [](int32_t j, long double t) {  // integral from node j to j + t
        const long double a = beautyCurve[j], b = beautyCurve[j + 1];
        // The integral of a + (b - a) * t scaled by the step; t = 1 gives the trapezoid (a + b) /
        // 2.
        return static_cast<long double>(kBeautyStep) * (a * t + (b - a) * t * t / 2);
    };
    // At most one loop runs: nodes right of the centre add segments, nodes left of it subtract
    // them, and the centre itself gives 0.
    auto toNode = [&](int32_t j) {
        long double sum = 0.0L;
        for (int32_t i = kBeautyCurveCentre; i < j; ++i) sum += segment(i, 1.0L);
        for (int32_t i = kBeautyCurveCentre; i > j; --i) sum -= segment(i - 1, 1.0L);
        return sum;
    };
    const long double slope = kSlope;
    if (u >= 9.0f)
        return toNode(2048) + slope / 2 * (U * U - 81) +
               static_cast<long double>(kBeautyLineInterceptHigh) * (U - 9);
    if (u <= -9.0f)
        return toNode(0) + slope / 2 * (U * U - 81) + static_cast<long double>(kBeautyLineInterceptLow) * (U + 9);
    // Maps u to a fractional node position: -9 gives 0, 0 gives 1024, and 0.3 gives 1058.13, hence
    // node 1058 with t = 0.13. x is positive here, so the cast rounds down.
    const long double x = (U + 9) * 2048 / 18;
    // segment reads node j + 1, so j must not pass 2047.
    const int32_t j = std::min(static_cast<int32_t>(x), 2047);
    return toNode(j) + segment(j, x - j);
}

TEST(BeautyCurve, SegmentIntegralAgreesWithLongDoubleModel) {
    // The inputs straddle 0, the seams at +-4 and the edges at +-9, including the last float
    // inside each edge. The final two lie exactly on the nodes beside the centre.
    const float inputs[] = {0.0f,     1e-6f,    -1e-6f,  0.3f,    -0.3f,  1.0f,
                            -2.5f,    3.99f,    4.01f,   -4.0f,   5.4321f, -7.777f,
                            8.9999f,  std::nextafter(9.0f, 0.0f),  9.0f,   9.5f,   40.0f,
                            -8.9999f, std::nextafter(-9.0f, 0.0f), -9.0f,  -12.25f, -1000.0f,
                            0.0087890625f, -0.0087890625f};
    for (const float u : inputs) {
        const long double reference = antiderivativeReference(u);
        // The tolerance grows with the result: at u = -1000 the integral is near 1e6 and about
        // 1e-7 is allowed.
        const double tolerance = 1e-13 * (1.0 + std::fabs(static_cast<double>(reference)));
        EXPECT_NEAR(beautyAntiderivative(u), static_cast<double>(reference), tolerance) << "u = " << u;
    }
}

}  // namespace
