#include "host/channel_routing.h"

namespace host {

namespace {

float* channelAt(const float* const* buffers, int32_t count, int32_t index, int32_t offset) {
    if (buffers == nullptr || index >= count || buffers[index] == nullptr) return nullptr;
    return const_cast<float*>(buffers[index]) + offset;
}

}  // namespace

void routeChannels(ChannelLayout layout, const HostAudio& audio, int32_t offset,
                   float* inputs[2], float* outputs[2]) {
    if (layout == ChannelLayout::Stereo) {
        for (int32_t c = 0; c < 2; ++c) {
            inputs[c] = channelAt(audio.inputs, audio.numInputs, c, offset);
            outputs[c] = channelAt(audio.outputs, audio.numOutputs, c, offset);
        }
        return;
    }
    // The chain reads each sub-block of both inputs before it writes the outputs, so the mono
    // input may also be the mono output.
    inputs[0] = inputs[1] = channelAt(audio.inputs, audio.numInputs, 0, offset);
    outputs[0] = channelAt(audio.outputs, audio.numOutputs, 0, offset);
    outputs[1] = nullptr;
}

}  // namespace host
