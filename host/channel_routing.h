// The effect's stereo chain seen through a host's channels. Stereo passes the host's buffers
// straight through; mono runs the chain with its one signal on both inputs and keeps the left
// output (so a mono instance sounds exactly as the stereo chain's left channel would); the
// binding also tells the effect its arrangement, so that it runs only the left channel. A buffer
// the host leaves out is passed on as null, which the effect reads as silence or writes nowhere,
// so a block is never cut for want of a stand-in.
#pragma once

#include <cstdint>

#include "framework/channel_arrangement.h"

namespace host {

using ChannelLayout = zar::ChannelArrangement;

// One host block's audio: the channel pointers as the host gave them (any may be null).
struct HostAudio {
    float* const* inputs = nullptr;
    int32_t numInputs = 0;
    float* const* outputs = nullptr;
    int32_t numOutputs = 0;
};

// The chain's two inputs and outputs for the frames of `audio` from `offset` on.
void routeChannels(ChannelLayout layout, const HostAudio& audio, int32_t offset,
                   float* inputs[2], float* outputs[2]);

}  // namespace host
