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

#include <cstdint>

struct BeautyChannelState {
    double previousInput = 0.0;     // U'
    double previousIntegral = 0.0;  // F'
    float dcPreviousInput = 0.0f;   // o'
    float dcPreviousOutput = 0.0f;  // y'
    void clear();
};

// w = (8.70596 x driveGain) x 0.3548134: about +18.80 dB and -9 dB.
inline float beautyDrive(float driveGain) { return (8.70596f * driveGain) * 0.3548134f; }
// k = 1/(w x -kBeautySlope), in float.
float beautyInverse(float w);
// One doubled-rate sample s through the curve and the DC blocker with coefficient R.
float beautyShape(BeautyChannelState& state, float s, float w, float k, float R);

// The antiderivative F at u: table segment integral on (-9, 9), the lines' closed forms beyond.
double beautyAntiderivative(float u);
// f at m: linear between the table's nodes on (-9, 9), the straight lines beyond.
double beautyCurveAt(double m);
