// A cell's value in the parameter's own units as a host shows it: the plain value with the fewest
// decimals that maps back to exactly the same cell. The cell is a 32-bit float, so its plain image
// is often a hair off a round number (0 dB shows as 3.58e-07 dB); the tidier number stands for the
// same cell, so neither the sound nor the saved state can tell them apart.
#pragma once

#include <cmath>

#include "framework/plugin.h"

namespace host {

inline double tidyPlain(const zar::ParameterSpec& spec, float normalised) {
    const float plain = spec.toPlain(normalised);
    if (!std::isfinite(plain)) return plain;
    double scale = 1.0;
    for (int decimals = 0; decimals <= 6; ++decimals, scale *= 10.0) {
        const double rounded = std::round(static_cast<double>(plain) * scale) / scale;
        if (spec.toNormalised(static_cast<float>(rounded)) == normalised) return rounded + 0.0;  // no -0
    }
    return plain;
}

}  // namespace host
