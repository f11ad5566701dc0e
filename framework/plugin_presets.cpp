// Factory presets: plain values in parameter order, applied through the normal cell writes.
#include <algorithm>

#include "framework/plugin.h"

namespace zar {

void Plugin::addPreset(const char* name, std::initializer_list<float> plainValues) {
    if (presetCount == kMaxPresets) return;
    Preset& added = presets[presetCount++];
    added.name = name != nullptr ? name : "";
    for (const float value : plainValues) {
        if (added.numValues == kMaxParameters) break;
        added.values[added.numValues++] = value;
    }
}

void Plugin::setProgram(int32_t index) {
    if (index < 0 || index >= numPresets()) return;
    currentProgram.store(index, std::memory_order_relaxed);
    const Preset& chosen = presets[index];
    const int32_t count = std::min(numParameters(), chosen.numValues);
    for (int32_t i = 0; i < count; ++i)
        storeNormalised(i, parameters[i].toNormalised(chosen.values[i]));
    // After every cell write, so the block that takes the request sees the whole preset.
    resetRequested.store(true, std::memory_order_release);
}

}  // namespace zar
