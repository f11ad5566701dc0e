// A host's bypass button drives the effect's enable switch (its latency-matched bypass, on =
// processing) with the opposite sense: bypassed is the switch off. Both are two-state, so a
// value is bypassed from one half up, whichever way it is read.
#pragma once

#include <cmath>
#include <limits>

#include "framework/plugin.h"

namespace host {

inline bool isBypassed(double bypassValue) { return bypassValue >= 0.5; }

// The enable switch's normalised value for a host's bypass value. A NaN stays NaN, which every
// writer of a cell ignores, as it does on every other parameter.
inline float enableValueForBypass(double bypassValue) {
    if (std::isnan(bypassValue)) return std::numeric_limits<float>::quiet_NaN();
    return isBypassed(bypassValue) ? 0.0f : 1.0f;
}

// The host's bypass value (0 or 1) for the enable switch's normalised value.
inline double bypassValueForEnable(const zar::Plugin& effect, float enableValue) {
    const int32_t index = effect.enableParameter();
    if (index < 0) return 0.0;
    return zar::discreteIndex(effect.parameterSpec(index), enableValue) == 0 ? 1.0 : 0.0;
}

}  // namespace host
