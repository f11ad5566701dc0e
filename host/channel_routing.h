// The effect's stereo chain seen through a host's channels. Stereo passes the host's buffers
// straight through; mono runs the chain with its one signal on both inputs and keeps the left
// output (so a mono instance sounds exactly as the stereo chain's left channel would); a buffer
// the host leaves out gets a stand-in (silence to read, somewhere to write). The stand-ins are
// allocated by prepare, on a control thread, and hold `capacity` frames: blocks that need them
// run in pieces of at most that length.
#pragma once

#include <cstdint>

namespace host {

enum class ChannelLayout : uint8_t { Stereo, Mono };

// One host block's audio: the channel pointers as the host gave them (any may be null).
struct HostAudio {
    float* const* inputs = nullptr;
    int32_t numInputs = 0;
    float* const* outputs = nullptr;
    int32_t numOutputs = 0;
};

class ChannelRouting {
public:
    ChannelRouting() = default;
    ~ChannelRouting();
    ChannelRouting(const ChannelRouting&) = delete;
    ChannelRouting& operator=(const ChannelRouting&) = delete;

    // Makes room for stand-ins of at least `maxFrames` frames (a few thousand at the least);
    // false when memory cannot be had, which keeps the old room. Control thread, audio stopped.
    bool prepare(int32_t maxFrames);
    int32_t capacity() const { return frames; }

    // The longest piece that frames of `audio` laid out as `layout` may run in at once.
    int32_t pieceLimit(ChannelLayout layout, const HostAudio& audio) const;
    // The chain's two inputs and outputs for `length` frames of `audio` from `offset`, with
    // `length` at most pieceLimit. A mono input that is also the output is copied first, so that
    // nothing the chain writes can reach what it still reads.
    void route(ChannelLayout layout, const HostAudio& audio, int32_t offset, int32_t length,
               float* inputs[2], float* outputs[2]);

private:
    float* scratch = nullptr;
    int32_t frames = 0;
    float* silence = nullptr;
    float* discard[2] = {nullptr, nullptr};
    float* monoInput = nullptr;
};

}  // namespace host
