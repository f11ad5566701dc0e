// How long the effect goes on sounding after its input stops, for formats that ask: the
// latency, and then enough for any filter's and the de-esser's gain to settle.
#pragma once

#include <cstdint>

#include "framework/plugin.h"

namespace host {

constexpr double kSettlingSeconds = 0.25;
// Above this rate the effect designs its filters for a rate it knows, so no longer tail is
// needed; the bound also keeps the count far from the top of 32 bits, which VST 3 and CLAP read
// as a tail that never ends.
constexpr double kHighestTailRate = 1000000.0;

inline uint32_t tailFrames(const zar::Plugin& effect) {
    const double rate = effect.sampleRate > 0.0 ? effect.sampleRate : 44100.0;  // NaN too
    const double bounded = rate < kHighestTailRate ? rate : kHighestTailRate;
    const int32_t latency = effect.initialDelay > 0 ? effect.initialDelay : 0;
    return static_cast<uint32_t>(latency) + static_cast<uint32_t>(kSettlingSeconds * bounded);
}

}  // namespace host
