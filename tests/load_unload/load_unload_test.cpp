// Plug-in managers rescan by loading and unloading libraries, again and again, in one process:
// every load, instance, block and unload must give back all the memory it took, and the library
// must really leave the process when the host lets go of it.
#include <dlfcn.h>
#include <malloc.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host/vst/vst_abi.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOAD_UNLOAD_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LOAD_UNLOAD_UNDER_ASAN 1
#endif
#ifdef LOAD_UNLOAD_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

using EntryPoint = vst::AEffect* (*)(vst::HostCallback);

// glibc's loader keeps a little bookkeeping of its own from each of the first loads of a
// library (112 bytes for each of the first six on x86-64, a bare dlopen and dlclose alike; on
// armhf under qemu it has been seen to settle later). That bookkeeping is bounded, a leak of
// ours is paid on every cycle: so the heap must come to rest in one of a few measured windows.
constexpr int kSettlingCycles = 10;
constexpr int kCyclesPerWindow = 25;
constexpr int kWindows = 4;

// Bytes the process has allocated and not freed. AddressSanitizer brings its own allocator, so
// there it is asked instead of the C library.
size_t heapInUse() {
#ifdef LOAD_UNLOAD_UNDER_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

// One rescan as a host does it, with everything that makes the plug-in allocate: an instance,
// a text, a saved state, a block of audio, then close and unload.
void loadUseAndUnload() {
    void* library = dlopen(VELVETRON_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    vst::AEffect* effect = entry(&quietHost);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, vst::effSetBlockSize, 0, 256, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    char text[64] = {};
    effect->dispatcher(effect, vst::effGetParamDisplay, 1, 0, text, 0.0f);
    void* chunk = nullptr;
    EXPECT_GT(effect->dispatcher(effect, vst::effGetChunk, 0, 0, &chunk, 0.0f), 0);
    std::vector<float> left(256, 0.25f), right(256, -0.25f);
    float* channels[2] = {left.data(), right.data()};
    effect->processReplacing(effect, channels, channels, 256);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);

    ASSERT_EQ(dlclose(library), 0) << dlerror();
    void* stillThere = dlopen(VELVETRON_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (stillThere != nullptr) dlclose(stillThere);
    ASSERT_EQ(stillThere, nullptr) << "the library stayed in the process after its last dlclose";
}

TEST(LoadUnload, RepeatedRescansGiveBackTheHeap) {
    for (int i = 0; i < kSettlingCycles; ++i) ASSERT_NO_FATAL_FAILURE(loadUseAndUnload());
    std::string kept;
    for (int window = 0; window < kWindows; ++window) {
        const size_t before = heapInUse();
        for (int i = 0; i < kCyclesPerWindow; ++i) ASSERT_NO_FATAL_FAILURE(loadUseAndUnload());
        const size_t after = heapInUse();
        if (after == before) return;
        kept.push_back(' ');
        kept.append(std::to_string(static_cast<long long>(after - before)));
    }
    ADD_FAILURE() << "the heap never came to rest: each window of " << kCyclesPerWindow
                  << " cycles kept these bytes:" << kept;
}

}  // namespace
