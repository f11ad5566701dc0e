// The AVX2 + FMA kernel set (x86-64): its types, and the chain instantiated with them. Only the
// two files compiled with -mavx2 -mfma include it: velvetron_kernel_avx2.cpp (the stereo chain)
// and velvetron_kernel_avx2_mono.cpp (the mono one, in a file of its own so that the stereo
// chain's code is compiled as it would be without it). Everything they instantiate is named
// after types of this namespace, so no function compiled there can stand in for a baseline one
// elsewhere in the library.
#pragma once

#if defined(__x86_64__)

#include <cmath>

#include "effect/velvetron_chain.h"
#include "math/lanes_avx2.h"
#include "math/lanes_sse2.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "the AVX2 kernel set must be compiled with -mavx2 -mfma"
#endif

namespace avx2_kernel {

// std::fma is one instruction here.
struct Fma {
    static float fma(float a, float b, float c) { return std::fma(a, b, c); }
    static double fma(double a, double b, double c) { return std::fma(a, b, c); }
};

struct Kernel {
    using Fma = avx2_kernel::Fma;
    using Lanes = avx2::Lanes<Fma>;
    using FourLanes = sse2::Lanes<Fma>;  // SSE's four lanes, in AVX's encoding here
    using DoubleLanes = avx2::DoubleLanes;
    using Pair = avx2::Pair;
};

}  // namespace avx2_kernel

extern template void Velvetron::runChainOver<avx2_kernel::Kernel, OneChannelPair<avx2_kernel::Kernel>>(
    const float*, const float*, float*, float*, int32_t, const BlockControls&, float&);

#endif
