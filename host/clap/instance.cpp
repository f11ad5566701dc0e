// The plug-in record and its lifecycle, audio ports, latency, tail, state and the process call.
#include "host/clap/instance.h"

#include <cstring>
#include <new>

#include "effect/velvetron.h"
#include "framework/fp_mode.h"
#include "host/clap/gui.h"
#include "host/host_block.h"
#include "host/state_stream.h"
#include "host/tail_length.h"

namespace host::clapbinding {
namespace {

Instance* self(const clap::Plugin* plugin) { return Instance::of(plugin); }

// The record's entries: each hands the call to its instance.
bool pluginInit(const clap::Plugin* p) { return self(p)->init(); }
void pluginDestroy(const clap::Plugin* p) { self(p)->destroy(); }
bool pluginActivate(const clap::Plugin* p, double rate, uint32_t, uint32_t maxFrames) {
    return self(p)->activate(rate, maxFrames);
}
void pluginDeactivate(const clap::Plugin* p) { self(p)->deactivate(); }
bool pluginStartProcessing(const clap::Plugin* p) { return self(p)->startProcessing(); }
void pluginStopProcessing(const clap::Plugin* p) { self(p)->stopProcessing(); }
void pluginReset(const clap::Plugin* p) { self(p)->reset(); }
clap::ProcessStatus pluginProcess(const clap::Plugin* p, const clap::Process* process) {
    return process != nullptr ? self(p)->process(*process) : clap::kProcessError;
}
const void* pluginExtension(const clap::Plugin* p, const char* id) { return self(p)->extension(id); }
void pluginOnMainThread(const clap::Plugin*) {}

uint32_t portCount(const clap::Plugin* p, bool) { return self(p)->audioPortCount(); }
bool portInfo(const clap::Plugin* p, uint32_t index, bool isInput, clap::AudioPortInfo* info) {
    return info != nullptr && self(p)->audioPortInfo(index, isInput, *info);
}
constexpr clap::PluginAudioPorts kAudioPorts = {portCount, portInfo};

uint32_t latencyOf(const clap::Plugin* p) { return self(p)->latency(); }
constexpr clap::PluginLatency kLatency = {latencyOf};

uint32_t tailOf(const clap::Plugin* p) { return self(p)->tail(); }
constexpr clap::PluginTail kTail = {tailOf};

bool stateSave(const clap::Plugin* p, const clap::OutputStream* s) { return self(p)->saveState(s); }
bool stateLoad(const clap::Plugin* p, const clap::InputStream* s) { return self(p)->loadState(s); }
constexpr clap::PluginState kState = {stateSave, stateLoad};

int64_t readStream(void* stream, void* buffer, int64_t size) {
    const auto* in = static_cast<const clap::InputStream*>(stream);
    return in->read(in, buffer, static_cast<uint64_t>(size));
}

int64_t writeStream(void* stream, const void* buffer, int64_t size) {
    const auto* out = static_cast<const clap::OutputStream*>(stream);
    return out->write(out, buffer, static_cast<uint64_t>(size));
}

bool same(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

// The other extensions' records live beside their code.
extern const clap::PluginParams kParams;
extern const clap::PluginPresetLoad kPresetLoad;

Instance* Instance::create(const clap::Host* host, const clap::PluginDescriptor* descriptor,
                           ChannelLayout layout) {
    auto* instance = new (std::nothrow) Instance();
    if (instance == nullptr) return nullptr;
    instance->effect = new (std::nothrow) Velvetron();
    if (instance->effect == nullptr) {
        delete instance;
        return nullptr;
    }
    instance->host = host;
    instance->layout = layout;
    instance->effect->setChannelArrangement(layout);
    instance->plugin = {descriptor,     instance,          pluginInit,       pluginDestroy,
                        pluginActivate, pluginDeactivate,  pluginStartProcessing,
                        pluginStopProcessing, pluginReset, pluginProcess,    pluginExtension,
                        pluginOnMainThread};
    instance->reports.attach(*instance->effect);
    instance->listParameters();
    return instance;
}

Instance* Instance::of(const clap::Plugin* plugin) { return static_cast<Instance*>(plugin->plugin_data); }

Instance::~Instance() {
    delete gui;
    delete effect;
}

bool Instance::init() { return true; }

void Instance::destroy() {
    deactivate();
    delete this;
}

// What a VST 2.4 host's effSetSampleRate, effSetBlockSize and effMainsChanged (on) would do. The
// rate is a 32-bit float there, so the same host rate designs the same filters in every format;
// an unusable rate is kept away from the signal chain by the effect.
bool Instance::activate(double sampleRate, uint32_t maxFrames) {
    if (active) return false;
    const int32_t frames = maxFrames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(maxFrames);
    effect->sampleRate = static_cast<double>(static_cast<float>(sampleRate));
    if (frames > 0) effect->maxBlockSize = frames;
    effect->prepared = false;
    effect->resume();
    active = true;
    return true;
}

void Instance::deactivate() {
    processing = false;
    active = false;
}

bool Instance::startProcessing() {
    if (!active) return false;
    processing = true;
    return true;
}

void Instance::stopProcessing() { processing = false; }

// Audio thread: preparing (only when the settings changed) and resetting allocate nothing and
// take no lock, as when the audio entry does them.
void Instance::reset() {
    if (active) effect->resume();
}

clap::ProcessStatus Instance::process(const clap::Process& data) {
    if (!active) return clap::kProcessError;
    // The whole call, not only the effect's blocks: the comparisons around them set the ARM
    // floating-point status flags, which the host gets back as it left them.
    const zar::ScopedFlushToZero flushToZero;
    const uint32_t frames = data.frames_count;
    const int32_t numFrames = frames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frames);
    collectChanges(data.in_events, frames, changes);
    // No audio: the host only hands over its events.
    if (numFrames == 0) {
        applyChanges(*effect, changes);
        deliverEditorEdits(data.out_events);
        return clap::kProcessContinue;
    }
    // A port the host leaves out reads as silence and is written nowhere, so the block still runs.
    HostAudio audio;
    if (data.audio_inputs_count > 0 && data.audio_inputs != nullptr) {
        audio.inputs = data.audio_inputs[0].data32;
        audio.numInputs = static_cast<int32_t>(data.audio_inputs[0].channel_count);
    }
    if (data.audio_outputs_count > 0 && data.audio_outputs != nullptr) {
        audio.outputs = data.audio_outputs[0].data32;
        audio.numOutputs = static_cast<int32_t>(data.audio_outputs[0].channel_count);
        data.audio_outputs[0].constant_mask = 0;
    }
    const bool silent = runHostBlock(*effect, layout, audio, numFrames, changes, reports);
    // Silent outputs (the effect asleep) are constant: the host may skip them.
    if (silent && audio.outputs != nullptr) {
        const int32_t written = layout == ChannelLayout::Stereo ? 2 : 1;
        for (int32_t c = 0; c < audio.numOutputs && c < written; ++c)
            if (audio.outputs[c] != nullptr) data.audio_outputs[0].constant_mask |= uint64_t{1} << c;
    }
    sendReports(data.out_events);
    deliverEditorEdits(data.out_events);
    return clap::kProcessContinue;
}

const void* Instance::extension(const char* id) const {
    if (same(id, clap::kExtAudioPorts)) return &kAudioPorts;
    if (same(id, clap::kExtParams)) return &kParams;
    if (same(id, clap::kExtLatency)) return &kLatency;
    if (same(id, clap::kExtTail)) return &kTail;
    if (same(id, clap::kExtState)) return &kState;
    if (same(id, clap::kExtPresetLoad) || same(id, clap::kExtPresetLoadCompat)) return &kPresetLoad;
    if (same(id, clap::kExtGui)) return &kGui;
    if (same(id, clap::kExtPosixFdSupport)) return &kPosixFdSupport;
    if (same(id, clap::kExtTimerSupport)) return &kTimerSupport;
    return nullptr;
}

// One main port each way, the output able to share the input's buffers.
bool Instance::audioPortInfo(uint32_t index, bool isInput, clap::AudioPortInfo& info) const {
    if (index != 0) return false;
    std::memset(&info, 0, sizeof info);
    info.id = isInput ? 0 : 1;
    std::strncpy(info.name, isInput ? "In" : "Out", sizeof info.name - 1);
    info.flags = clap::kAudioPortIsMain;
    info.channel_count = layout == ChannelLayout::Stereo ? 2 : 1;
    info.port_type = layout == ChannelLayout::Stereo ? clap::kPortStereo : clap::kPortMono;
    info.in_place_pair = isInput ? 1 : 0;
    return true;
}

uint32_t Instance::latency() const { return static_cast<uint32_t>(effect->initialDelay); }

uint32_t Instance::tail() const { return tailFrames(*effect); }

// The state: exactly the VST 2.4 chunk's bytes (state_stream.h).
bool Instance::saveState(const clap::OutputStream* stream) {
    if (stream == nullptr || stream->write == nullptr) return false;
    return host::saveState(*effect, writeStream, const_cast<clap::OutputStream*>(stream));
}

bool Instance::loadState(const clap::InputStream* stream) {
    if (stream == nullptr || stream->read == nullptr) return false;
    return host::loadState(*effect, readStream, const_cast<clap::InputStream*>(stream));
}

}  // namespace host::clapbinding
