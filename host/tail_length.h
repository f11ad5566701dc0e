// How long the effect goes on sounding after its input stops, for formats that ask: the
// latency, and then enough for any filter's and the de-esser's gain to settle.
#pragma once

#include <cstdint>

#include "framework/plugin.h"

namespace host {

constexpr double kSettlingSeconds = 0.25;

inline uint32_t tailFrames(const zar::Plugin& effect) {
    const double rate = effect.sampleRate > 0.0 ? effect.sampleRate : 44100.0;
    return static_cast<uint32_t>(effect.initialDelay) + static_cast<uint32_t>(kSettlingSeconds * rate);
}

}  // namespace host
