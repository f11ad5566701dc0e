// The NEON kernel set's stereo chain (velvetron_kernel_neon.h).
#include "effect/silence_passes.h"
#include "effect/velvetron_kernel_neon.h"

#if defined(__ARM_NEON) && (defined(__aarch64__) || defined(__ARM_FEATURE_FMA))

// The AVX2 file defines this member too; the two architecture guards never both hold, so the
// definitions cannot clash.
Velvetron::ChainKernel Velvetron::vectorChainKernel() {
    // Taking the address is what instantiates the stereo chain here.
    return &Velvetron::runChainWith<neon_kernel::Kernel>;
}

SilencePasses Velvetron::vectorSilencePasses() { return silencePassesOf<neon_kernel::Kernel, 4>(); }

#endif
