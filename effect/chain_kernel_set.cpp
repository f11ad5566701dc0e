/*
 * Settles at run time which kernel set may run. The build fixes one vector set at compile time,
 * and a processor check then decides between it and the baseline, which needs no check.
 */
#include "effect/chain_kernel_set.h"

namespace {

bool vectorSetRuns() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#elif defined(__aarch64__)
    return true;  // NEON is part of the architecture
#elif defined(__arm__) && defined(__ARM_NEON) && defined(__ARM_FEATURE_FMA)
    return true;  // the build targets NEON with VFPv4
#else
    return false;
#endif
}

constexpr ChainKernelSet kVectorSet =
#if defined(__x86_64__)
    ChainKernelSet::Avx2Fma;
#else
    // Also the value on processors without a vector set, where vectorSetRuns() is false and the
    // baseline is taken.
    ChainKernelSet::Neon;
#endif

}  // namespace

bool chainKernelAvailable(ChainKernelSet set) {
    if (set == ChainKernelSet::Baseline) return true;
    // Another architecture's set fails the comparison, whatever the processor can do.
    return set == kVectorSet && vectorSetRuns();
}

ChainKernelSet fastestChainKernel() {
    return chainKernelAvailable(kVectorSet) ? kVectorSet : ChainKernelSet::Baseline;
}

const char* chainKernelName(ChainKernelSet set) {
    switch (set) {
        case ChainKernelSet::Baseline: return "baseline";
        case ChainKernelSet::Avx2Fma: return "AVX2+FMA";
        case ChainKernelSet::Neon: return "NEON";
    }
    return "?";
}
