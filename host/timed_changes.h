// Parameter changes a host times within its block, kept in the framework's terms (a parameter
// index or a preset number) until the block runs. Room for them is part of the object, so
// collecting and sorting them on the audio thread allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

    void clear() { count = 0; }
    // Appends a change; false (and nothing kept) when the list is full.
    bool add(int32_t frame, int32_t target, float value);
    // Appends a change; when the list is full, the newest change of the same target moves to
    // this frame and value instead, so that where a target ends up is never lost.
    void keep(int32_t frame, int32_t target, float value);
    int32_t room() const { return kCapacity - count; }
    int32_t size() const { return count; }
    const TimedChange& operator[](int32_t i) const { return changes[static_cast<size_t>(i)]; }
    // Orders the changes by frame, those at the same frame as they arrived.
    void sortByFrame();

private:
    std::array<TimedChange, kCapacity> changes{};
    int32_t count = 0;
};

}  // namespace host
