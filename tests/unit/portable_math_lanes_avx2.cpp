// The lane functions instantiated for AVX2 (portable_math_lanes_avx2.h); nothing else in this file,
// so that no code compiled for AVX2 here stands in for another file's.
#include "portable_math_lanes_avx2.h"

#if defined(__x86_64__)
#include "math/lanes_avx2.h"
#include "math/portable_math_lanes.h"

std::array<float, 4> log10fInAvx2Lanes(const std::array<float, 4>& x) { return math::log10f<avx2::DoubleLanes>(x); }
std::array<float, 4> exp10fInAvx2Lanes(const std::array<float, 4>& x) { return math::exp10f<avx2::DoubleLanes>(x); }
#endif
