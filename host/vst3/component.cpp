// The component and its audio processor: identity, buses and arrangements, switching on, the
// state and the process call.
#include "host/vst3/component.h"

#include <cmath>
#include <cstring>
#include <new>

#include "effect/velvetron.h"
#include "host/bypass_switch.h"
#include "framework/fp_mode.h"
#include "host/host_block.h"
#include "host/state_stream.h"
#include "host/tail_length.h"
#include "host/vst3/plugin_identity.h"
#include "host/vst3/utf16_text.h"

namespace host::vst3binding {
namespace {

int64_t readStream(void* stream, void* buffer, int64_t size) {
    const int32_t asked = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    int32_t got = 0;
    if (static_cast<vst3::IBStream*>(stream)->read(buffer, asked, &got) != vst3::kResultOk) return -1;
    return got < 0 ? -1 : got;
}

int64_t writeStream(void* stream, const void* buffer, int64_t size) {
    const int32_t asked = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    int32_t written = 0;
    if (static_cast<vst3::IBStream*>(stream)->write(const_cast<void*>(buffer), asked, &written) !=
        vst3::kResultOk)
        return -1;
    return written;
}

int32_t channelsOf(ChannelLayout layout) { return layout == ChannelLayout::Stereo ? 2 : 1; }

vst3::SpeakerArrangement arrangementOf(ChannelLayout layout) {
    return layout == ChannelLayout::Stereo ? vst3::kSpeakerArrStereo : vst3::kSpeakerArrMono;
}

bool isMainAudioBus(vst3::MediaType type, vst3::BusDirection dir, int32_t index) {
    return type == vst3::kAudio && (dir == vst3::kInput || dir == vst3::kOutput) && index == 0;
}

}  // namespace

Component* Component::create() {
    auto* component = new (std::nothrow) Component();
    if (component == nullptr) return nullptr;
    component->effect = new (std::nothrow) Velvetron();
    if (component->effect == nullptr) {
        delete component;
        return nullptr;
    }
    component->reports.attach(*component->effect);
    component->listParameters();
    return component;
}

Component::~Component() {
    if (componentHandler != nullptr) componentHandler->release();
    delete effect;
}

vst3::tresult Component::queryInterface(const char* iid, void** obj) {
    if (obj == nullptr) return vst3::kInvalidArgument;
    void* found = nullptr;
    if (vst3::sameUid(iid, vst3::kFUnknownIid) || vst3::sameUid(iid, vst3::kIPluginBaseIid) ||
        vst3::sameUid(iid, vst3::kIComponentIid))
        found = static_cast<vst3::IComponent*>(this);
    else if (vst3::sameUid(iid, vst3::kIAudioProcessorIid))
        found = static_cast<vst3::IAudioProcessor*>(this);
    else if (vst3::sameUid(iid, vst3::kIEditControllerIid))
        found = static_cast<vst3::IEditController*>(this);
    else if (vst3::sameUid(iid, vst3::kIUnitInfoIid))
        found = static_cast<vst3::IUnitInfo*>(this);
    else if (vst3::sameUid(iid, vst3::kIProcessContextRequirementsIid))
        found = static_cast<vst3::IProcessContextRequirements*>(this);
    *obj = found;
    if (found == nullptr) return vst3::kNoInterface;
    addRef();
    return vst3::kResultOk;
}

uint32_t Component::addRef() { return references.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t Component::release() {
    const uint32_t left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

vst3::tresult Component::initialize(vst3::FUnknown*) { return vst3::kResultOk; }
vst3::tresult Component::terminate() { return vst3::kResultOk; }

// One object is both: there is no separate controller class to create.
vst3::tresult Component::getControllerClassId(char*) { return vst3::kResultFalse; }
vst3::tresult Component::setIoMode(vst3::IoMode) { return vst3::kResultOk; }

int32_t Component::getBusCount(vst3::MediaType type, vst3::BusDirection dir) {
    return type == vst3::kAudio && (dir == vst3::kInput || dir == vst3::kOutput) ? 1 : 0;
}

vst3::tresult Component::getBusInfo(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                                    vst3::BusInfo& bus) {
    if (!isMainAudioBus(type, dir, index)) return vst3::kInvalidArgument;
    bus.mediaType = vst3::kAudio;
    bus.direction = dir;
    bus.channelCount = channelsOf(layout);
    toUtf16(bus.name, 128, dir == vst3::kInput ? "Input" : "Output");
    bus.busType = vst3::kMain;
    bus.flags = vst3::BusInfo::kDefaultActive;
    return vst3::kResultOk;
}

vst3::tresult Component::getRoutingInfo(vst3::RoutingInfo&, vst3::RoutingInfo&) {
    return vst3::kResultFalse;
}

vst3::tresult Component::activateBus(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                                     vst3::TBool) {
    return isMainAudioBus(type, dir, index) ? vst3::kResultOk : vst3::kInvalidArgument;
}

// Switching on starts from a clean state, as effMainsChanged does; switching off keeps
// everything as it is.
vst3::tresult Component::setActive(vst3::TBool state) {
    if (state != 0) effect->resume();
    return vst3::kResultOk;
}

vst3::tresult Component::componentSetState(vst3::IBStream* state) {
    if (state == nullptr) return vst3::kInvalidArgument;
    if (!loadState(*effect, readStream, state)) return vst3::kResultFalse;
    // The host reads the values again itself, as it hands the same state to the controller next.
    // A restart asked from here would never return in a host that holds the plug-in's process
    // lock while it loads a preset file (Ardour 7 does), as the restart waits for that lock.
    valuesSettled = true;
    return vst3::kResultOk;
}

vst3::tresult Component::componentGetState(vst3::IBStream* state) {
    if (state == nullptr) return vst3::kInvalidArgument;
    return saveState(*effect, writeStream, state) ? vst3::kResultOk : vst3::kResultFalse;
}

// Stereo in and out, or mono in and out (the stereo chain's left channel with the mono signal on
// both inputs); anything else is refused and the current arrangement kept.
vst3::tresult Component::setBusArrangements(vst3::SpeakerArrangement* inputs, int32_t numIns,
                                            vst3::SpeakerArrangement* outputs, int32_t numOuts) {
    if (inputs == nullptr || outputs == nullptr || numIns != 1 || numOuts != 1 ||
        inputs[0] != outputs[0])
        return vst3::kResultFalse;
    if (inputs[0] == vst3::kSpeakerArrStereo) {
        layout = ChannelLayout::Stereo;
    } else if (inputs[0] == vst3::kSpeakerArrMono) {
        layout = ChannelLayout::Mono;
    } else {
        return vst3::kResultFalse;
    }
    effect->setChannelArrangement(layout);
    return vst3::kResultTrue;
}

vst3::tresult Component::getBusArrangement(vst3::BusDirection dir, int32_t index,
                                           vst3::SpeakerArrangement& arr) {
    if (!isMainAudioBus(vst3::kAudio, dir, index)) return vst3::kInvalidArgument;
    arr = arrangementOf(layout);
    return vst3::kResultOk;
}

vst3::tresult Component::canProcessSampleSize(int32_t symbolicSampleSize) {
    return symbolicSampleSize == vst3::kSample32 ? vst3::kResultTrue : vst3::kResultFalse;
}

uint32_t Component::getLatencySamples() { return static_cast<uint32_t>(effect->initialDelay); }

// What a VST 2.4 host's effSetSampleRate and effSetBlockSize would have said. That rate is a
// 32-bit float, so the same host rate designs the same filters in every format; an unusable rate
// is kept away from the signal chain by the effect, which stays at a safe one.
vst3::tresult Component::setupProcessing(vst3::ProcessSetup& setup) {
    if (setup.symbolicSampleSize != vst3::kSample32) return vst3::kResultFalse;
    effect->sampleRate = static_cast<double>(static_cast<float>(setup.sampleRate));
    if (setup.maxSamplesPerBlock > 0) effect->maxBlockSize = setup.maxSamplesPerBlock;
    effect->prepared = false;
    return vst3::kResultOk;
}

// Starting to process starts from a clean state too, as effMainsChanged does, before any change
// the first block brings. Hosts may call this on the audio thread: preparing and resetting
// allocate nothing and take no lock, as when the audio entry does them.
vst3::tresult Component::setProcessing(vst3::TBool state) {
    if (state != 0) effect->resume();
    return vst3::kResultOk;
}

uint32_t Component::getTailSamples() { return tailFrames(*effect); }

// The effect reads no transport.
uint32_t Component::getProcessContextRequirements() { return 0; }

void Component::collectChanges(vst3::IParameterChanges* input, int32_t numFrames) {
    changes.clear();
    if (input == nullptr) return;
    const int32_t queues = input->getParameterCount();
    for (int32_t q = 0; q < queues; ++q) {
        vst3::IParamValueQueue* queue = input->getParameterData(q);
        if (queue == nullptr) continue;
        const ListedParameter* parameter = findParameter(queue->getParameterId());
        if (parameter == nullptr) continue;
        const int32_t points = queue->getPointCount();
        for (int32_t p = 0; p < points; ++p) {
            int32_t offset = 0;
            vst3::ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != vst3::kResultOk) continue;
            if (offset < 0) offset = 0;
            if (offset > numFrames) offset = numFrames;
            switch (parameter->kind) {
                case ListedParameter::Effect:
                    changes.keep(offset, parameter->index, static_cast<float>(value));
                    break;
                case ListedParameter::Bypass:
                    changes.keep(offset, effect->enableParameter(), enableValueForBypass(value));
                    break;
                case ListedParameter::Program:
                    // A NaN is ignored, as on every parameter, not read as the first preset.
                    if (std::isnan(value)) break;
                    changes.keep(offset, kProgramChange,
                                 static_cast<float>(presetFromNormalised(value)));
                    break;
            }
        }
    }
}

void Component::sendReports(vst3::IParameterChanges* output) {
    if (output == nullptr) return;
    for (int32_t i = 0; i < reports.size(); ++i) {
        const ParameterReportEntry& report = reports[i];
        const vst3::ParamID id = idOfIndex(report.index);
        const vst3::ParamValue value = id == kBypassId
                                           ? bypassValueForEnable(*effect, report.normalised)
                                           : static_cast<vst3::ParamValue>(report.normalised);
        int32_t queueIndex = 0;
        vst3::IParamValueQueue* queue = output->addParameterData(id, queueIndex);
        int32_t pointIndex = 0;
        if (queue != nullptr) queue->addPoint(report.frame, value, pointIndex);
    }
}

// Outputs that came out as digital silence (the effect asleep) are flagged, on the effect's word
// rather than by reading them, so that the host can skip what follows.
void Component::flagSilentOutputs(vst3::ProcessData& data, bool silent) const {
    if (data.numOutputs < 1 || data.outputs == nullptr) return;
    vst3::AudioBusBuffers& bus = data.outputs[0];
    bus.silenceFlags = 0;
    if (!silent || bus.channelBuffers32 == nullptr) return;
    // Only the channels the effect writes.
    const int32_t written = layout == ChannelLayout::Stereo ? 2 : 1;
    for (int32_t c = 0; c < bus.numChannels && c < written; ++c)
        if (bus.channelBuffers32[c] != nullptr) bus.silenceFlags |= uint64_t{1} << c;
}

vst3::tresult Component::process(vst3::ProcessData& data) {
    if (data.symbolicSampleSize != vst3::kSample32) return vst3::kInvalidArgument;
    // The whole call, not only the effect's blocks: the comparisons around them set the ARM
    // floating-point status flags, which the host gets back as it left them.
    const zar::ScopedFlushToZero flushToZero;
    const int32_t frames = data.numSamples > 0 ? data.numSamples : 0;
    collectChanges(data.inputParameterChanges, frames);
    // No audio: the host only hands over its changes.
    if (frames == 0) {
        applyChanges(*effect, changes);
        return vst3::kResultOk;
    }
    // A bus the host leaves out (or an inactive one, whose buffers may be null) reads as silence
    // and is written nowhere.
    HostAudio audio;
    if (data.numInputs > 0 && data.inputs != nullptr) {
        audio.inputs = data.inputs[0].channelBuffers32;
        audio.numInputs = data.inputs[0].numChannels;
    }
    if (data.numOutputs > 0 && data.outputs != nullptr) {
        audio.outputs = data.outputs[0].channelBuffers32;
        audio.numOutputs = data.outputs[0].numChannels;
    }
    const bool silent = runHostBlock(*effect, layout, audio, frames, changes, reports);
    sendReports(data.outputParameterChanges);
    flagSilentOutputs(data, silent);
    return vst3::kResultOk;
}

}  // namespace host::vst3binding
