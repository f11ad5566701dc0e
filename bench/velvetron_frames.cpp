// Plays one case of chain_cases.h through the audio entry for a given number of blocks after the
// settling blocks, and nothing else, so that an instruction counter (a qemu plug-in, callgrind)
// run at two lengths gives the cost per block: whatever the program does besides the blocks
// cancels out. Needs no benchmark library, so the ARM builds have it too.
//
//   velvetron_frames CASE BLOCKS [vector|baseline] [--mono] [--block FRAMES]
//
// vector forces the build's vector kernel set (AVX2+FMA, NEON), baseline the baseline set; without
// either the case chooses as in the benchmark. --mono drives the chain as the mono LV2 plug-in
// does: the mono arrangement, the one input on both sides, in place into the left output, no
// right output. --block plays blocks of FRAMES (1 to 256) instead of 256, after settling on as
// many frames as the 256-frame blocks would.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "bench/chain_cases.h"

namespace {

// The build's vector set, if this processor runs it.
bool useVectorKernels(Velvetron& fx) {
    for (ChainKernelSet set : {ChainKernelSet::Avx2Fma, ChainKernelSet::Neon})
        if (chainKernelAvailable(set)) return fx.useKernelSet(set);
    return false;
}

int usage() {
    std::fprintf(stderr, "usage: velvetron_frames CASE BLOCKS [vector|baseline] [--mono] [--block FRAMES]\n"
                         "cases:");
    for (const bench::ChainCase& c : bench::kChainCases) std::fprintf(stderr, " %s", c.name);
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const bench::ChainCase* chainCase = bench::findChainCase(argv[1]);
    char* end = nullptr;
    const long blocks = std::strtol(argv[2], &end, 10);
    if (chainCase == nullptr || *end != '\0' || blocks < 0) return usage();
    bool mono = false;
    const char* kernels = nullptr;
    long frames = bench::kBlockFrames;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mono") == 0) {
            mono = true;
        } else if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc) {
            frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || frames < 1 || frames > bench::kBlockFrames) return usage();
        } else if (std::strcmp(argv[i], "vector") == 0 || std::strcmp(argv[i], "baseline") == 0) {
            kernels = argv[i];
        } else {
            return usage();
        }
    }

    auto fx = std::make_unique<Velvetron>();
    if (mono) fx->setChannelArrangement(zar::ChannelArrangement::Mono);
    if (!bench::configureChain(*fx, chainCase->setup)) {
        std::fprintf(stderr, "velvetron_frames: preset %s not found\n", chainCase->setup.preset);
        return 1;
    }
    if (kernels != nullptr && std::strcmp(kernels, "baseline") == 0) {
        fx->useKernelSet(ChainKernelSet::Baseline);
    } else if (kernels != nullptr && !useVectorKernels(*fx)) {
        std::fprintf(stderr, "velvetron_frames: no vector kernel set on this build or processor\n");
        return 1;
    }

    bench::LoopedSignal signal(chainCase->setup.silent);
    std::array<float, bench::kBlockFrames> left{}, right{};
    float* inputs[2] = {left.data(), mono ? left.data() : right.data()};
    float* outputs[2] = {left.data(), mono ? nullptr : right.data()};
    const int32_t blockFrames = static_cast<int32_t>(frames);
    // Settling takes as long as in 256-frame blocks, whatever the block length.
    const long settleBlocks = (bench::kSettleBlocks * bench::kBlockFrames + blockFrames - 1) / blockFrames;
    for (long i = 0; i < settleBlocks + blocks; ++i) {
        signal.next(left.data(), mono ? nullptr : right.data(), blockFrames);
        fx->processBlock(inputs, outputs, blockFrames);
    }
    // The kernel set that ran, for the script to show.
    std::printf("%s %s\n", chainKernelName(fx->kernelSet()), mono ? "mono" : "stereo");
    return 0;
}
