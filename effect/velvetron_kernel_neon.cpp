// The NEON kernel set (aarch64, and 32-bit ARM built for NEON with VFPv4).
#if defined(__ARM_NEON) && (defined(__aarch64__) || defined(__ARM_FEATURE_FMA))

#include <cmath>

#include "effect/half_band_filter_neon.h"
#include "effect/kernel_arithmetic.h"
#include "effect/lanes_neon.h"
#include "effect/stereo_pair.h"
#include "effect/velvetron_chain.h"

namespace neon_kernel {

struct Fma {
    static float fma(float a, float b, float c) { return std::fma(a, b, c); }
    static double fma(double a, double b, double c) { return std::fma(a, b, c); }
};

#if defined(__aarch64__)
struct Kernel {
    using Fma = neon_kernel::Fma;
    using Lanes = neon::Lanes<Fma>;
    using DoubleLanes = neon::DoubleLanes;
    using Pair = neon::Pair;
};
#else
struct Kernel {  // double precision stays scalar on 32-bit ARM
    using Fma = neon_kernel::Fma;
    using Lanes = neon::Lanes<Fma>;
    using DoubleLanes = ScalarDoubleLanes<Fma>;
    using Pair = ScalarPair<Fma>;
};
#endif

}  // namespace neon_kernel

Velvetron::ChainKernel Velvetron::vectorChainKernel() {
    return &Velvetron::runChainWith<neon_kernel::Kernel>;
}

#endif
