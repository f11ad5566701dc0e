// The AVX2 + FMA kernel set's mono chain (velvetron_kernel_avx2.h), compiled with -mavx2 -mfma.
#include "effect/velvetron_kernel_avx2.h"

#if defined(__x86_64__)

template void Velvetron::runChainOver<avx2_kernel::Kernel, OneChannelPair<avx2_kernel::Kernel>>(
    const float*, const float*, float*, float*, int32_t, const BlockControls&, float&);

#endif
