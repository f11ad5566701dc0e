// The baseline kernel set's stereo chain (velvetron_kernel_baseline.h).
#include "effect/velvetron_kernel_baseline.h"

Velvetron::ChainKernel Velvetron::baselineChainKernel() {
    return &Velvetron::runChainWith<baseline_kernel::Kernel>;
}
