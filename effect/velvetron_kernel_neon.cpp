// The NEON kernel set (aarch64, and 32-bit ARM built for NEON with VFPv4).
#if defined(__ARM_NEON) && (defined(__aarch64__) || defined(__ARM_FEATURE_FMA))

#include <cmath>

#include "effect/lanes_neon.h"
#include "effect/velvetron_chain.h"
#include "effect/stereo_pair.h"

namespace {

struct NeonFma {
    static float fma(float a, float b, float c) { return std::fma(a, b, c); }
    static double fma(double a, double b, double c) { return std::fma(a, b, c); }
};

#if defined(__aarch64__)
struct NeonKernel {
    using Fma = NeonFma;
    using Lanes = NeonLanes<NeonFma>;
    using DoubleLanes = NeonDoubleLanes;
    using Pair = NeonPair;
};
#else
struct NeonKernel {  // double precision stays scalar on 32-bit ARM
    using Fma = NeonFma;
    using Lanes = NeonLanes<NeonFma>;
    using Pair = ScalarPair<NeonFma>;
};
#endif

}  // namespace

Velvetron::ChainKernel Velvetron::vectorChainKernel() {
    return &Velvetron::runChainWith<NeonKernel>;
}

#endif
