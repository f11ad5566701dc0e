// A small test host: loads the built plug-in with dlopen, opens it through VSTPluginMain with a
// recording host callback, and drives it through the AEffect record the way a real host does.
//
//   TestHost host;                      // loads VELVETRON_LIBRARY, resolves VSTPluginMain
//   vst::AEffect* effect = host.open(); // null when the plug-in refused to open
//   host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
//   host.dispatch(vst::effMainsChanged, 0, 1);
//   host.process(left, right);          // processReplacing in place on two channels
//   host.callsWith(vst::audioMasterAutomate)  // what the plug-in told the host
//
// The callback has no user pointer, so the most recently constructed TestHost answers it; use
// one TestHost at a time. The destructor sends effClose if the test has not.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "host/vst/vst_abi.h"

namespace testhost {

using EntryPoint = vst::AEffect* (*)(vst::HostCallback);

// One call the plug-in made to the host.
struct HostCall {
    vst::AEffect* effect;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};

// The library is loaded once per process and stays loaded: unloading a library that carries its
// own static C++ runtime between tests gains nothing.
inline EntryPoint loadEntryPoint() {
    static EntryPoint entry = [] {
        void* library = dlopen(VELVETRON_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return EntryPoint{nullptr};
        return reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
    }();
    return entry;
}

class TestHost {
public:
    TestHost() : entry(loadEntryPoint()) {
        calls.reserve(4096);  // so recording on the audio thread rarely allocates
        active() = this;
    }
    ~TestHost() {
        close();
        if (active() == this) active() = nullptr;
    }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Answer to audioMasterVersion (0 makes the plug-in refuse to open).
    intptr_t versionAnswer = vst::kVstVersion;
    // Answer to audioMasterGetTime: the record's address, or null when empty.
    std::optional<vst::VstTimeInfo> timeInfo;
    // Every call the plug-in made to the host, in order.
    std::vector<HostCall> calls;

    bool loaded() const { return entry != nullptr; }

    // Calls VSTPluginMain with the recording callback (or with none) and keeps the record.
    vst::AEffect* open(bool withCallback = true) {
        close();
        if (entry == nullptr) return nullptr;
        effect = entry(withCallback ? &callback : nullptr);
        return effect;
    }

    // effClose, once.
    void close() {
        if (effect != nullptr) effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
        effect = nullptr;
    }

    vst::AEffect* record() const { return effect; }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void setParameter(int32_t index, float value) { effect->setParameter(effect, index, value); }
    float getParameter(int32_t index) { return effect->getParameter(effect, index); }

    // Sets the sample rate and block size and switches the plug-in on, as hosts do before audio.
    void start(float sampleRate = 44100.0f, int32_t blockSize = 512) {
        dispatch(vst::effSetSampleRate, 0, 0, nullptr, sampleRate);
        dispatch(vst::effSetBlockSize, 0, blockSize);
        dispatch(vst::effMainsChanged, 0, 1);
    }

    // processReplacing in place on a stereo pair (both vectors of the same length).
    void process(std::vector<float>& left, std::vector<float>& right) {
        float* channels[2] = {left.data(), right.data()};
        effect->processReplacing(effect, channels, channels, static_cast<int32_t>(left.size()));
    }

    // processReplacing from separate input buffers into separate output buffers.
    void process(std::vector<float>& inLeft, std::vector<float>& inRight,
                 std::vector<float>& outLeft, std::vector<float>& outRight) {
        float* inputs[2] = {inLeft.data(), inRight.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        effect->processReplacing(effect, inputs, outputs, static_cast<int32_t>(inLeft.size()));
    }

    std::vector<HostCall> callsWith(int32_t opcode) const {
        std::vector<HostCall> found;
        for (const HostCall& call : calls)
            if (call.opcode == opcode) found.push_back(call);
        return found;
    }

private:
    static TestHost*& active() {
        static TestHost* current = nullptr;
        return current;
    }

    static intptr_t callback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                             void* ptr, float opt) {
        TestHost* host = active();
        if (host == nullptr) return 0;
        host->calls.push_back({effect, opcode, index, value, ptr, opt});
        switch (opcode) {
            case vst::audioMasterVersion: return host->versionAnswer;
            case vst::audioMasterGetTime:
                return host->timeInfo ? reinterpret_cast<intptr_t>(&*host->timeInfo) : 0;
            default: return 0;
        }
    }

    EntryPoint entry;
    vst::AEffect* effect = nullptr;
};

}  // namespace testhost
