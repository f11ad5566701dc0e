// The Beauty shaping curve f and its antiderivative, tabulated at 2049 nodes u_j = -9 + j h,
// h = 18/2048 (j = 1024 is u = 0), and built at compile time from three polynomial pieces.
//
// The stage's transfer curve is T(u) = u - f(u)/kBeautySlope: nearly linear up to |u| = 4, a knee,
// and flat beyond |u| = 9, higher for positive than for negative excursions. f is
//   -4 <= u <= 4:  x = u/4,        f = x^2 (c2 + c3 x + ... + c11 x^9)   small, f(0) = 0, f'(0) = 0
//    4 <= u <= 9:  x = (u - 9)/5,  f = c0 + c1 x + ... + c7 x^7          f(9) = 4.809614, f'(9) = slope
//   -9 <= u <= -4: x = (u + 9)/5,  f = c0 + c1 x + ... + c10 x^10        f(-9) = -5.797345, f'(-9) = slope
// with value and slope continuous at +-4 (only f'' jumps there) and T monotonic. The coefficients
// come from tools/fit_beauty_curve.py, a least-squares fit to the curve's design points at every
// 64th node under those conditions. Outside [-9, 9] f continues as straight lines of slope
// kBeautySlope that meet the table's end values.
//
// The tables use only + - * / in double, evaluated by the compiler, so every build holds the
// same bits. beautyCurveIntegral is the running trapezoid sum of the stored floats, I[1024] = 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kBeautyCurveSize = 2049;
inline constexpr int32_t kBeautyCurveCentre = 1024;            // the node at u = 0
inline constexpr int32_t kBeautyLastSegment = 2047;
inline constexpr double kBeautyStep = 0.0087890625;             // h = 18/2048
inline constexpr double kBeautyNodesPerUnit = 113.77777777777777;  // 2048/18
inline constexpr double kBeautySlope = 2.0001280307769775;       // f' at and beyond +-9 (a float)
inline constexpr double kBeautyHalfSlope = 1.0000640153884888;

inline constexpr std::array<double, 11> kBeautyLeftPiece{
    -5.797345,
    10.000640153884888,
    -3.7613675360510896,
    -0.01581001105999845,
    -1.045875737633483,
    -0.5375364384506519,
    2.4714184834167905,
    -2.178873253119875,
    0.6984181110827345,
    0.04495362510467677,
    -0.055057404356745325};
inline constexpr std::array<double, 12> kBeautyMiddlePiece{
    0.0,
    0.0,
    -0.11170011158781933,
    0.03914039066395059,
    -0.015043174939450841,
    0.006077605861951769,
    -0.00256438402042828,
    0.0010979183673571129,
    -0.00041148602700293344,
    0.00017953186174110087,
    -0.00015276987347210376,
    6.763397958036017e-05};
inline constexpr std::array<double, 8> kBeautyRightPiece{
    4.809614,
    10.000640153884888,
    5.121969648546655,
    0.0009427228441569325,
    -0.008910342433537305,
    0.006254442810329645,
    0.0041380353755636,
    0.002282867662899323};

template <std::size_t N>
constexpr double evaluatePiece(const std::array<double, N>& c, double x) {
    double sum = c[N - 1];
    for (std::size_t k = N - 1; k-- > 0;) sum = sum * x + c[k];
    return sum;
}

// The smooth curve f on [-9, 9], in double.
constexpr double beautyCurveShape(double u) {
    if (u < -4.0) return evaluatePiece(kBeautyLeftPiece, (u + 9.0) / 5.0);
    if (u > 4.0) return evaluatePiece(kBeautyRightPiece, (u - 9.0) / 5.0);
    return evaluatePiece(kBeautyMiddlePiece, u / 4.0);
}

constexpr double beautyNode(int32_t j) { return -9.0 + j * kBeautyStep; }

constexpr std::array<float, kBeautyCurveSize> makeBeautyCurve() {
    std::array<float, kBeautyCurveSize> f{};
    for (int32_t j = 0; j < kBeautyCurveSize; ++j) f[j] = static_cast<float>(beautyCurveShape(beautyNode(j)));
    return f;
}

inline constexpr std::array<float, kBeautyCurveSize> beautyCurve = makeBeautyCurve();

// Trapezoid area of segment j; exact in double (sum of two floats times 9/1024, halved).
constexpr double beautySegmentArea(const std::array<float, kBeautyCurveSize>& f, int32_t j) {
    return kBeautyStep * (static_cast<double>(f[j]) + static_cast<double>(f[j + 1])) / 2.0;
}

constexpr std::array<double, kBeautyCurveSize> makeBeautyCurveIntegral(const std::array<float, kBeautyCurveSize>& f) {
    std::array<double, kBeautyCurveSize> integral{};
    integral[kBeautyCurveCentre] = 0.0;
    for (int32_t j = kBeautyCurveCentre; j < kBeautyCurveSize - 1; ++j)
        integral[j + 1] = integral[j] + beautySegmentArea(f, j);
    for (int32_t j = kBeautyCurveCentre - 1; j >= 0; --j) integral[j] = integral[j + 1] - beautySegmentArea(f, j);
    return integral;
}

inline constexpr std::array<double, kBeautyCurveSize> beautyCurveIntegral = makeBeautyCurveIntegral(beautyCurve);

// Where the straight lines beyond +-9 start: the table's end values, and the antiderivative there.
// The intercepts are the floats nearest f(+-9) - kBeautySlope x (+-9); F is continuous at +-9 exactly.
inline constexpr double kBeautyLineInterceptHigh = -13.191537857055664;   // f(u) = slope u + this, u >= 9
inline constexpr double kBeautyLineInterceptLow = 12.20380687713623;      // f(u) = slope u + this, u <= -9
inline constexpr double kBeautyIntegralHigh = 7.4504903659441162;         // I[2048], F(9)
inline constexpr double kBeautyIntegralLow = 11.185212017351706;          // I[0], F(-9)

static_assert(kBeautyIntegralHigh == beautyCurveIntegral[kBeautyCurveSize - 1]);
static_assert(kBeautyIntegralLow == beautyCurveIntegral[0]);
static_assert(kBeautyLineInterceptHigh ==
              static_cast<float>(static_cast<double>(beautyCurve[kBeautyCurveSize - 1]) - 9.0 * kBeautySlope));
static_assert(kBeautyLineInterceptLow == static_cast<float>(static_cast<double>(beautyCurve[0]) + 9.0 * kBeautySlope));
