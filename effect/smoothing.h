// Per-sample smoothing shared by the chain and the stages.
//   onePoleCoefficient: a = 1 - exp(-1 / (T fs)) for a time constant of T seconds.
//   smoothStep: one-pole m += a * (target - m), as one fused multiply-add.
//   rampToward: linear crossfade ramp that stops exactly at its target.
#pragma once

#include <algorithm>
#include <cmath>

#include "math/portable_math.h"

inline float onePoleCoefficient(float seconds, float sampleRateF) {
    return 1.0f - math::expf(-1.0f / (seconds * sampleRateF));
}

inline float smoothStep(float m, float target, float a) { return std::fma(a, target - m, m); }

inline float rampToward(float value, float target, float step) {
    if (value < target) return std::min(target, value + step);
    if (value > target) return std::max(target, value - step);
    return value;
}
