// What the effect tells the host while a block runs (its ParameterReport hook: meter readings,
// and the controls' values after a reset), kept with the frame of the host's block at which each
// was made, for a binding to hand to its host after the block. Fixed room, no allocation: a
// parameter reported again at the same frame keeps only its newest value, and when the room is
// full a newer value replaces the parameter's latest one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/plugin.h"

namespace host {

struct ParameterReportEntry {
    int32_t frame;
    int32_t index;
    float normalised;
};

class ParameterReports {
public:
    static constexpr int32_t kCapacity = 256;

    // Installs the hook on `effect`; the reports then land here.
    void attach(zar::Plugin& effect);
    // Empties the list before a host block.
    void clear() { count = 0; }
    // The frame the next reports belong to (the last frame of the piece being run).
    void setFrame(int32_t frame) { currentFrame = frame; }

    int32_t size() const { return count; }
    const ParameterReportEntry& operator[](int32_t i) const { return entries[static_cast<size_t>(i)]; }

private:
    static void record(void* context, int32_t index, float normalised);
    void keep(int32_t index, float normalised);

    std::array<ParameterReportEntry, kCapacity> entries{};
    int32_t count = 0;
    int32_t currentFrame = 0;
};

}  // namespace host
