// log10f and exp10f of four floats in AVX2's four double lanes, for the tests. Their file alone is
// compiled with -mavx2 -mfma; call them only where chainKernelAvailable(ChainKernelSet::Avx2Fma).
#pragma once

#include <array>

#if defined(__x86_64__)
std::array<float, 4> log10fInAvx2Lanes(const std::array<float, 4>& x);
std::array<float, 4> exp10fInAvx2Lanes(const std::array<float, 4>& x);
#endif
