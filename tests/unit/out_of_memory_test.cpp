// Running out of memory at any point while opening the plug-in or answering the host: the host
// gets null or 0, never an exception, nothing leaks, and the instance stays usable. The plug-in's
// code allocates only through the non-throwing operator new, which fails here whenever the
// counting allocator is told to.
#include <gtest/gtest.h>

#include "common/heap_counter.h"
#include "host/vst/host_record.h"

extern "C" vst::AEffect* VSTPluginMain(vst::HostCallback callback);

namespace {

intptr_t versionHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

// Opening allocates the instance and its record and nothing else; a failure of either gives null
// and gives back whatever was taken.
TEST(OutOfMemory, EntryPointAnswersNullAtEveryFailurePoint) {
    int64_t allowed = 0;
    for (; allowed < 100; ++allowed) {
        vst::AEffect* record = nullptr;
        const int64_t liveBefore = heap_counter::liveAllocationsOnThisThread();
        {
            const heap_counter::AllocationFailure failure(allowed);
            EXPECT_NO_THROW(record = VSTPluginMain(versionHost)) << allowed;
        }
        if (record != nullptr) {
            record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f);
            EXPECT_EQ(heap_counter::liveAllocationsOnThisThread(), liveBefore);
            break;
        }
        EXPECT_EQ(heap_counter::liveAllocationsOnThisThread(), liveBefore) << allowed;
    }
    EXPECT_EQ(allowed, 2) << "the instance and the record are the only allocations";
}

TEST(OutOfMemory, DispatcherAnswersZeroAndTheInstanceLivesOn) {
    vst::AEffect* record = VSTPluginMain(versionHost);
    ASSERT_NE(record, nullptr);
    char text[64] = {};
    void* chunk = nullptr;
    {
        const heap_counter::AllocationFailure failure(0);
        EXPECT_EQ(record->dispatcher(record, vst::effGetChunk, 0, 0, &chunk, 0.0f), 0);
        // Texts need no memory.
        EXPECT_EQ(record->dispatcher(record, vst::effGetParamDisplay, 1, 0, text, 0.0f), 0);
        EXPECT_STREQ(text, "+9.0 dB");
    }
    EXPECT_EQ(record->dispatcher(record, vst::effGetChunk, 0, 0, &chunk, 0.0f), 134);
    ASSERT_NE(chunk, nullptr);
    {
        // Once there, the chunk's storage serves every later save.
        const heap_counter::AllocationFailure failure(0);
        record->setParameter(record, 1, 0.5f);
        EXPECT_EQ(record->dispatcher(record, vst::effGetChunk, 0, 0, &chunk, 0.0f), 134);
    }
    record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f);
}

}  // namespace
