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

    // W = V::kWidth steps at once in the float lane set V: x[0 .. W-1] in, their dry values out.
    // Where neither the stores nor the reads wrap around the ring, one store and one load; the
    // two never overlap (they are 31 samples apart, and W is less).
    template <class V>
    typename V::Vec stepLanes(const float* x) {
        constexpr int32_t W = V::kWidth;
        static_assert(W < kOversamplerLatency);
        if constexpr (W == 1) return step(*x);
        const int32_t readIndex = (writeIndex + kReadOffset) & kMask;
        if (writeIndex + W <= kSize && readIndex + W <= kSize) [[likely]] {
            V::store(ring.data() + writeIndex, V::load(x));
            writeIndex = (writeIndex + W) & kMask;
            return V::load(ring.data() + readIndex);
        }
        alignas(32) float dry[W];
        for (int32_t l = 0; l < W; ++l) dry[l] = step(x[l]);
        return V::load(dry);
    }
};
