// The chain with division by zero, invalid operations and overflow unmasked, on every kernel set
// this processor runs (the hostile-host suite reaches only the fastest through the libraries):
// vector code must not compute a lane it then throws away from operands that trap.
#include <gtest/gtest.h>

#include <cfenv>
#include <vector>

#include "chain_rig.h"
#include "effect/chain_kernel_set.h"

namespace {

constexpr int kTraps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

TEST(FloatingPointTraps, NoKernelSetTrapsOnAHostsBlocks) {
    std::feclearexcept(FE_ALL_EXCEPT);
    if (feenableexcept(kTraps) == -1) GTEST_SKIP() << "this processor does not trap floating-point exceptions";
    for (const ChainKernelSet set : {ChainKernelSet::Baseline, ChainKernelSet::Avx2Fma, ChainKernelSet::Neon}) {
        if (!chainKernelAvailable(set)) continue;
        SCOPED_TRACE(chainKernelName(set));
        for (const double rate : {44100.0, 4100.0, 192000.0}) {
            Velvetron fx;
            ASSERT_TRUE(fx.useKernelSet(set));
            fx.sampleRate = rate;
            fx.resume();
            const Stereo noise = Stereo::noise(4096, 0.8f);
            std::vector<float> outL(4096), outR(4096);
            for (int32_t b = 0; b < 40; ++b) {
                // Engine crossfades, Flair, de-esser, Power and levels all move.
                for (int32_t i = 0; i < fx.numParameters(); ++i)
                    if (!fx.isReadout(i) && (b + i) % 4 == 0)
                        fx.setParameter(i, static_cast<float>((b * 7 + i * 3) % 11) / 10.0f);
                const int32_t n = b % 9 == 8 ? 4096 : 1 + (b * 97) % 700;
                const bool silent = b >= 20 && b < 30;
                std::vector<float> inL(noise.left.begin(), noise.left.begin() + n);
                std::vector<float> inR(noise.right.begin(), noise.right.begin() + n);
                if (silent) {
                    std::fill(inL.begin(), inL.end(), 0.0f);
                    std::fill(inR.begin(), inR.end(), 0.0f);
                }
                float* inputs[2] = {inL.data(), inR.data()};
                float* outputs[2] = {outL.data(), outR.data()};
                fx.processBlock(inputs, outputs, n);
            }
        }
    }
    fedisableexcept(kTraps);
}

}  // namespace
