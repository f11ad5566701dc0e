#include "effect/beauty_engine.h"

#include <cmath>

#include "effect/beauty_curve.h"
#include "framework/fma_clones.h"

namespace {

// Segment j of the table holding x = (u + 9) x 2048/18. Rounding can put x at 2048 for u just
// below 9, so j stops at 2047; a NaN also lands on 2047 rather than outside the table.
int32_t segmentOf(double x) { return x < kBeautyLastSegment ? static_cast<int32_t>(x) : kBeautyLastSegment; }

// The slope as the float stage needs it; it is a float, so nothing is lost.
constexpr float kBeautySlopeF = static_cast<float>(kBeautySlope);
static_assert(static_cast<double>(kBeautySlopeF) == kBeautySlope);

}  // namespace

void BeautyChannelState::clear() { *this = BeautyChannelState{}; }

float beautyInverse(float w) { return 1.0f / (w * -kBeautySlopeF); }

double beautyAntiderivative(float u) {
    const double U = u;
    if (u >= 9.0f)
        return std::fma(std::fma(U, U, -81.0), kBeautyHalfSlope,
                        std::fma(U - 9.0, kBeautyLineInterceptHigh, kBeautyIntegralHigh));
    if (u <= -9.0f)
        return std::fma(std::fma(U, U, -81.0), kBeautyHalfSlope,
                        std::fma(U + 9.0, kBeautyLineInterceptLow, kBeautyIntegralLow));
    // Exact integral of the straight line between nodes j and j + 1, from node j to x.
    const double x = (U + 9.0) * kBeautyNodesPerUnit;
    const int32_t j = segmentOf(x);
    const double d = x - j;
    const double a = beautyCurve[j];
    const double b = beautyCurve[j + 1];
    return std::fma(kBeautyStep, std::fma(a, d, d * (d * ((b - a) * 0.5))), beautyCurveIntegral[j]);
}

double beautyCurveAt(double m) {
    if (m >= 9.0) return m * kBeautySlope + kBeautyLineInterceptHigh;
    if (m <= -9.0) return m * kBeautySlope + kBeautyLineInterceptLow;
    const double x = (m + 9.0) * kBeautyNodesPerUnit;
    const int32_t j = segmentOf(x);
    const double a = beautyCurve[j];
    return a + (x - j) * (beautyCurve[j + 1] - a);
}

ZAR_FMA_CLONES float beautyShape(BeautyChannelState& state, float s, float w, float k, float R) {
    const float u = s * w;
    const double U = u;
    const double F = beautyAntiderivative(u);
    const double step = U - state.previousInput;
    // Close inputs would divide by almost nothing: take f at the midpoint instead.
    const double g = std::fabs(step) > 0.00001 ? (F - state.previousIntegral) / step
                                               : beautyCurveAt((state.previousInput + U) * 0.5);
    state.previousInput = U;
    state.previousIntegral = F;
    const float o = k * static_cast<float>(std::fma(U, -kBeautySlope, g));
    const float y = std::fma(R, state.dcPreviousOutput, o - state.dcPreviousInput);
    state.dcPreviousInput = o;
    state.dcPreviousOutput = y;
    return y;
}
