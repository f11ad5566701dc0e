// The math functions the plug-in uses, behind one name, so every build computes the same bits.
#pragma once

#include <cmath>

namespace zar::math {

inline float powf(float x, float y) { return std::pow(x, y); }
inline float expf(float x) { return std::exp(x); }
inline float logf(float x) { return std::log(x); }
inline float log10f(float x) { return std::log10(x); }
inline float tanhf(float x) { return std::tanh(x); }
inline float sinf(float x) { return std::sin(x); }
inline float cosf(float x) { return std::cos(x); }
inline double sin(double x) { return std::sin(x); }
inline double cos(double x) { return std::cos(x); }
inline double tan(double x) { return std::tan(x); }

}  // namespace zar::math
