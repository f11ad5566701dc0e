// Dry path of the Power crossfade: the raw input delayed by the oversampler's 31 samples, so that
// it lines up with the processed path. A line holds the last 31 inputs, then a block's: the dry
// value of the block's sample i is line[i], and the block's last 31 inputs stay for the next.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "effect/half_band_filter.h"

struct DryDelay {
    static constexpr int32_t kMaxBlock = 128;

    std::array<float, kOversamplerLatency + kMaxBlock> line{};

    void clear() { line.fill(0.0f); }

    // The dry values of a block of n <= kMaxBlock inputs x: element i is sample i's. x is read
    // whole here, so the block's outputs may overwrite it afterwards.
    const float* take(const float* x, int32_t n) {
        std::copy(x, x + n, line.begin() + kOversamplerLatency);
        return line.data();
    }
    // After the block: its last 31 inputs are the next block's first dry values.
    // A copy of a fixed size, a few vector moves (the ranges overlap when n < 31).
    void keep(int32_t n) {
        std::array<float, kOversamplerLatency> last;
        std::memcpy(last.data(), line.data() + n, sizeof last);
        std::memcpy(line.data(), last.data(), sizeof last);
    }
};
