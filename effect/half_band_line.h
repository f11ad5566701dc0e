// The block filters' state: a half-band filter's inputs in time order, the last kHistory of them
// and then a sub-block's, so that a sub-block is written right after the history it is filtered
// with, and the next finds its history where it reads it: only the newest kHistory inputs move
// to the front after each sub-block.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

struct HalfBandLine {
    static constexpr int32_t kHistory = 32;  // the most any output reads back
    static constexpr int32_t kMaxBlock = 128;

    alignas(32) std::array<float, kHistory + kMaxBlock> values{};

    // Where a sub-block's inputs go, kHistory older ones before them.
    float* block() { return values.data() + kHistory; }
    void clear() { values.fill(0.0f); }
    // After a sub-block of n inputs went through: its newest kHistory inputs are the history
    // (through a copy of a fixed size, which the compiler writes out in a few vector moves; the
    // two ranges overlap when n < kHistory).
    void keep(int32_t n) {
        std::array<float, kHistory> newest;
        std::memcpy(newest.data(), values.data() + n, sizeof newest);
        std::memcpy(values.data(), newest.data(), sizeof newest);
    }
};

// A decimator's two input phases at the doubled rate: u0 (even) and u1 (odd) of each pair.
struct HalfBandDecimatorLines {
    HalfBandLine even, odd;

    void clear() {
        even.clear();
        odd.clear();
    }
    void keep(int32_t n) {
        even.keep(n);
        odd.keep(n);
    }
};
