// The VST 2.4 library through VSTPluginMain and its host record, as a VST 2.4 host drives it.
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "binding.h"
#include "host/vst/vst_abi.h"

namespace hostile {
namespace {

using EntryPoint = vst::AEffect* (*)(vst::HostCallback);

// The library is loaded on the first call and stays loaded, so records and function pointers
// remain valid for the whole run. Callers must test for null, which stands for a missing library
// or a missing symbol.
EntryPoint entryPoint() {
    static const EntryPoint entry = [] {
        void* library = dlopen(VELVETRON_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        return library != nullptr ? reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"))
                                  : EntryPoint{nullptr};
    }();
    return entry;
}

// Host callbacks without state, so any thread may call them.
intptr_t plainHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    // Only the version question gets a real answer; 0 stands for everything this host does not
    // support.
    return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}
// Answers 0 even when asked for its version.
intptr_t silentHost(vst::AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }
intptr_t oldHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? 1 : 0;
}
intptr_t emptyTimeHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    // Static, because the plug-in reads the record after this callback has returned.
    static const vst::VstTimeInfo nothing{};  // every flag clear, every field 0
    if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
    return opcode == vst::audioMasterGetTime ? reinterpret_cast<intptr_t>(&nothing) : 0;
}

class VstInstance final : public Instance {
public:
    explicit VstInstance(vst::AEffect* record) : effect(record) {}
    // In VST 2.4 the plug-in frees itself on effClose, so the record is not deleted here and must
    // not be touched afterwards.
    ~VstInstance() override { dispatch(vst::effClose); }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // One opcode serves both directions: value 1 switches processing on, 0 switches it off.
    void start() override { dispatch(vst::effMainsChanged, 0, 1); }
    void stop() override { dispatch(vst::effMainsChanged, 0, 0); }
    void setControl(int32_t index, float normalised) override {
        effect->setParameter(effect, index, normalised);
    }
    // The same call as setControl, since VST 2.4 parameters are already normalised floats; raw
    // values merely ignore the 0 to 1 range.
    void setControlRaw(int32_t index, float raw) override { effect->setParameter(effect, index, raw); }
    void process(float* const inputs[2], float* const outputs[2], uint32_t frames) override {
        float* in[2] = {inputs[0], inputs[1]};
        float* out[2] = {outputs[0], outputs[1]};
        // The format's count is signed, so `frames` has to stay within largestFrameCount():
        // 0x7FFFFFFF still fits, while 0x80000000 would turn negative.
        effect->processReplacing(effect, in, out, static_cast<int32_t>(frames));
    }
    float latency() override { return static_cast<float>(effect->initialDelay); }
    void controlChores() override {
        char text[256];
        for (int32_t i = 0; i < effect->numParams; ++i) {
            for (const int32_t opcode : {vst::effGetParamName, vst::effGetParamDisplay, vst::effGetParamLabel}) {
                // Cleared before each question, so text from the previous opcode cannot pass for
                // an answer to this one.
                std::memset(text, 0, sizeof text);
                dispatch(opcode, i, 0, text);
            }
            dispatch(vst::effString2Parameter, i, 0, text);
        }
        // Selects every program in turn and leaves the last one active, so the chunk fetched below
        // is taken with that program selected.
        for (int32_t p = 0; p < effect->numPrograms; ++p) {
            std::memset(text, 0, sizeof text);
            dispatch(vst::effGetProgramNameIndexed, p, 0, text);
            dispatch(vst::effSetProgram, 0, p);
        }
        void* chunk = nullptr;
        const intptr_t size = dispatch(vst::effGetChunk, 0, 0, &chunk);
        if (size > 0 && chunk != nullptr) {
            // The chunk's memory belongs to the plug-in, which may reuse it while loading, so
            // effSetChunk gets a copy. Without a positive size and a pointer the reload is
            // skipped.
            std::vector<char> copy(static_cast<const char*>(chunk), static_cast<const char*>(chunk) + size);
            dispatch(vst::effSetChunk, 0, size, copy.data());
        }
        dispatch(vst::effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent"));
    }

private:
    vst::AEffect* effect;
};

// Opens the plug-in first, then sets rate and block size, all before any start(). The rate travels
// in the float argument and loses double precision; the block size goes in the integer value,
// unchanged even when 0 or negative.
std::unique_ptr<Instance> openWith(vst::HostCallback callback, double sampleRate, int32_t maxBlock) {
    const EntryPoint entry = entryPoint();
    vst::AEffect* effect = entry != nullptr ? entry(callback) : nullptr;
    if (effect == nullptr) return nullptr;
    auto instance = std::make_unique<VstInstance>(effect);
    instance->dispatch(vst::effOpen);
    instance->dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    instance->dispatch(vst::effSetBlockSize, 0, maxBlock);
    return instance;
}

class Vst24Binding final : public Binding {
public:
    // Asks a temporary plug-in which parameters can be automated and closes it again. If the
    // library cannot be loaded, `controls` stays empty, parameters() is 0 and open() returns null.
    Vst24Binding() {
        const EntryPoint entry = entryPoint();
        vst::AEffect* effect = entry != nullptr ? entry(plainHost) : nullptr;
        if (effect == nullptr) return;
        // The readouts are the parameters a host cannot automate.
        for (int32_t i = 0; i < effect->numParams; ++i)
            controls.push_back(effect->dispatcher(effect, vst::effCanBeAutomated, i, 0, nullptr, 0.0f) != 0);
        effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
    }
    const char* name() const override { return "VST 2.4"; }
    uint32_t channels() const override { return 2; }
    int32_t parameters() const override { return static_cast<int32_t>(controls.size()); }
    // No range check: the index must lie between 0 and parameters() - 1.
    bool isControl(int32_t index) const override { return controls[static_cast<size_t>(index)]; }
    uint32_t largestFrameCount() const override { return 0x7FFFFFFF; }  // a signed 32-bit count
    std::unique_ptr<Instance> open(double sampleRate, int32_t maxBlock) override {
        return openWith(plainHost, sampleRate, maxBlock);
    }
    std::vector<Opening> oddOpenings() override {
        std::vector<Opening> openings;
        // Four callbacks with four block sizes give 16 openings. The null callback is spelled with
        // its type so that the list has a single element type.
        for (const vst::HostCallback callback : {vst::HostCallback{nullptr}, &silentHost, &oldHost, &emptyTimeHost})
            for (const int32_t maxBlock : {0, -1, 1, 0x7FFFFFFF})
                openings.push_back([callback, maxBlock](double rate) { return openWith(callback, rate, maxBlock); });
        return openings;
    }

private:
    std::vector<bool> controls;
};

}  // namespace

// Making the binding already loads the library and runs the constructor's temporary plug-in,
// before any case starts.
std::shared_ptr<Binding> vst24Binding() { return std::make_shared<Vst24Binding>(); }

}  // namespace hostile
