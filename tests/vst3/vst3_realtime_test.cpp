// The VST 3 process call is real-time safe: with the heap functions of this executable replaced
// by counting ones (common/heap_counter.h), nothing is allocated while blocks run through timed
// changes, bypass on and off, a preset change, meter reports, sleep on silence and waking up, in
// stereo and mono; and every block leaves the caller's floating-point mode as it found it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "common/heap_counter.h"
#include "framework/fp_mode.h"
#include "host/vst3/plugin_identity.h"
#include "stimuli.h"
#include "vst3_test_host.h"

namespace {

namespace id = host::vst3binding;

TEST(Vst3Realtime, ProcessAllocatesNothing) {
    if (!heap_counter::available()) GTEST_SKIP() << "the heap functions are AddressSanitizer's";
    for (const vst3::SpeakerArrangement layout : {vst3::kSpeakerArrStereo, vst3::kSpeakerArrMono}) {
        vst3test::Instance plug(id::kClassId);
        ASSERT_NE(plug.processor, nullptr);
        ASSERT_TRUE(plug.setLayout(layout));
        plug.start(48000.0, 4096);
        const int32_t channels = layout == vst3::kSpeakerArrStereo ? 2 : 1;
        std::vector<float> buffers[2] = {std::vector<float>(4096), std::vector<float>(4096)};
        stimuli::Noise noise(99u);
        for (auto& buffer : buffers)
            for (float& x : buffer) x = noise.next(0.5f);
        float* io[2] = {buffers[0].data(), buffers[1].data()};
        const int32_t sizes[] = {1, 64, 4096, 333, 0};
        std::optional<heap_counter::Armed> armed(std::in_place);
        for (int block = 0; block < 400; ++block) {
            if (block == 20) plug.inputChanges.add(1, 10, 0.9);
            if (block == 40) plug.inputChanges.add(7, 0, 0.0);
            if (block == 60) plug.inputChanges.add(id::kProgramId, 30, 0.4);
            if (block == 80) plug.inputChanges.add(id::kBypassId, 5, 1.0);
            if (block == 120) plug.inputChanges.add(id::kBypassId, 0, 0.0);
            if (block == 200)  // silence long enough to fall asleep, then sound again
                for (auto& buffer : buffers) std::fill(buffer.begin(), buffer.end(), 0.0f);
            if (block == 380)
                for (auto& buffer : buffers) std::fill(buffer.begin(), buffer.end(), 0.25f);
            plug.process(io, io, channels, sizes[block % 5]);
        }
        armed.reset();
        EXPECT_EQ(heap_counter::calls(), 0) << (channels == 2 ? "stereo" : "mono");
    }
}

TEST(Vst3Realtime, ProcessRestoresTheCallersFloatingPointMode) {
    vst3test::Instance plug(id::kClassId);
    ASSERT_NE(plug.processor, nullptr);
    plug.start(48000.0, 256);
    std::vector<float> buffers[2] = {std::vector<float>(256, 0.1f), std::vector<float>(256, 0.1f)};
    float* io[2] = {buffers[0].data(), buffers[1].data()};
    const zar::FloatingPointMode original = zar::floatingPointMode();
    for (const zar::FloatingPointMode mode :
         {original & ~zar::kFlushToZero, original | zar::kFlushToZero}) {
        zar::setFloatingPointMode(mode);
        plug.process(io, io, 2, 256);
        const zar::FloatingPointMode after = zar::floatingPointMode();
        zar::setFloatingPointMode(original);
        EXPECT_EQ(after, mode);
    }
}

}  // namespace
