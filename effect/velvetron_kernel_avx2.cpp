// The AVX2 + FMA kernel set's stereo chain (velvetron_kernel_avx2.h). This file alone, with its
// mono sibling, is compiled with -mavx2 -mfma.
#include "effect/silence_passes.h"
#include "effect/velvetron_kernel_avx2.h"

#if defined(__x86_64__)

Velvetron::ChainKernel Velvetron::vectorChainKernel() {
    return &Velvetron::runChainWith<avx2_kernel::Kernel>;
}

SilencePasses Velvetron::vectorSilencePasses() { return silencePassesOf<avx2_kernel::Kernel, 8>(); }

#endif
