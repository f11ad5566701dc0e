#include "host/lv2/instance.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "effect/velvetron.h"
#include "framework/fp_mode.h"
#include "host/lv2/block_length.h"

namespace host::lv2 {
namespace {

// The longest block the effect takes in one call (its frame count is a signed 32-bit number, as
// VST 2.4's is). Only a block of 8 GiB a channel or more is handed on in pieces.
constexpr uint32_t kLongestBlock = 0x7FFFFFFF;

// Null when the effect cannot be built; the effect's code allocates only with nothrow new, which
// answers null when memory runs out.
zar::Plugin* createEffect() { return new (std::nothrow) Velvetron(); }

}  // namespace

Instance* Instance::create(Variant variant, double sampleRate,
                           const LV2_Feature* const* features) {
    Instance* instance = new (std::nothrow) Instance();
    if (instance == nullptr) return nullptr;
    instance->variant = variant;
    instance->effect = createEffect();
    if (instance->effect == nullptr || instance->effect->numParameters() > zar::kMaxParameters) {
        destroy(instance);
        return nullptr;
    }
    const int32_t announced = announcedMaxBlockLength(features);

    zar::Plugin& effect = *instance->effect;
    // What a VST 2.4 host's effSetSampleRate and effSetBlockSize would have said. That rate is a
    // 32-bit float, so the same host rate designs the same filters in both formats.
    effect.sampleRate = static_cast<double>(static_cast<float>(sampleRate));
    if (announced > 0) effect.maxBlockSize = announced;
    effect.prepared = false;
    effect.setChannelArrangement(variant == Variant::Stereo ? zar::ChannelArrangement::Stereo
                                                            : zar::ChannelArrangement::Mono);

    instance->numParameters = effect.numParameters();
    instance->firstSet = effect.firstSetSize();
    for (int32_t i = 0; i < instance->numParameters; ++i) {
        const zar::ParameterSpec& spec = effect.parameterSpec(i);
        instance->defaults[i] = spec.defaultValue;
        instance->applied[i] = std::nanf("");
        if (spec.role != zar::ParameterRole::Readout) {
            instance->controlIndexes[instance->numControls++] = i;
        } else {
            instance->readoutIndexes[instance->numReadouts++] = i;
        }
        // The inline display shows the readouts by their units: the VU's, and the glow's none.
        if (spec.role == zar::ParameterRole::Readout) {
            if (std::strcmp(spec.unit, "VU") == 0)
                instance->vuIndex = i;
            else
                instance->glowIndex = i;
        }
    }
    instance->inlineDisplay.setHost(features);
    return instance;
}

void Instance::destroy(Instance* instance) { delete instance; }

Instance::~Instance() { delete effect; }

void Instance::connect(uint32_t port, void* data) {
    float* buffer = static_cast<float*>(data);
    if (port < firstOutputPort(variant)) {
        audioIn[port - firstInputPort(variant)] = buffer;
    } else if (port < firstControlPort(variant)) {
        audioOut[port - firstOutputPort(variant)] = buffer;
    } else if (port == latencyPort(variant, firstSet)) {
        latency = buffer;
    } else if (const int32_t index = parameterOfPort(variant, port, numParameters, firstSet); index >= 0) {
        controls[index] = buffer;
    }
}

void Instance::activate() {
    effect->resume();
    // The controls are only readable in run: the first block after switching on starts from a
    // reset that sees them.
    effect->resetRequested.store(true, std::memory_order_release);
}

void Instance::applyControls() {
    for (int32_t k = 0; k < numControls; ++k) {
        const int32_t i = controlIndexes[k];
        const float value = controls[i] != nullptr ? *controls[i] : defaults[i];
        if (std::isnan(value) || value == applied[i]) continue;
        applied[i] = value;
        effect->setParameterPlain(i, value);
    }
}

// The readouts as the effect last stored them, which is what it last reported to a VST 2.4
// host: on every run, an empty one included, so a host that refills its output ports between
// runs always reads the current values.
void Instance::writeReadouts() {
    for (int32_t k = 0; k < numReadouts; ++k) {
        const int32_t i = readoutIndexes[k];
        if (controls[i] == nullptr) continue;
        // Converted again only when the cell moved, which a sleeping effect's seldom do.
        const uint32_t cell = std::bit_cast<uint32_t>(effect->getParameter(i));
        if (!readoutKnown[k] || cell != readoutCells[k]) {
            readoutCells[k] = cell;
            readoutPlains[k] = effect->plainValue(i);
            readoutKnown[k] = true;
        }
        *controls[i] = readoutPlains[k];
    }
}

void Instance::run(uint32_t frames) {
    const zar::ScopedFlushToZero flushToZero;
    if (latency != nullptr) *latency = static_cast<float>(effect->initialDelay);
    if (frames > 0) applyControls();

    // The mono plug-in is the stereo chain with its input on both sides and its left output.
    float* inputs[2] = {audioIn[0], variant == Variant::Stereo ? audioIn[1] : audioIn[0]};
    float* outputs[2] = {audioOut[0], variant == Variant::Stereo ? audioOut[1] : nullptr};
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = frames - done < kLongestBlock ? frames - done : kLongestBlock;
        float* in[2];
        float* out[2];
        for (int c = 0; c < 2; ++c) {
            in[c] = inputs[c] != nullptr ? inputs[c] + done : nullptr;
            out[c] = outputs[c] != nullptr ? outputs[c] + done : nullptr;
        }
        effect->processBlock(in, out, static_cast<int32_t>(n));
        done += n;
    }
    writeReadouts();
    if (vuIndex >= 0 && glowIndex >= 0)
        inlineDisplay.readoutsChanged(effect->getParameter(vuIndex), effect->getParameter(glowIndex));
}

InlineDisplayImage* Instance::renderInline(uint32_t width, uint32_t maxHeight) {
    if (vuIndex < 0 || glowIndex < 0) return nullptr;
    return inlineDisplay.render(width, maxHeight, effect->plainValue(vuIndex), effect->plainValue(glowIndex));
}

}  // namespace host::lv2
