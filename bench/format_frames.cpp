// Plays one case's signal through one format's built library, as a host of that format does
// (through the adapters the hostile-host suite drives every binding with), for a number of
// blocks after the settling blocks, so that an instruction counter run at two lengths gives the
// format's cost per frame, the host's side of each call included. With `silent` the chain falls
// asleep while settling: what is left is what each binding and the sleeping effect cost.
//
//   format_frames FORMAT BLOCKS [--block FRAMES] [--noise]
//
// FORMAT is a binding's name as the suite lists it ("VST 2.4", "CLAP stereo", "VST 3 mono", ...).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/chain_cases.h"
#include "tests/hostile/binding.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: format_frames FORMAT BLOCKS [--block FRAMES] [--noise]\nformats:");
    for (const auto& binding : hostile::allBindings()) std::fprintf(stderr, " \"%s\"", binding->name());
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    char* end = nullptr;
    const long blocks = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || blocks < 0) return usage();
    long frames = bench::kBlockFrames;
    bool noise = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc) {
            frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || frames < 1 || frames > bench::kBlockFrames) return usage();
        } else if (std::strcmp(argv[i], "--noise") == 0) {
            noise = true;
        } else {
            return usage();
        }
    }
    std::shared_ptr<hostile::Binding> binding;
    for (const auto& b : hostile::allBindings())
        if (std::strcmp(b->name(), argv[1]) == 0) binding = b;
    if (binding == nullptr) return usage();
    std::unique_ptr<hostile::Instance> instance = binding->open(bench::kSampleRate, bench::kBlockFrames);
    if (instance == nullptr) {
        std::fprintf(stderr, "format_frames: %s refused to open\n", argv[1]);
        return 1;
    }
    instance->start();

    bench::LoopedSignal signal(!noise);
    std::array<float, bench::kBlockFrames> left{}, right{};
    float* const channels[2] = {left.data(), right.data()};
    const int32_t blockFrames = static_cast<int32_t>(frames);
    // Settling takes as long as in 256-frame blocks, whatever the block length.
    const long settleBlocks = (bench::kSettleBlocks * bench::kBlockFrames + blockFrames - 1) / blockFrames;
    for (long i = 0; i < settleBlocks + blocks; ++i) {
        signal.next(left.data(), right.data(), blockFrames);
        instance->process(channels, channels, static_cast<uint32_t>(blockFrames));
    }
    instance->stop();
    return 0;
}
