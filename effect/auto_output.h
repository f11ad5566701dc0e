// Auto Output: the loudness the chain takes off (or adds) at a Drive, per engine and Flair, given
// back as a gain in decibels, so that turning Drive changes the colour and not the loudness. A
// fixed function of the controls, not a measurement of the signal: it adds no latency and cannot
// pump. The table (auto_output_table.h) is measured through the chain itself on pink noise and
// music at -18 LUFS (tools/measure_auto_output.cpp); a saturator's loss grows with the signal's
// level, so louder material comes out somewhat quieter at high Drive, quieter material somewhat
// louder. Between the table's points the compensation is interpolated linearly in decibels.
#pragma once

#include <cstdint>

#include "effect/auto_output_table.h"

// Compensation in dB for an engine (0 Beast, 1 Beauty) and Flair (0 Off, 1 On) at a Drive in dB
// (limited to the table).
inline float autoOutputDb(int32_t engine, int32_t flair, float driveDb) {
    const AutoOutputRow& table = kAutoOutputDb[engine != 0 ? 1 : 0][flair != 0 ? 1 : 0];
    constexpr int32_t kLast = kAutoOutputPoints - 1;
    const float x = (driveDb - kAutoOutputFirstDriveDb) / kAutoOutputDriveStepDb;
    if (!(x > 0.0f)) return table[0];  // also NaN
    if (x >= static_cast<float>(kLast)) return table[kLast];
    const auto i = static_cast<int32_t>(x);
    const float fraction = x - static_cast<float>(i);
    return table[i] + fraction * (table[i + 1] - table[i]);
}
