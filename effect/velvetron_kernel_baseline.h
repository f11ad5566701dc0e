// The baseline kernel set: what every processor of the build's architecture runs. On ARM one
// sample per lane; on x86-64 the four SSE2 lanes every processor has, with our own exact fused
// multiply-add rather than the C library's, since the baseline may lack FMA. Its stereo chain is
// instantiated in velvetron_kernel_baseline.cpp, its mono one in velvetron_kernel_baseline_mono.cpp
// (a file of its own, so that the stereo chain's code is compiled as it would be without it).
#pragma once

#include "effect/stereo_pair.h"
#include "math/lanes_scalar.h"

#if defined(__x86_64__)
#include "effect/beauty_step_sse2.h"
#include "effect/half_band_interpolator_sse2.h"
#include "math/lanes_sse2.h"
#endif

#include "effect/velvetron_chain.h"

namespace baseline_kernel {

#if defined(__x86_64__) && !defined(__FMA__)
// SSE2 is part of every x86-64 processor: four float lanes, fused multiply-adds our own.
struct Fma : SoftwareFma {};
struct Kernel {
    using Fma = baseline_kernel::Fma;
    using Lanes = sse2::Lanes<Fma>;
    using FourLanes = Lanes;
    using DoubleLanes = sse2::DoubleLanes;
    using Pair = sse2::Pair;
};
#else
struct Fma : StdFma {};  // an instruction on every ARM build
struct Kernel {
    using Fma = baseline_kernel::Fma;
    using Lanes = ScalarLanes<Fma>;
    using FourLanes = Lanes;
    using DoubleLanes = ScalarDoubleLanes<Fma>;
    using Pair = ScalarPair<Fma>;
};
#endif

}  // namespace baseline_kernel

extern template void Velvetron::runChainOver<baseline_kernel::Kernel, OneChannelPair<baseline_kernel::Kernel>>(
    const float*, const float*, float*, float*, int32_t, const BlockControls&, float&);
