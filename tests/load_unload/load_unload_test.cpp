// Plug-in managers rescan by loading and unloading libraries, again and again, in one process:
// every load, instance, block and unload must give back all the memory it took, and the library
// must really leave the process when the host lets go of it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "heap_rest.h"
#include "host/vst/vst_abi.h"

namespace {

using EntryPoint = vst::AEffect* (*)(vst::HostCallback);

intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

// One rescan as a host does it, with everything that makes the plug-in allocate: an instance,
// a text, a saved state, a block of audio, then close and unload. On the way, blocks long enough
// for the crossfades to settle with each factory program, then with the de-esser off and then
// the Beast engine on top of the last one, so that under valgrind every stage's code runs.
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
    const auto settle = [&] {
        for (int32_t i = 0; i < 256; ++i) {  // a bright sawtooth, loud enough for the de-esser
            left[i] = static_cast<float>(i % 7) / 7.0f - 0.5f;
            right[i] = static_cast<float>(i % 5) / 5.0f - 0.5f;
        }
        for (int32_t block = 0; block < 6; ++block) effect->processReplacing(effect, channels, channels, 256);
    };
    for (int32_t program = 0; program < effect->numPrograms; ++program) {
        effect->dispatcher(effect, vst::effSetProgram, 0, program, nullptr, 0.0f);
        settle();
    }
    effect->setParameter(effect, 3, 0.0f);  // De-Ess
    settle();
    effect->setParameter(effect, 7, 0.0f);  // Engine: Beast
    settle();
    effect->dispatcher(effect, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);

    ASSERT_EQ(dlclose(library), 0) << dlerror();
    void* stillThere = dlopen(VELVETRON_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (stillThere != nullptr) dlclose(stillThere);
    ASSERT_EQ(stillThere, nullptr) << "the library stayed in the process after its last dlclose";
}

TEST(LoadUnload, RepeatedRescansGiveBackTheHeap) {
    heap_rest::expectHeapComesToRest(loadUseAndUnload);
}

}  // namespace
