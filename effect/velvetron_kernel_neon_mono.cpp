// The NEON kernel set's mono chain (velvetron_kernel_neon.h).
#include "effect/velvetron_kernel_neon.h"

#if defined(__ARM_NEON) && (defined(__aarch64__) || defined(__ARM_FEATURE_FMA))

template void Velvetron::runChainOver<neon_kernel::Kernel, OneChannelPair<neon_kernel::Kernel>>(
    const float*, const float*, float*, float*, int32_t, const BlockControls&, float&);

#endif
