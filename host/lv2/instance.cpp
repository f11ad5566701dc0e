#include "host/lv2/instance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "effect/velvetron.h"
#include "framework/fp_mode.h"
#include "host/lv2/block_length.h"

namespace host::lv2 {
namespace {

// Scratch length when the host announces no longer blocks, and the most a host may ask for.
constexpr uint32_t kDefaultCapacity = 8192;
constexpr uint32_t kLargestCapacity = 1u << 18;
constexpr int32_t kScratchBuffers = 4;  // silence, two discards, the mono input copy

uint32_t scratchCapacity(int32_t announced) {
    if (announced <= static_cast<int32_t>(kDefaultCapacity)) return kDefaultCapacity;
    if (announced >= static_cast<int32_t>(kLargestCapacity)) return kLargestCapacity;
    return static_cast<uint32_t>(announced);
}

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
    const int32_t announced = announcedMaxBlockLength(features);
    instance->capacity = scratchCapacity(announced);
    instance->scratch = static_cast<float*>(
        std::calloc(static_cast<size_t>(instance->capacity) * kScratchBuffers, sizeof(float)));
    if (instance->effect == nullptr || instance->scratch == nullptr ||
        instance->effect->numParameters() > zar::kMaxParameters) {
        destroy(instance);
        return nullptr;
    }
    instance->silence = instance->scratch;
    instance->discard[0] = instance->scratch + instance->capacity;
    instance->discard[1] = instance->scratch + 2 * instance->capacity;
    instance->monoInput = instance->scratch + 3 * instance->capacity;

    zar::Plugin& effect = *instance->effect;
    // What a VST 2.4 host's effSetSampleRate and effSetBlockSize would have said. That rate is a
    // 32-bit float, so the same host rate designs the same filters in both formats.
    effect.sampleRate = static_cast<double>(static_cast<float>(sampleRate));
    if (announced > 0) effect.maxBlockSize = announced;
    effect.prepared = false;

    instance->numParameters = effect.numParameters();
    for (int32_t i = 0; i < instance->numParameters; ++i) {
        const zar::ParameterSpec& spec = effect.parameterSpec(i);
        instance->defaults[i] = spec.defaultValue;
        instance->applied[i] = std::nanf("");
    }
    effect.setParameterReport(&Instance::report, instance);
    return instance;
}

void Instance::destroy(Instance* instance) { delete instance; }

Instance::~Instance() {
    delete effect;
    std::free(scratch);
}

void Instance::connect(uint32_t port, void* data) {
    float* buffer = static_cast<float*>(data);
    if (port < firstOutputPort(variant)) {
        audioIn[port - firstInputPort(variant)] = buffer;
    } else if (port < firstControlPort(variant)) {
        audioOut[port - firstOutputPort(variant)] = buffer;
    } else if (port < latencyPort(variant, numParameters)) {
        controls[port - firstControlPort(variant)] = buffer;
    } else if (port == latencyPort(variant, numParameters)) {
        latency = buffer;
    }
}

void Instance::activate() {
    effect->resume();
    // The controls are only readable in run: the first block after switching on starts from a
    // reset that sees them.
    effect->resetRequested.store(true, std::memory_order_release);
}

void Instance::applyControls() {
    for (int32_t i = 0; i < numParameters; ++i) {
        if (effect->isReadout(i)) continue;
        const float value = controls[i] != nullptr ? *controls[i] : defaults[i];
        if (std::isnan(value) || value == applied[i]) continue;
        applied[i] = value;
        effect->setParameterPlain(i, value);
    }
}

// The effect's reports, on the audio thread inside processBlock: a readout that moved reaches its
// output port at the moment a VST 2.4 host would hear of it. Reports of controls (after a reset)
// are the host's own values and need no answer.
void Instance::report(void* context, int32_t index, float normalised) {
    Instance& self = *static_cast<Instance*>(context);
    if (index < 0 || index >= self.numParameters || !self.effect->isReadout(index) ||
        self.controls[index] == nullptr)
        return;
    *self.controls[index] = self.effect->parameterSpec(index).toPlain(normalised);
}

void Instance::processChunk(uint32_t offset, uint32_t frames) {
    float* inputs[2];
    float* outputs[2];
    const auto at = [offset](float* buffer, float* standIn) {
        return buffer != nullptr ? buffer + offset : standIn;
    };
    if (variant == Variant::Stereo) {
        for (int c = 0; c < 2; ++c) {
            inputs[c] = at(audioIn[c], silence);
            outputs[c] = at(audioOut[c], discard[c]);
        }
    } else {
        // The stereo chain with the mono signal on both inputs; its left output is the mono
        // output. An input that is also the output is copied first, so that nothing the chain
        // writes can reach what it still reads.
        float* in = at(audioIn[0], silence);
        float* out = at(audioOut[0], discard[0]);
        if (in == out) {
            std::memcpy(monoInput, in, frames * sizeof(float));
            in = monoInput;
        }
        inputs[0] = inputs[1] = in;
        outputs[0] = out;
        outputs[1] = discard[1];
    }
    effect->processBlock(inputs, outputs, static_cast<int32_t>(frames));
}

void Instance::run(uint32_t frames) {
    const zar::ScopedFlushToZero flushToZero;
    if (latency != nullptr) *latency = static_cast<float>(effect->initialDelay);
    if (frames == 0) return;
    applyControls();

    // The host's buffers are used as they are whenever they are all there, so a block reaches the
    // effect whole; stand-ins limit a block to their length.
    const bool standIns = variant == Variant::Mono || audioIn[0] == nullptr ||
                          audioIn[1] == nullptr || audioOut[0] == nullptr ||
                          audioOut[1] == nullptr;
    const uint32_t piece = standIns ? capacity : frames;
    for (uint32_t offset = 0; offset < frames; offset += piece)
        processChunk(offset, frames - offset < piece ? frames - offset : piece);
}

}  // namespace host::lv2
