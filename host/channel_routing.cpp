#include "host/channel_routing.h"

#include <cstdlib>
#include <cstring>

namespace host {
namespace {

constexpr int32_t kSmallestCapacity = 8192;
constexpr int32_t kLargestCapacity = 1 << 18;
constexpr int32_t kScratchBuffers = 4;  // silence, two discards, the mono input copy

float* channel(const float* const* buffers, int32_t count, int32_t index) {
    return buffers != nullptr && index < count ? const_cast<float*>(buffers[index]) : nullptr;
}

}  // namespace

ChannelRouting::~ChannelRouting() { std::free(scratch); }

bool ChannelRouting::prepare(int32_t maxFrames) {
    int32_t wanted = maxFrames < kSmallestCapacity ? kSmallestCapacity : maxFrames;
    if (wanted > kLargestCapacity) wanted = kLargestCapacity;
    if (scratch != nullptr && wanted <= frames) return true;
    auto* fresh = static_cast<float*>(
        std::calloc(static_cast<size_t>(wanted) * kScratchBuffers, sizeof(float)));
    if (fresh == nullptr) return scratch != nullptr;
    std::free(scratch);
    scratch = fresh;
    frames = wanted;
    silence = scratch;
    discard[0] = scratch + frames;
    discard[1] = scratch + 2 * static_cast<size_t>(frames);
    monoInput = scratch + 3 * static_cast<size_t>(frames);
    return true;
}

int32_t ChannelRouting::pieceLimit(ChannelLayout layout, const HostAudio& audio) const {
    const bool allThere = layout == ChannelLayout::Stereo &&
                          channel(audio.inputs, audio.numInputs, 0) != nullptr &&
                          channel(audio.inputs, audio.numInputs, 1) != nullptr &&
                          channel(audio.outputs, audio.numOutputs, 0) != nullptr &&
                          channel(audio.outputs, audio.numOutputs, 1) != nullptr;
    // The host's buffers are used as they are whenever they are all there, so a block reaches
    // the effect whole.
    return allThere ? INT32_MAX : frames;
}

void ChannelRouting::route(ChannelLayout layout, const HostAudio& audio, int32_t offset,
                           int32_t length, float* inputs[2], float* outputs[2]) {
    const auto at = [offset](float* buffer, float* standIn) {
        return buffer != nullptr ? buffer + offset : standIn;
    };
    if (layout == ChannelLayout::Stereo) {
        for (int32_t c = 0; c < 2; ++c) {
            inputs[c] = at(channel(audio.inputs, audio.numInputs, c), silence);
            outputs[c] = at(channel(audio.outputs, audio.numOutputs, c), discard[c]);
        }
        return;
    }
    float* in = at(channel(audio.inputs, audio.numInputs, 0), silence);
    float* out = at(channel(audio.outputs, audio.numOutputs, 0), discard[0]);
    if (in == out) {
        std::memcpy(monoInput, in, static_cast<size_t>(length) * sizeof(float));
        in = monoInput;
    }
    inputs[0] = inputs[1] = in;
    outputs[0] = out;
    outputs[1] = discard[1];
}

}  // namespace host
