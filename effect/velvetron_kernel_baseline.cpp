// The baseline kernel set's stereo chain (velvetron_kernel_baseline.h).
#include "effect/silence_passes.h"
#include "effect/velvetron_kernel_baseline.h"

Velvetron::ChainKernel Velvetron::baselineChainKernel() {
    return &Velvetron::runChainWith<baseline_kernel::Kernel>;
}

SilencePasses Velvetron::baselineSilencePasses() { return silencePassesOf<baseline_kernel::Kernel, 4>(); }
