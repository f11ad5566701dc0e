// Beauty engine: an asymmetric tube-like soft clipper at the doubled rate, evaluated with
// first-order antiderivative anti-aliasing, followed by a DC blocker.
//
//   u = s w                      (w = beautyDrive(driveGain))
//   g = (F(U) - F(U')) / (U - U')      the mean of the curve f over the step from U' to U,
//                                      or f at the midpoint when the step is below 1e-5
//   o = (kBeautySlope U - g) / (kBeautySlope w)   = T(u)/w, T(u) = u - f(u)/kBeautySlope
//   y = R y' + (o - o')          DC blocker, R shared with the Beast engine
//
// Drive scales the input into the curve and divides the output by the same amount, so the
// small-signal gain stays 1 and only the ceiling (T(+-9)/w) falls as the drive rises.
// F and g are in double; u, o and the DC blocker in float. The curve is in beauty_curve.h.
#pragma once

#include <cmath>
#include <cstdint>

#include "effect/beauty_curve.h"

struct BeautyChannelState {
    double previousInput = 0.0;     // U'
    double previousIntegral = 0.0;  // F'
    float dcPreviousInput = 0.0f;   // o'
    float dcPreviousOutput = 0.0f;  // y'
    void clear();
};

// w = (8.70596 x driveGain) x 0.3548134: about +18.80 dB and -9 dB.
inline float beautyDrive(float driveGain) { return (8.70596f * driveGain) * 0.3548134f; }
// The slope as the float stage needs it; it is a float, so nothing is lost.
inline constexpr float kBeautySlopeF = static_cast<float>(kBeautySlope);
static_assert(static_cast<double>(kBeautySlopeF) == kBeautySlope);

// k = 1/(w x -kBeautySlope), in float.
inline float beautyInverse(float w) { return 1.0f / (w * -kBeautySlopeF); }
// One doubled-rate sample s through the curve and the DC blocker with coefficient R.
float beautyShape(BeautyChannelState& state, float s, float w, float k, float R);

// The antiderivative F at u: table segment integral on (-9, 9), the lines' closed forms beyond.
double beautyAntiderivative(float u);
// f at m: linear between the table's nodes on (-9, 9), the straight lines beyond.
double beautyCurveAt(double m);

// ---- Written once over the kernel's fused multiply-add (kernel_arithmetic.h) ----

// Segment j of the table holding x = (u + 9) x 2048/18. Rounding can put x at 2048 for u just
// below 9, so j stops at 2047; a NaN also lands on 2047 rather than outside the table.
inline int32_t beautySegmentOf(double x) {
    return x < kBeautyLastSegment ? static_cast<int32_t>(x) : kBeautyLastSegment;
}

template <class F>
double beautyAntiderivativeWith(float u) {
    const double U = u;
    if (u >= 9.0f)
        return F::fma(F::fma(U, U, -81.0), kBeautyHalfSlope,
                      F::fma(U - 9.0, kBeautyLineInterceptHigh, kBeautyIntegralHigh));
    if (u <= -9.0f)
        return F::fma(F::fma(U, U, -81.0), kBeautyHalfSlope,
                      F::fma(U + 9.0, kBeautyLineInterceptLow, kBeautyIntegralLow));
    // Exact integral of the straight line between nodes j and j + 1, from node j to x.
    const double x = (U + 9.0) * kBeautyNodesPerUnit;
    const int32_t j = beautySegmentOf(x);
    const double d = x - j;
    const double a = beautyCurve[j];
    const double b = beautyCurve[j + 1];
    return F::fma(kBeautyStep, F::fma(a, d, d * (d * ((b - a) * 0.5))), beautyCurveIntegral[j]);
}

template <class F>
float beautyShapeWith(BeautyChannelState& state, float s, float w, float k, float R) {
    const float u = s * w;
    const double U = u;
    const double F1 = beautyAntiderivativeWith<F>(u);
    const double step = U - state.previousInput;
    // Close inputs would divide by almost nothing: take f at the midpoint instead.
    const double g = std::fabs(step) > 0.00001 ? (F1 - state.previousIntegral) / step
                                               : beautyCurveAt((state.previousInput + U) * 0.5);
    state.previousInput = U;
    state.previousIntegral = F1;
    const float o = k * static_cast<float>(F::fma(U, -kBeautySlope, g));
    const float y = F::fma(R, state.dcPreviousOutput, o - state.dcPreviousInput);
    state.dcPreviousInput = o;
    state.dcPreviousOutput = y;
    return y;
}

// Beauty over a block: y0[i] then y1[i] through the curve and the DC blocker with sample i's
// drive w[i] and k[i]; the results go to u0[i], u1[i] for the decimator.
template <class F>
void beautyBlock(BeautyChannelState& channel, float R, const float* w, const float* k,
                 const float* y0, const float* y1, float* u0, float* u1, int32_t n) {
    BeautyChannelState state = channel;
    for (int32_t i = 0; i < n; ++i) {
        u0[i] = beautyShapeWith<F>(state, y0[i], w[i], k[i], R);
        u1[i] = beautyShapeWith<F>(state, y1[i], w[i], k[i], R);
    }
    channel = state;
}
