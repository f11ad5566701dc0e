// Running out of memory at any point while opening the plug-in or answering the host: the host
// gets null or 0, never an exception, and the instance stays usable.
#include <gtest/gtest.h>

#include <new>

#include "allocation_counter.h"
#include "host/vst/host_record.h"

extern "C" vst::AEffect* VSTPluginMain(vst::HostCallback callback);

namespace {

intptr_t versionHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

TEST(OutOfMemory, EntryPointAnswersNullAtEveryFailurePoint) {
    int64_t allowed = 0;
    for (; allowed < 100000; ++allowed) {
        vst::AEffect* record = nullptr;
        {
            const testing_alloc::AllocationFailure failure(allowed);
            EXPECT_NO_THROW(record = VSTPluginMain(versionHost)) << allowed;
        }
        if (record != nullptr) {
            record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f);
            break;
        }
    }
    EXPECT_GT(allowed, 0) << "opening needs memory, so the first failures must give null";
    EXPECT_LT(allowed, 100000);
}

TEST(OutOfMemory, DispatcherAnswersZeroAndTheInstanceLivesOn) {
    vst::AEffect* record = VSTPluginMain(versionHost);
    ASSERT_NE(record, nullptr);
    char text[64] = {};
    void* chunk = nullptr;
    {
        const testing_alloc::AllocationFailure failure(0);
        EXPECT_EQ(record->dispatcher(record, vst::effGetChunk, 0, 0, &chunk, 0.0f), 0);
        EXPECT_NO_THROW(record->dispatcher(record, vst::effGetParamDisplay, 1, 0, text, 0.0f));
    }
    EXPECT_EQ(record->dispatcher(record, vst::effGetChunk, 0, 0, &chunk, 0.0f), 134);
    EXPECT_EQ(record->dispatcher(record, vst::effGetParamDisplay, 1, 0, text, 0.0f), 0);
    EXPECT_STREQ(text, "+9.0 dB");
    record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f);
}

}  // namespace
