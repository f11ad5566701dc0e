// The Beauty shaping curve f and its antiderivative, tabulated at 2049 nodes u_j = -9 + j h,
// h = 18/2048 (j = 1024 is u = 0), and built at compile time from three polynomial pieces.
//
// The stage's transfer curve is T(u) = u - f(u)/kBeautySlope: nearly linear up to |u| = 4, a knee,
// and flat beyond |u| = 9, higher for positive than for negative excursions. f is
//   -4 <= u <= 4:  x = u/4,        f = x^2 (c2 + c3 x + ... + c11 x^9)   small, f(0) = 0, f'(0) = 0
//    4 <= u <= 9:  x = (u - 9)/5,  f = c0 + c1 x + ... + c7 x^7          f(9) = 4.809614, f'(9) = slope
//   -9 <= u <= -4: x = (u + 9)/5,  f = c0 + c1 x + ... + c10 x^10        f(-9) = -5.797345, f'(-9) = slope
// with value and slope continuous at +-4 (only f'' jumps there) and T monotonic. The coefficients
// come from tools/fit_beauty_curve.py: a joint least-squares fit of the three pieces, under those
// conditions, to the curve's design values at every 64th node and to its design antiderivative at
// +-9. Outside [-9, 9] f continues as straight lines of slope kBeautySlope that meet the table's
// end values.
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
    -3.761403781039634,
    -0.01506241312809114,
    -1.0521240719710727,
    -0.5098025721861101,
    2.399261610054159,
    -2.0652186242076405,
    0.5918164729732439,
    0.09971301076708027,
    -0.06690965718699751};
inline constexpr std::array<double, 12> kBeautyMiddlePiece{
    0.0,
    0.0,
    -0.11169966551305884,
    0.039140189107992336,
    -0.01504748893593663,
    0.006084432066682834,
    -0.0025501647936136173,
    0.0010696061225511288,
    -0.00043009058436605874,
    0.00021992265425954964,
    -0.00014446685077594389,
    4.88454109381788e-05};
inline constexpr std::array<double, 8> kBeautyRightPiece{
    4.809614,
    10.000640153884888,
    5.121959283390139,
    0.0008179094308571243,
    -0.009417936692233259,
    0.005322325235343695,
    0.003343066934245659,
    0.0020269063963900998};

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

// What a sample in segment j needs of the table, side by side in a record of four doubles at 4j
// (the fourth unused, so that records align), for one read to fetch it all: the node a = f[j],
// half the segment's rise (f[j + 1] - f[j]) / 2 (the rise of two floats and its half are exact
// in double) and the segment integral I[j].
inline constexpr int32_t kBeautyRecordSize = 4;

constexpr std::array<double, kBeautyRecordSize * kBeautyCurveSize> makeBeautySegmentRecords(
    const std::array<float, kBeautyCurveSize>& f, const std::array<double, kBeautyCurveSize>& integral) {
    std::array<double, kBeautyRecordSize * kBeautyCurveSize> records{};
    for (int32_t j = 0; j < kBeautyCurveSize; ++j) {
        const double a = f[j];
        records[kBeautyRecordSize * j] = a;
        records[kBeautyRecordSize * j + 1] = j + 1 < kBeautyCurveSize ? (static_cast<double>(f[j + 1]) - a) * 0.5 : 0.0;
        records[kBeautyRecordSize * j + 2] = integral[j];
    }
    return records;
}

alignas(64) inline constexpr std::array<double, kBeautyRecordSize * kBeautyCurveSize> beautySegmentRecords =
    makeBeautySegmentRecords(beautyCurve, beautyCurveIntegral);

// Where the straight lines beyond +-9 start: the table's end values, and the antiderivative there.
// The intercepts are the floats nearest f(+-9) - kBeautySlope x (+-9); F is continuous at +-9 exactly.
inline constexpr double kBeautyLineInterceptHigh = -13.191537857055664;   // f(u) = slope u + this, u >= 9
inline constexpr double kBeautyLineInterceptLow = 12.20380687713623;      // f(u) = slope u + this, u <= -9
inline constexpr double kBeautyIntegralHigh = 7.450490519252808;          // I[2048], F(9)
inline constexpr double kBeautyIntegralLow = 11.185212077025284;          // I[0], F(-9)

static_assert(kBeautyIntegralHigh == beautyCurveIntegral[kBeautyCurveSize - 1]);
static_assert(kBeautyIntegralLow == beautyCurveIntegral[0]);
static_assert(kBeautyLineInterceptHigh ==
              static_cast<float>(static_cast<double>(beautyCurve[kBeautyCurveSize - 1]) - 9.0 * kBeautySlope));
static_assert(kBeautyLineInterceptLow == static_cast<float>(static_cast<double>(beautyCurve[0]) + 9.0 * kBeautySlope));
