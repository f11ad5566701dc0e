// Hosts rescan by loading and unloading libraries, again and again, in one process: every load,
// instance, state, block and unload of the VST 3 library must give back all the memory it took,
// and the library must really leave the process when the host lets go of it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "host/vst3/plugin_identity.h"
#include "host/vst3/vst3_abi.h"

#include "tests/load_unload/heap_rest.h"

// The stream and parameter lists a host hands over, as small as they can be.
#include "vst3_test_host.h"

namespace {

void loadUseAndUnload() {
    void* library = dlopen(VELVETRON_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<vst3test::ModuleEntryFunction>(dlsym(library, "ModuleEntry"));
    const auto exit = reinterpret_cast<vst3test::ModuleExitFunction>(dlsym(library, "ModuleExit"));
    const auto get = reinterpret_cast<vst3test::GetFactory>(dlsym(library, "GetPluginFactory"));
    ASSERT_TRUE(entry != nullptr && exit != nullptr && get != nullptr);
    ASSERT_TRUE(entry(library));
    vst3::IPluginFactory* factory = get();
    ASSERT_NE(factory, nullptr);
    vst3::PClassInfo info{};
    EXPECT_EQ(factory->getClassInfo(0, &info), vst3::kResultOk);
    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(host::vst3binding::kClassId.bytes, vst3::kIComponentIid.bytes, &object),
              vst3::kResultOk);
    auto* component = static_cast<vst3::IComponent*>(object);
    component->initialize(nullptr);
    auto* processor = vst3test::query<vst3::IAudioProcessor>(component, vst3::kIAudioProcessorIid);
    auto* controller = vst3test::query<vst3::IEditController>(component, vst3::kIEditControllerIid);
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 256, 48000.0};
    processor->setupProcessing(setup);
    component->setActive(1);
    processor->setProcessing(1);
    vst3::String128 text{};
    controller->getParamStringByValue(1, 0.5, text);
    {
        vst3test::MemoryStream stream;
        EXPECT_EQ(component->getState(&stream), vst3::kResultOk);
        stream.position = 0;
        EXPECT_EQ(component->setState(&stream), vst3::kResultOk);
        std::vector<float> left(256, 0.25f), right(256, -0.25f);
        float* io[2] = {left.data(), right.data()};
        vst3::AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = io;
        vst3::ProcessData data{};
        data.symbolicSampleSize = vst3::kSample32;
        data.numSamples = 256;
        data.numInputs = data.numOutputs = 1;
        data.inputs = data.outputs = &bus;
        EXPECT_EQ(processor->process(data), vst3::kResultOk);
    }
    processor->setProcessing(0);
    component->setActive(0);
    controller->release();
    processor->release();
    component->terminate();
    component->release();
    EXPECT_TRUE(exit());

    ASSERT_EQ(dlclose(library), 0) << dlerror();
    void* stillThere = dlopen(VELVETRON_VST3_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (stillThere != nullptr) dlclose(stillThere);
    ASSERT_EQ(stillThere, nullptr) << "the library stayed in the process after its last dlclose";
}

TEST(Vst3LoadUnload, RepeatedRescansGiveBackTheHeap) {
    heap_rest::expectHeapComesToRest(loadUseAndUnload);
}

}  // namespace
