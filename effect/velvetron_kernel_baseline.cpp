// The baseline kernel set: what every processor of the build's architecture runs. On ARM one
// sample per lane; on x86-64 the four SSE2 lanes every processor has, with our own exact fused
// multiply-add rather than the C library's, since the baseline may lack FMA.
#include "effect/kernel_arithmetic.h"
#include "effect/velvetron_chain.h"
#include "effect/stereo_pair.h"

#if defined(__x86_64__)
#include "effect/lanes_sse2.h"
#endif

namespace {

#if defined(__x86_64__) && !defined(__FMA__)
// SSE2 is part of every x86-64 processor: four float lanes, fused multiply-adds our own.
struct BaselineKernel {
    using Fma = SoftwareFma;
    using Lanes = Sse2Lanes<SoftwareFma>;
    using DoubleLanes = Sse2DoubleLanes;
    using Pair = Sse2Pair;
};
#else
struct BaselineKernel {
    using Fma = StdFma;  // an instruction on every ARM build
    using Lanes = ScalarLanes<StdFma>;
    using Pair = ScalarPair<StdFma>;
};
#endif

}  // namespace

Velvetron::ChainKernel Velvetron::baselineChainKernel() {
    return &Velvetron::runChainWith<BaselineKernel>;
}
