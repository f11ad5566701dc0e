// The baseline kernel set's mono chain (velvetron_kernel_baseline.h).
#include "effect/velvetron_kernel_baseline.h"

template void Velvetron::runChainOver<baseline_kernel::Kernel, OneChannelPair<baseline_kernel::Kernel>>(
    const float*, const float*, float*, float*, int32_t, const BlockControls&, float&);
