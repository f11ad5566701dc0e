// The chain kernel sets this processor runs, for tests that run once per set, and their names as
// GoogleTest accepts them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/chain_kernel_set.h"

inline std::vector<ChainKernelSet> availableKernelSets() {
    std::vector<ChainKernelSet> sets;
    for (const ChainKernelSet set : {ChainKernelSet::Baseline, ChainKernelSet::Avx2Fma, ChainKernelSet::Neon})
        if (chainKernelAvailable(set)) sets.push_back(set);
    return sets;
}

inline std::string kernelSetTestName(const testing::TestParamInfo<ChainKernelSet>& info) {
    switch (info.param) {
        case ChainKernelSet::Baseline: return "Baseline";
        case ChainKernelSet::Avx2Fma: return "Avx2Fma";
        case ChainKernelSet::Neon: return "Neon";
    }
    return "Unknown";
}
