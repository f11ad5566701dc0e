// What the fuzz targets share: an instance opened through VSTPluginMain as a host opens one, the
// host's view of its state, and the invariants every target checks after every call. A broken
// invariant aborts, which libFuzzer reports as a finding with the input that caused it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/vst/vst_abi.h"

extern "C" vst::AEffect* VSTPluginMain(vst::HostCallback callback);

namespace fuzzhost {

constexpr int32_t kParameters = 8;
constexpr int32_t kPrograms = 6;

using Cells = std::array<float, kParameters>;

inline void require(bool holds, const char* invariant) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
}

// The host's transport as a playing host reports it.
inline intptr_t fuzzHostCallback(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    static const vst::VstTimeInfo time = [] {
        vst::VstTimeInfo t{};
        t.sampleRate = 48000.0;
        t.tempo = 128.0;
        t.ppqPos = 3.5;
        t.timeSigNumerator = 3;
        t.timeSigDenominator = 4;
        t.flags = vst::kVstTransportPlaying | vst::kVstTempoValid | vst::kVstPpqPosValid |
                  vst::kVstTimeSigValid;
        return t;
    }();
    if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
    if (opcode == vst::audioMasterGetTime) return reinterpret_cast<intptr_t>(&time);
    return 0;
}

class Instance {
public:
    Instance() : effect(VSTPluginMain(&fuzzHostCallback)) {
        require(effect != nullptr, "VSTPluginMain opens an instance");
        require(effect->numParams == kParameters, "eight parameters");
    }
    ~Instance() { effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void setParameter(int32_t index, float value) { effect->setParameter(effect, index, value); }
    float getParameter(int32_t index) { return effect->getParameter(effect, index); }
    void process(float** inputs, float** outputs, int32_t frames) {
        effect->processReplacing(effect, inputs, outputs, frames);
    }

    Cells cells() {
        Cells values{};
        for (int32_t i = 0; i < kParameters; ++i) values[i] = getParameter(i);
        return values;
    }

    // effGetChunk, copied out at once as a host does.
    std::vector<uint8_t> saveState(int32_t kind = 0) {
        void* data = nullptr;
        const intptr_t size = dispatch(vst::effGetChunk, kind, 0, &data);
        require(size > 0 && data != nullptr, "effGetChunk hands out a chunk");
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }

    // effSetChunk from a buffer of exactly the chunk's size, so a read past it is caught.
    intptr_t restoreState(const uint8_t* bytes, size_t size, int32_t kind = 0) {
        std::vector<uint8_t> exact(bytes, bytes + size);
        return dispatch(vst::effSetChunk, kind, static_cast<intptr_t>(size), exact.data());
    }

private:
    vst::AEffect* effect;
};

// Every value cell the host can read holds a normalised value: 0 to 1, never NaN.
inline void requireCellsNormalised(Instance& instance) {
    for (int32_t i = 0; i < kParameters; ++i) {
        const float value = instance.getParameter(i);
        require(value >= 0.0f && value <= 1.0f, "every value cell in 0..1, never NaN");
    }
}

inline bool sameBits(const Cells& a, const Cells& b) {
    return std::memcmp(a.data(), b.data(), sizeof(float) * kParameters) == 0;
}

// A text opcode into a buffer of exactly the published limit plus its NUL, filled with a mark:
// a text written must end inside it (AddressSanitizer catches a write past it). A refused
// request writes nothing.
inline void requireTextFits(Instance& instance, int32_t opcode, int32_t index, size_t limit) {
    std::vector<char> buffer(limit + 1, 'x');
    instance.dispatch(opcode, index, 0, buffer.data());
    const bool untouched =
        std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == 'x'; });
    require(untouched || std::memchr(buffer.data(), '\0', buffer.size()) != nullptr,
            "texts end inside their buffers");
}

// Every text the plug-in writes for a parameter index or a program number.
inline void requireTextsFit(Instance& instance, int32_t index) {
    requireTextFits(instance, vst::effGetParamDisplay, index, vst::kVstMaxParamStrLen);
    requireTextFits(instance, vst::effGetParamName, index, vst::kVstMaxParamStrLen);
    requireTextFits(instance, vst::effGetParamLabel, index, vst::kVstMaxParamStrLen);
    requireTextFits(instance, vst::effGetProgramNameIndexed, index, vst::kVstMaxProgNameLen);
    requireTextFits(instance, vst::effGetProgramName, 0, vst::kVstMaxProgNameLen);
}

// One block of a fixed finite signal, separate buffers of exactly the block's length; the
// output must be finite.
inline void requireFiniteBlock(Instance& instance, int32_t frames) {
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    for (int32_t i = 0; i < frames; ++i) {
        inL[i] = 0.8f * std::sin(0.05f * static_cast<float>(i));
        inR[i] = (i % 7 == 0) ? 1.0f : -0.3f;
    }
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    instance.process(inputs, outputs, frames);
    for (int32_t i = 0; i < frames; ++i)
        require(std::isfinite(outL[i]) && std::isfinite(outR[i]), "finite output for finite input");
}

}  // namespace fuzzhost
