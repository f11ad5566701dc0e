#include "effect/idle_sleep.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "math/portable_math.h"

namespace {

constexpr float kDetectorRange = 24.412146f;  // ln(4e10): envelope 4 down to 1e-10

// Whether every sample is 0 of either sign or subnormal, as a comparison with 0 sees it under the
// flush-to-zero mode on every processor: such a sample has no exponent bits, so the samples' bits
// are ORed, four words at a time in four chains, a chunk at a time, with a look at the exponent
// between chunks (chunks long enough that the look, a reduction across the words, costs little
// beside them). A null channel is silent.
using FourWords = uint32_t __attribute__((vector_size(16)));

bool allZero(const float* x, int32_t frames) {
    constexpr int32_t kChunk = 64;
    constexpr uint32_t kExponent = 0x7F800000u;
    if (x == nullptr) return true;
    int32_t i = 0;
    for (; i + kChunk <= frames; i += kChunk) {
        FourWords chains[4] = {};
        for (int32_t j = 0; j < kChunk; j += 16) {
            for (int32_t c = 0; c < 4; ++c) {
                FourWords words;
                std::memcpy(&words, x + i + j + 4 * c, sizeof words);
                chains[c] |= words;
            }
        }
        const FourWords all = (chains[0] | chains[1]) | (chains[2] | chains[3]);
        if (((all[0] | all[1] | all[2] | all[3]) & kExponent) != 0) return false;
    }
    uint32_t bits = 0;
    for (; i < frames; ++i) bits |= std::bit_cast<uint32_t>(x[i]);
    return (bits & kExponent) == 0;
}

}  // namespace

void IdleSleep::prepare(float deEssRelease, int32_t latency) {
    holdLength = kShortHold;
    const float samples = std::ceil(-kDetectorRange / math::logf(1.0f - deEssRelease));
    tailLength = static_cast<int32_t>(samples) + latency;
}

void IdleSleep::reset() {
    asleep = false;
    silentRun = 0;
    skippedWhileAsleep = 0;
}

bool IdleSleep::inputSilent(const float* left, const float* right, int32_t frames) {
    return allZero(left, frames) && allZero(right, frames);
}

float IdleSleep::outputPeak(const float* left, const float* right, int32_t frames) {
    float peak = 0.0f;
    if (left == nullptr || right == nullptr) {
        const float* channel = left != nullptr ? left : right;
        for (int32_t i = 0; channel != nullptr && i < frames; ++i)
            peak = std::max(peak, std::fabs(channel[i]));
        return peak;
    }
    for (int32_t i = 0; i < frames; ++i) {
        peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
    }
    return peak;
}

bool IdleSleep::snapshotMatches(const ControlCells& cells) const {
    for (int32_t i = 0; i < kNumParameters; ++i) {
        if (sleepSnapshot[i] != cells[i]) return false;
    }
    return true;
}

void IdleSleep::fallAsleep(const ControlCells& cells) {
    asleep = true;
    sleepSnapshot = cells;
}

int64_t IdleSleep::wake() {
    if (!asleep) skippedWhileAsleep = 0;
    asleep = false;
    const int64_t skipped = skippedWhileAsleep;
    // Spent at once: should the effect fall asleep again at the end of this very block, the
    // next wake-up must not advance the cycle by these samples a second time.
    skippedWhileAsleep = 0;
    return skipped;
}

bool IdleSleep::mayCount(bool silent, bool deEsserActive) {
    const int32_t hold = (deEsserActive && tailLength > kShortHold) ? tailLength : kShortHold;
    bool ok = true;
    if (hold != holdLength) {
        ok = hold < holdLength;
        holdLength = hold;
    }
    if (!(ok && silent)) {
        silentRun = 0;
        return false;
    }
    return true;
}
