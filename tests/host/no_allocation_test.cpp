// The audio path allocates nothing: with the heap functions of this test executable replaced by
// counting ones (common/heap_counter.h), processReplacing runs through preparation, reset, parameter changes, presets, meter reports,
// sleep and wake-up while the counter is armed.
#include <gtest/gtest.h>

#include "common/heap_counter.h"
#include "effect/parameter_index.h"
#include "stimuli.h"
#include "test_host.h"

namespace {

using heap_counter::Armed;

TEST(NoAllocation, ProcessReplacingNeverTouchesTheHeap) {
    if (!heap_counter::available()) GTEST_SKIP() << "the heap functions are AddressSanitizer's";
    testhost::TestHost host;
    ASSERT_NE(host.open(), nullptr);
    host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host.dispatch(vst::effSetBlockSize, 0, 256);

    // Sanity: the counter sees an allocation made inside the plug-in's own runtime.
    void* chunk = nullptr;
    {
        Armed armed;
        host.dispatch(vst::effGetChunk, 0, 0, &chunk);
    }
    ASSERT_GT(heap_counter::calls(), 0);

    stimuli::Noise noise(3);
    std::vector<float> left(256), right(256);
    auto fill = [&](float amplitude) {
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = noise.next(amplitude);
            right[i] = noise.next(amplitude);
        }
    };
    int total = 0;
    for (int block = 0; block < 400; ++block) {
        fill(block < 200 || block % 97 == 0 ? 0.5f : 0.0f);  // noise, then silence and sleep
        if (block == 120) host.dispatch(vst::effSetProgram, 0, 3);  // reset at the next block
        Armed armed;
        if (block % 10 == 5) host.setParameter(block % 8, 0.37f);
        host.process(left, right);
        total += heap_counter::calls();
    }
    EXPECT_EQ(total, 0);
    EXPECT_FALSE(host.callsWith(vst::audioMasterAutomate).empty());
}

}  // namespace
