// Idle sleep: once the input has been digital silence long enough for every tail in the chain to
// have died away, and nothing glides any more, whole silent blocks are skipped (outputs zeroed,
// only the meters advance) until a non-zero input sample or a changed control arrives.
//
//   hold       = tailLength while the de-esser is active (and that is longer), else 8192 samples
//   tailLength = ceil(-ln(4e10) / ln(1 - deEssRelease)) + 31: the de-esser detector falling from
//                4 to 1e-10 at its release rate, plus the oversampler's 31 samples of latency
#pragma once

#include <array>
#include <cstdint>

#include "effect/parameter_index.h"

using ControlCells = std::array<float, kNumParameters>;

struct IdleSleep {
    // Glossary: silentRun counts samples of consecutive silent, settled blocks; skippedWhileAsleep
    // the samples skipped since falling asleep; holdLength the hold the previous block used.
    bool asleep = false;
    ControlCells sleepSnapshot{};
    int64_t silentRun = 0;
    int64_t skippedWhileAsleep = 0;
    int32_t holdLength = kShortHold;
    int32_t tailLength = kShortHold;

    static constexpr int32_t kShortHold = 8192;
    static constexpr float kSilentPeak = 1e-7f;
    static constexpr float kEnvelopeLimit = 4.0f;

    // latency: samples the chain delays its input by, which the tail adds to.
    void prepare(float deEssRelease, int32_t latency);
    void reset();

    // True when both channels hold only zeros (of either sign) and subnormals, which the
    // flush-to-zero mode reads as zeros; a block of no frames, and an absent (null) channel, are
    // silent.
    static bool inputSilent(const float* left, const float* right, int32_t frames);
    // The largest magnitude in the channels given (a null one is left out).
    static float outputPeak(const float* left, const float* right, int32_t frames);

    // The controls still match the snapshot taken when sleep began.
    bool snapshotMatches(const ControlCells& cells) const;
    void fallAsleep(const ControlCells& cells);
    // Counts a skipped block.
    void skip(int32_t frames) { skippedWhileAsleep += frames; }
    // Block start of a processed block: wakes up and returns the samples skipped while asleep,
    // by which the de-esser's cycle must move on.
    int64_t wake();

    // Block end, first steps: picks the hold, restarts the count when it grew, and says whether
    // the block can count at all (silent input, hold not longer than before). The de-esser's tail
    // counts only while it is active.
    bool mayCount(bool silent, bool deEsserActive);
    void interrupt() { silentRun = 0; }
    // Adds the block and says whether the hold is reached.
    bool count(int32_t frames) {
        silentRun += frames;
        return silentRun >= holdLength;
    }
};
