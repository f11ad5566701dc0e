// Dry path of the Power crossfade: the raw input delayed by the oversampler's 31 samples.
// A 64-entry ring written at w and read at w + 33 (= w - 31 mod 64), so the value read is the
// input of 31 samples earlier and lines up with the processed path.
#pragma once

#include <array>
#include <cstdint>

#include "effect/half_band_filter.h"

struct DryDelay {
    static constexpr int32_t kSize = 64;
    static constexpr int32_t kMask = kSize - 1;
    static constexpr int32_t kReadOffset = kSize - kOversamplerLatency;

    std::array<float, kSize> ring{};
    int32_t writeIndex = 0;

    void clear() {
        ring.fill(0.0f);
        writeIndex = 0;
    }

    // Stores x and returns the input of 31 samples earlier.
    float step(float x) {
        ring[writeIndex] = x;
        const float dry = ring[(writeIndex + kReadOffset) & kMask];
        writeIndex = (writeIndex + 1) & kMask;
        return dry;
    }
};
