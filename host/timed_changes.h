// Parameter changes a host times within its block, kept in the framework's terms (a parameter
// index or a preset number) until the block runs. Room for them is part of the object, so
// collecting and sorting them on the audio thread allocates nothing.
//
// The last slots are kept for where each target ends up: once the changes fill the rest, a
// change goes into its target's own slot there, at its frame, replacing the target's earlier
// one. However many changes a host sends, every target that changed reaches its last value at
// the frame the host gave it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/plugin.h"

namespace host {

struct TimedChange {
    // Where the change takes effect: frames from the start of the host's block.
    int32_t frame = 0;
    // A parameter index, or kProgramChange.
    int32_t target = 0;
    // The parameter's normalised value, or the preset number.
    float value = 0.0f;
    // Arrival order, kept among changes at the same frame.
    uint32_t order = 0;
};

// The target of a change that selects a factory preset.
constexpr int32_t kProgramChange = -1;

class TimedChanges {
public:
    static constexpr int32_t kCapacity = 4096;
    // One slot per target a change can have: every parameter and the program change.
    static constexpr int32_t kFinalSlots = zar::kMaxParameters + 1;

    void clear() {
        count = 0;
        arrivals = 0;
    }
    // Appends a change; past the timed room, the change takes its target's final slot (a target
    // outside the effect's range, which no final slot holds, is then dropped).
    void keep(int32_t frame, int32_t target, float value);
    int32_t size() const { return count; }
    const TimedChange& operator[](int32_t i) const { return changes[static_cast<size_t>(i)]; }
    // Orders the changes by frame, those at the same frame as they arrived.
    void sortByFrame();

private:
    static constexpr int32_t kTimedRoom = kCapacity - kFinalSlots;

    std::array<TimedChange, kCapacity> changes{};
    int32_t count = 0;
    uint32_t arrivals = 0;
};

}  // namespace host
