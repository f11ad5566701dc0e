#include "effect/beauty_engine.h"

#include "effect/kernel_arithmetic.h"

void BeautyChannelState::clear() { *this = BeautyChannelState{}; }

double beautyAntiderivative(float u) { return beautyAntiderivativeWith<StdFma>(u); }

double beautyCurveAt(double m) {
    if (m >= 9.0) return m * kBeautySlope + kBeautyLineInterceptHigh;
    if (m <= -9.0) return m * kBeautySlope + kBeautyLineInterceptLow;
    const double x = (m + 9.0) * kBeautyNodesPerUnit;
    const int32_t j = beautySegmentOf(x);
    const double a = beautyCurve[j];
    return a + (x - j) * (beautyCurve[j + 1] - a);
}

float beautyShape(BeautyChannelState& state, float s, float w, float k, float R) {
    return beautyShapeWith<StdFma>(state, s, w, k, R);
}
