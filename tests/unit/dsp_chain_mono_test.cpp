// The mono arrangement runs the chain's left channel alone. Its output and readouts must be the
// stereo chain's left channel and readouts with the mono signal on both inputs, bit for bit, on
// every kernel set, whatever the blocks, the controls and the signal do. And the arrangement is
// the binding's word, not a guess from the buffers: a stereo instance handed one buffer for both
// channels keeps each channel's state its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/chain_kernel_set.h"
#include "effect/parameter_index.h"
#include "effect/velvetron.h"
#include "unit/kernel_sets.h"

namespace {

using zar::ChannelArrangement;

constexpr double kRate = 44100.0;
// Cycled block lengths: single frames, odd lengths around the chain's 128-frame sub-blocks, and
// long host blocks.
constexpr int32_t kBlocks[] = {1, 31, 64, 512, 17, 4096, 3, 1000, 129, 127, 128, 2};

// Before block `block`: a control set to `plain`, or (index -1) a preset selected.
struct Change {
    int block;
    int32_t index;
    float plain;
};

// Every switch and glide moves, the de-esser runs active and resting, presets reset the chain.
const std::vector<Change> kChanges = {
    {3, kDrive, 21.0f},  {6, kEngine, 0.0f},   {9, kFlair, 1.0f},   {12, kDeess, 6.0f},
    {15, kOutput, -7.5f}, {18, kEngine, 1.0f}, {21, -1, 1.0f},      {24, kPower, 0.0f},
    {27, kPower, 1.0f},  {30, kFlair, 0.0f},   {33, -1, 5.0f},      {36, kDeess, 0.0f},
    {39, kDrive, 3.0f},  {45, kEngine, 0.0f},  {60, kEngine, 1.0f}, {70, -1, 3.0f},
};

// Noise from a fixed generator with loud stretches (to +-4), one not-a-number sample, and a
// silence long enough for the chain to fall asleep and wake again.
std::vector<float> signal(size_t frames, uint32_t seed) {
    std::vector<float> x(frames);
    uint32_t state = seed;
    for (size_t i = 0; i < frames; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const float amplitude = (i / 9000) % 3 == 1 ? 4.0f : 0.5f;
        x[i] = amplitude * (static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    std::fill(x.begin() + 40000, x.begin() + 62000, 0.0f);
    x[20011] = std::numeric_limits<float>::quiet_NaN();
    return x;
}

struct Played {
    std::vector<float> left, right;
    std::vector<float> readouts;  // glow and VU cells after every block
    struct Report {
        int32_t index;
        float value;
        bool operator==(const Report&) const = default;
    };
    std::vector<Report> reports;
};

void record(void* context, int32_t index, float normalised) {
    static_cast<Played*>(context)->reports.push_back({index, normalised});
}

std::unique_ptr<Velvetron> effectOn(ChainKernelSet set, Played& played) {
    auto fx = std::make_unique<Velvetron>();
    EXPECT_TRUE(fx->useKernelSet(set));
    fx->sampleRate = kRate;
    fx->maxBlockSize = 512;
    fx->setParameterReport(&record, &played);
    played.reports.reserve(1 << 16);
    return fx;
}

void applyChanges(Velvetron& fx, int block) {
    for (const Change& c : kChanges) {
        if (c.block != block) continue;
        if (c.index < 0) {
            fx.setProgram(static_cast<int32_t>(c.plain));
        } else {
            fx.setParameterPlain(c.index, c.plain);
        }
    }
}

// How one block reaches the effect.
enum class Buffers {
    Separate,  // each channel its own input and output
    Mono,      // as a mono binding: the one buffer on both inputs, in place into the left, no right
    SharedInput,  // the left input buffer on both inputs, each channel its own output
};

// Plays left/right through a fresh effect on `set`, blocks cycling kBlocks. The arrangement and
// buffers of each block come from `layout(block)`; at a block where the arrangement changes the
// binding tells the effect first, as it does between blocks.
template <class Layout>
Played play(ChainKernelSet set, const std::vector<float>& inL, const std::vector<float>& inR, Layout layout) {
    Played played;
    auto fx = effectOn(set, played);
    played.left.assign(inL.size(), 0.0f);
    played.right.assign(inR.size(), 0.0f);
    std::vector<float> left(inL.size()), right(inR.size());
    size_t start = 0;
    for (int block = 0; start < inL.size(); ++block) {
        const size_t n = std::min<size_t>(kBlocks[block % std::size(kBlocks)], inL.size() - start);
        applyChanges(*fx, block);
        const auto [arrangement, buffers] = layout(block);
        fx->setChannelArrangement(arrangement);
        std::copy_n(&inL[start], n, &left[start]);
        std::copy_n(&inR[start], n, &right[start]);
        float* inputs[2] = {&left[start], &right[start]};
        float* outputs[2] = {&played.left[start], &played.right[start]};
        if (buffers == Buffers::SharedInput) inputs[1] = &left[start];
        if (buffers == Buffers::Mono) {
            inputs[1] = &left[start];
            outputs[0] = &left[start];
            outputs[1] = nullptr;
        }
        fx->processBlock(inputs, outputs, static_cast<int32_t>(n));
        if (buffers == Buffers::Mono) std::copy_n(&left[start], n, &played.left[start]);
        played.readouts.push_back(fx->getParameter(kGlow));
        played.readouts.push_back(fx->getParameter(kVu));
        start += n;
    }
    return played;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b, size_t from = 0) {
    return a.size() == b.size() &&
           std::memcmp(a.data() + from, b.data() + from, (a.size() - from) * sizeof(float)) == 0;
}

constexpr size_t kFrames = 90000;

class MonoArrangement : public testing::TestWithParam<ChainKernelSet> {};

TEST_P(MonoArrangement, IsTheStereoLeftChannelWithReadoutsBitForBit) {
    const std::vector<float> x = signal(kFrames, 0x9E3779B9u);
    const Played stereo = play(GetParam(), x, x, [](int) {
        return std::pair{ChannelArrangement::Stereo, Buffers::Separate};
    });
    const Played mono = play(GetParam(), x, x, [](int) {
        return std::pair{ChannelArrangement::Mono, Buffers::Mono};
    });
    // In the mono arrangement the right buffers are neither read nor written.
    const Played monoSeparate = play(GetParam(), x, std::vector<float>(kFrames, 1.0f), [](int) {
        return std::pair{ChannelArrangement::Mono, Buffers::Separate};
    });
    EXPECT_TRUE(sameBits(mono.left, stereo.left));
    EXPECT_TRUE(sameBits(mono.readouts, stereo.readouts));
    EXPECT_TRUE(mono.reports == stereo.reports);
    EXPECT_TRUE(sameBits(monoSeparate.left, stereo.left));
    EXPECT_TRUE(std::all_of(monoSeparate.right.begin(), monoSeparate.right.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(sameBits(monoSeparate.readouts, stereo.readouts));
}

// After mono blocks the right channel's state is brought up to the left's: switched to stereo, the
// instance goes on exactly as one that ran stereo with the mono signal on both sides all along.
TEST_P(MonoArrangement, SwitchedToStereoGoesOnAsStereoAllAlong) {
    const std::vector<float> x = signal(kFrames, 0x2545F491u);
    std::vector<float> y = signal(kFrames, 0x6C078965u);
    constexpr int kSwitchAt = 50;  // a block in the noise after the silence, all controls moved
    const size_t switchFrame = [] {
        size_t frames = 0;
        for (int b = 0; b < kSwitchAt; ++b) frames += kBlocks[b % std::size(kBlocks)];
        return frames;
    }();
    std::copy_n(x.begin(), switchFrame, y.begin());
    const Played stereo = play(GetParam(), x, y, [](int) {
        return std::pair{ChannelArrangement::Stereo, Buffers::Separate};
    });
    const Played switched = play(GetParam(), x, y, [](int block) {
        return block < kSwitchAt ? std::pair{ChannelArrangement::Mono, Buffers::Mono}
                                 : std::pair{ChannelArrangement::Stereo, Buffers::Separate};
    });
    EXPECT_TRUE(sameBits(switched.left, stereo.left));
    EXPECT_TRUE(sameBits(switched.right, stereo.right, switchFrame));
    EXPECT_TRUE(sameBits(switched.readouts, stereo.readouts));
}

// A stereo host may hand one buffer to both inputs (and the left output, or each channel its own
// output) for a while: the instance still runs and writes both channels, each with its own
// state, and once the channels differ again both sound as with separate buffers.
TEST_P(MonoArrangement, AStereoInstanceGivenOneBufferKeepsBothChannels) {
    const std::vector<float> x = signal(kFrames, 0x1B873593u);
    std::vector<float> y = signal(kFrames, 0x85EBCA6Bu);
    constexpr int kSharedInputFrom = 25, kAliasedUntil = 50;
    const auto framesBefore = [](int block) {
        size_t frames = 0;
        for (int b = 0; b < block; ++b) frames += kBlocks[b % std::size(kBlocks)];
        return frames;
    };
    const size_t apart = framesBefore(kAliasedUntil);
    std::copy_n(x.begin(), apart, y.begin());
    const Played separate = play(GetParam(), x, y, [](int) {
        return std::pair{ChannelArrangement::Stereo, Buffers::Separate};
    });
    const Played aliased = play(GetParam(), x, y, [](int block) {
        return std::pair{ChannelArrangement::Stereo, block < kSharedInputFrom ? Buffers::Mono
                                                     : block < kAliasedUntil  ? Buffers::SharedInput
                                                                              : Buffers::Separate};
    });
    EXPECT_TRUE(sameBits(aliased.left, separate.left));
    EXPECT_TRUE(sameBits(aliased.right, separate.right, framesBefore(kSharedInputFrom)));
    EXPECT_TRUE(sameBits(aliased.readouts, separate.readouts));
}

INSTANTIATE_TEST_SUITE_P(EveryAvailableSet, MonoArrangement, testing::ValuesIn(availableKernelSets()),
                         kernelSetTestName);

}  // namespace
