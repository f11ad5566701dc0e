/*
 * Runs one stereo VST 2.4 effect inside this process. Requests to the plug-in go mostly through
 * dispatch(), while its own questions come back through the static hostCallback(), which finds the
 * right object by the record's user field and hands over to answerHost(). A constructed object
 * holds a loaded library and an open effect until its destructor, since the constructor undoes its
 * work before it throws. start() must come before process(), and both keep the rate, block size
 * and timeInfo that answerHost() reports.
 */
#include "tools/plugin_instance.h"

#include <dlfcn.h>

#include <array>
#include <cstring>

#include "tools/render_error.h"

namespace {

using EntryPoint = vst::AEffect* (*)(vst::HostCallback);

constexpr intptr_t kHostVstVersion = 2400;
constexpr intptr_t kProcessLevelOffline = 4;

// Text buffers are far larger than any limit a plug-in is allowed to write, so a plug-in that
// oversteps a published limit by a little still cannot write past the end.
constexpr size_t kTextBuffer = 512;

// Writes up to limit characters and then a terminator, so ptr needs room for limit + 1 bytes: 64
// for a limit of 63. strncpy fills the rest with zeros after a shorter text.
void copyText(void* ptr, const char* text, size_t limit) {
    if (ptr == nullptr) return;
    std::strncpy(static_cast<char*>(ptr), text, limit);
    static_cast<char*>(ptr)[limit] = '\0';
}

}  // namespace

PluginInstance::PluginInstance(const std::string& path) : libraryPath(path) {
    // RTLD_NOW resolves the symbols at once, so a missing one fails here and not in the middle of
    // a render.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::string why = dlerror();
        // A match at position 0 is a prefix test: for /a/b.so, a message "/a/b.so: cannot open"
        // becomes "cannot open", as the error below names the path itself.
        if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);  // said once is enough
        throw RenderError("cannot load plug-in " + path + ": " + why);
    }
    auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
    if (entry == nullptr) {
        // A constructor that throws gets no destructor call, so each failure from here on must
        // unload the library itself.
        dlclose(library);
        throw RenderError("cannot load plug-in " + path + ": it exports no VSTPluginMain");
    }
    effect = entry(&PluginInstance::hostCallback);
    if (effect == nullptr || effect->magic != vst::kEffectMagic) {
        effect = nullptr;
        dlclose(library);
        throw RenderError("cannot load plug-in " + path + ": VSTPluginMain gave no VST 2.4 effect");
    }
    // Set before effOpen, so that questions the plug-in asks while opening already reach this
    // object.
    effect->user = this;
    dispatch(vst::effOpen);
    const char* problem = nullptr;
    if (effect->processReplacing == nullptr || (effect->flags & vst::effFlagsCanReplacing) == 0)
        problem = "it cannot process replacing";
    else if (effect->numInputs != 2 || effect->numOutputs != 2)
        problem = "it is not a stereo effect (2 inputs, 2 outputs)";
    else if ((effect->flags & vst::effFlagsIsSynth) != 0)
        problem = "it is an instrument";
    // The effect is open by now, so it must be closed first, while the library that holds its code
    // is still loaded.
    if (problem != nullptr) {
        dispatch(vst::effClose);
        effect = nullptr;
        dlclose(library);
        throw RenderError("cannot use plug-in " + path + ": " + problem);
    }
}

PluginInstance::~PluginInstance() {
    // Processing ends before the effect closes, and the library goes last because effClose runs
    // code in it.
    stop();
    dispatch(vst::effClose);  // the record is gone after this
    effect = nullptr;
    dlclose(library);
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    if (effect == nullptr) return 0;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

intptr_t PluginInstance::hostCallback(vst::AEffect* effect, int32_t opcode, int32_t index,
                                      intptr_t value, void* ptr, float) {
    // VSTPluginMain asks for the version before the record exists.
    if (opcode == vst::audioMasterVersion) return kHostVstVersion;
    // Until the constructor has filled in the user field there is no object to ask, and the
    // plug-in gets 0.
    auto* self = effect != nullptr ? static_cast<PluginInstance*>(effect->user) : nullptr;
    return self != nullptr ? self->answerHost(opcode, index, value, ptr) : 0;
}

intptr_t PluginInstance::answerHost(int32_t opcode, int32_t, intptr_t, void* ptr) {
    switch (opcode) {
    case vst::audioMasterCurrentId: return effect->uniqueID;
    // The plug-in gets the address of the member itself, so it sees the position process() keeps
    // up to date. The address holds as long as this object, which cannot be copied.
    case vst::audioMasterGetTime: return reinterpret_cast<intptr_t>(&timeInfo);
    // The answer is an integer, so a fraction of a hertz is dropped. Before the first start() it
    // is 44100, and the block size below is 0.
    case vst::audioMasterGetSampleRate: return static_cast<intptr_t>(rate);
    case vst::audioMasterGetBlockSize: return maxFrames;
    case vst::audioMasterGetCurrentProcessLevel: return kProcessLevelOffline;
    case vst::audioMasterGetVendorString: copyText(ptr, "Velvetron", 63); return 1;
    case vst::audioMasterGetProductString: copyText(ptr, "velvetron-render", 63); return 1;
    case vst::audioMasterGetVendorVersion: return 1;
    default: return 0;  // automation reports and everything else need no answer offline
    }
}

// The buffer starts zeroed, so a plug-in that writes nothing gives an empty string; the last byte
// is cleared again afterwards in case the text filled it.
std::string PluginInstance::text(int32_t opcode, int32_t index) {
    std::array<char, kTextBuffer> buffer{};
    dispatch(opcode, index, 0, buffer.data());
    buffer.back() = '\0';
    return buffer.data();
}

std::string PluginInstance::effectName() { return text(vst::effGetEffectName, 0); }
std::string PluginInstance::vendorName() { return text(vst::effGetVendorString, 0); }
int32_t PluginInstance::vendorVersion() {
    return static_cast<int32_t>(dispatch(vst::effGetVendorVersion));
}

std::string PluginInstance::parameterName(int32_t index) {
    return text(vst::effGetParamName, index);
}
std::string PluginInstance::parameterLabel(int32_t index) {
    return text(vst::effGetParamLabel, index);
}
std::string PluginInstance::parameterDisplay(int32_t index) {
    return text(vst::effGetParamDisplay, index);
}

bool PluginInstance::parameterProperties(int32_t index, vst::VstParameterProperties& out) {
    // Cleared first, so that no values from an earlier parameter remain where the plug-in fills in
    // only some fields.
    out = {};
    return dispatch(vst::effGetParameterProperties, index, 0, &out) == 1;
}

// Parameters have their own functions in the record and bypass dispatch() and its null check;
// effect is set throughout the life of a constructed object.
float PluginInstance::parameter(int32_t index) { return effect->getParameter(effect, index); }

void PluginInstance::setParameter(int32_t index, float normalised) {
    effect->setParameter(effect, index, normalised);
}

bool PluginInstance::setParameterText(int32_t index, const std::string& value) {
    std::string copy = value;  // the plug-in takes a writable C string
    return dispatch(vst::effString2Parameter, index, 0, copy.data()) == 1;
}

std::string PluginInstance::presetName(int32_t index) {
    std::array<char, kTextBuffer> buffer{};
    // Unlike text(), this relies on the return value: without a 1 the name is empty, whatever the
    // buffer holds.
    if (dispatch(vst::effGetProgramNameIndexed, index, 0, buffer.data()) != 1) return {};
    buffer.back() = '\0';
    return buffer.data();
}

int32_t PluginInstance::currentPreset() {
    return static_cast<int32_t>(dispatch(vst::effGetProgram));
}

void PluginInstance::selectPreset(int32_t index) { dispatch(vst::effSetProgram, 0, index); }

std::vector<uint8_t> PluginInstance::saveState() {
    void* data = nullptr;
    const intptr_t size = dispatch(vst::effGetChunk, 0, 0, &data);
    // Both checks come before the copy, which needs a real pointer and a positive length. An empty
    // result therefore means that the plug-in gave no state.
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return {bytes, bytes + size};
}

bool PluginInstance::loadState(const std::vector<uint8_t>& chunk) {
    std::vector<uint8_t> copy = chunk;  // the plug-in takes a writable pointer
    return dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data()) == 1;
}

void PluginInstance::start(double sampleRate, int32_t blockSize) {
    // A second start() switches the plug-in off first, so rate and block size change only while it
    // is not running.
    stop();
    rate = sampleRate;
    maxFrames = blockSize;
    timeInfo = {};
    timeInfo.sampleRate = sampleRate;
    timeInfo.flags = vst::kVstTransportPlaying;
    // The rate travels in the float argument, the block size and precision in the integer one. All
    // three are sent before the plug-in is switched on, and effStartProcess comes last; stop()
    // undoes the last two steps in reverse.
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(vst::effSetBlockSize, 0, blockSize);
    dispatch(vst::effSetProcessPrecision, 0, vst::kVstProcessPrecision32);
    dispatch(vst::effMainsChanged, 0, 1);
    dispatch(vst::effStartProcess);
    running = true;
}

void PluginInstance::process(float* const* inputs, float* const* outputs, int32_t frames) {
    effect->processReplacing(effect, const_cast<float**>(inputs), const_cast<float**>(outputs),
                             frames);
    // Moved on only after the block, so during it the plug-in reads the position of its first
    // frame: 0, 512, 1024 for blocks of 512.
    timeInfo.samplePos += frames;
}

void PluginInstance::stop() {
    // Makes repeated calls harmless, which start() and the destructor rely on.
    if (!running) return;
    dispatch(vst::effStopProcess);
    dispatch(vst::effMainsChanged, 0, 0);
    running = false;
}
