// One block from any format's audio entry into the effect: preparation and reset on demand, the
// MIDI queue, the host's transport and output clearing, with flush-to-zero on. Allocates nothing
// and takes no lock.
#include <algorithm>

#include "framework/fp_mode.h"
#include "framework/plugin.h"

namespace zar {
namespace {

bool isInput(const float* buffer, float* const* inputs, int32_t numInputs) {
    if (inputs == nullptr) return false;
    float* const* end = inputs + std::max(numInputs, 0);
    return std::find(inputs, end, buffer) != end;
}

}  // namespace

void clearSeparateOutputs(const ProcessContext& context, int32_t firstChannel) {
    if (context.outputs == nullptr) return;
    for (int32_t channel = std::max(firstChannel, 0); channel < context.numOutputs; ++channel) {
        float* output = context.outputs[channel];
        if (output == nullptr || isInput(output, context.inputs, context.numInputs)) continue;
        std::fill(output, output + context.numFrames, 0.0f);
    }
}

void Plugin::processBlock(float** inputs, float** outputs, int32_t numFrames) {
    silentOutput = false;
    if (numFrames < 1) return;
    const ScopedFlushToZero flushToZero;

    if (maxBlockSize < 1) maxBlockSize = numFrames;
    prepareIfNeeded();
    if (resetRequested.exchange(false, std::memory_order_acq_rel)) reset();
    maxBlockSize = std::max(maxBlockSize, numFrames);
    sortAndBoundMidi(numFrames);

    ProcessContext context;
    context.inputs = inputs;
    context.outputs = outputs;
    context.numInputs = numInputs;
    context.numOutputs = numOutputs;
    context.numFrames = numFrames;
    context.events = midiEvents.data();
    context.numEvents = numMidiEvents;
    context.sampleRate = sampleRate;
    if (transportQuery != nullptr) transportQuery(transportQueryContext, context);
    // Outputs that are not also inputs start the block silent, unless the effect writes them.
    if (!processWritesOutputs) clearSeparateOutputs(context);
    outputsUnwritten = false;

    process(context);
    if (processWritesOutputs && outputsUnwritten) clearSeparateOutputs(context);
    numMidiEvents = 0;
}

}  // namespace zar
