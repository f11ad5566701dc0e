// A sub-block's track of values that often rests at one value for many sub-blocks (a settled
// control, an engine's silent output): it remembers which value its first values hold, so that a
// resting track is written once rather than in every sub-block.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

template <int32_t kLength>
struct RestingTrack {
    std::array<float, kLength> values;
    // The first heldLength values are the float with the bits heldBits.
    uint32_t heldBits = 0;
    int32_t heldLength = 0;

    const float* data() const { return values.data(); }
    float operator[](int32_t i) const { return values[i]; }

    // The first n values set to v, unless they hold it already (to the bit: +0 and -0 differ).
    void fill(float v, int32_t n) {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        if (heldBits == bits && heldLength >= n) return;
        std::fill(values.begin(), values.begin() + n, v);
        heldBits = bits;
        heldLength = n;
    }
    // The values, to be written one by one: nothing is known of them any more.
    float* overwrite() {
        heldLength = 0;
        return values.data();
    }
};
