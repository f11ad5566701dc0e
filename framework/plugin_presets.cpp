// Factory presets: plain values in parameter order, applied through the normal cell writes.
#include <algorithm>
#include <utility>

#include "framework/plugin.h"

namespace zar {

void Plugin::addPreset(const char* name, std::vector<float> presetValues) {
    presets.push_back(Preset{name != nullptr ? name : "", std::move(presetValues)});
}

void Plugin::setProgram(int32_t index) {
    if (index < 0 || index >= numPresets()) return;
    currentProgram = index;
    const std::vector<float>& plain = presets[index].values;
    const int32_t count = std::min(numParameters(), static_cast<int32_t>(plain.size()));
    for (int32_t i = 0; i < count; ++i) storeNormalised(i, parameters[i].toNormalised(plain[i]));
    // After every cell write, so the block that takes the request sees the whole preset.
    resetRequested.store(true, std::memory_order_release);
}

}  // namespace zar
