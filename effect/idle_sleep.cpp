/*
 * Tracks how long the input has been silent and hands back the time slept through. At block end
 * mayCount must run before count, which compares silentRun with the holdLength chosen there.
 * fallAsleep stores the controls that snapshotMatches later compares, and wake returns what skip
 * added up.
 */
#include "effect/idle_sleep.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effect/silence_passes.h"
#include "math/portable_math.h"

namespace {

constexpr float kDetectorRange = 24.412146f;  // ln(4e10): envelope 4 down to 1e-10

}  // namespace

void IdleSleep::prepare(float deEssRelease, int32_t latency) {
    holdLength = kShortHold;
    // Needs a release above 0 and below 1, so that the logarithm is negative and finite. A release
    // of 0.5 gives 24.41 / 0.693 = 35.2, hence 36 samples.
    const float samples = std::ceil(-kDetectorRange / math::logf(1.0f - deEssRelease));
    tailLength = static_cast<int32_t>(samples) + latency;
}

void IdleSleep::reset() {
    asleep = false;
    silentRun = 0;
    skippedWhileAsleep = 0;
}

bool IdleSleep::inputSilent(const float* left, const float* right, int32_t frames) {
    return allSilent<4>(left, frames) && allSilent<4>(right, frames);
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
        // Exact comparison: the smallest control change ends the match, and a not-a-number never
        // matches.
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
        // A shorter hold keeps the samples already counted; a longer one, say 8192 to 20000,
        // restarts from zero, and this block is not counted.
        ok = hold < holdLength;
        holdLength = hold;
    }
    if (!(ok && silent)) {
        silentRun = 0;
        return false;
    }
    return true;
}
