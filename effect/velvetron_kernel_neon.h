// The NEON kernel set (aarch64, and 32-bit ARM built for NEON with VFPv4): its types, and the
// chain instantiated with them. Its stereo chain is instantiated in velvetron_kernel_neon.cpp,
// its mono one in velvetron_kernel_neon_mono.cpp (a file of its own, so that the stereo chain's
// code is compiled as it would be without it).
#pragma once

#if defined(__ARM_NEON) && (defined(__aarch64__) || defined(__ARM_FEATURE_FMA))

#include <cmath>

#include "effect/dc_blocker_pair_neon.h"
#include "effect/half_band_filter_neon.h"
#include "effect/stereo_pair.h"
#include "effect/velvetron_chain.h"
#include "math/lanes_neon.h"
#include "math/lanes_scalar.h"

namespace neon_kernel {

struct Fma {
    static float fma(float a, float b, float c) { return std::fma(a, b, c); }
    static double fma(double a, double b, double c) { return std::fma(a, b, c); }
};

#if defined(__aarch64__)
struct Kernel {
    using Fma = neon_kernel::Fma;
    using Lanes = neon::Lanes<Fma>;
    using FourLanes = Lanes;
    using DoubleLanes = neon::DoubleLanes;
    using Pair = neon::Pair;
};
#else
struct Kernel {  // double precision stays scalar on 32-bit ARM
    using Fma = neon_kernel::Fma;
    using Lanes = neon::Lanes<Fma>;
    using FourLanes = Lanes;
    using DoubleLanes = ScalarDoubleLanes<Fma>;
    using Pair = ScalarPair<Fma>;
};
#endif

}  // namespace neon_kernel

extern template void Velvetron::runChainOver<neon_kernel::Kernel, OneChannelPair<neon_kernel::Kernel>>(
    const float*, const float*, float*, float*, int32_t, const BlockControls&, float&);

#endif
