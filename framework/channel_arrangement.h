// How a binding connects the host's channels to an effect with two inputs and two outputs.
//   Stereo  the host's two channels, each its own input and output
//   Mono    one host channel: input 0 and output 0; the effect sounds as its left channel would
//           with that signal on both inputs, and reads no input 1 and writes no output 1
// The binding sets it before audio runs (or while it is stopped), not per block: a stereo host
// may pass one buffer for both channels for a while, and each channel keeps its own state.
#pragma once

#include <cstdint>

namespace zar {

enum class ChannelArrangement : uint8_t { Stereo, Mono };

}  // namespace zar
