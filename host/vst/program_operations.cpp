// Program selection and names.
#include "host/vst/bounded_copy.h"
#include "host/vst/dispatcher_operations.h"

namespace host {
namespace {

constexpr size_t kProgramNameLimit = vst::kVstMaxProgNameLen;
constexpr const char* kOnlyProgramName = "Default";

}  // namespace

intptr_t setProgram(zar::Plugin& effect, intptr_t index) {
    // With no presets every index is refused, so selecting the single "Default" program changes
    // nothing.
    if (index < 0 || index >= effect.numPresets()) return 0;
    effect.setProgram(static_cast<int32_t>(index));
    return 0;
}

intptr_t programName(zar::Plugin& effect, char* text) {
    if (text == nullptr) return 0;
    // Read once, so the range check and the preset lookup use the same index even if another
    // thread selects a program in between.
    const int32_t current = effect.currentProgram.load(std::memory_order_relaxed);
    if (effect.numPresets() == 0) {
        copyText(text, kOnlyProgramName, kProgramNameLimit);
    } else if (current < 0 || current >= effect.numPresets()) {
        // Writes an empty text so that the host does not show whatever its buffer held before.
        copyText(text, "", kProgramNameLimit);
    } else {
        copyText(text, effect.preset(current).name, kProgramNameLimit);
    }
    return 0;
}

intptr_t programNameIndexed(zar::Plugin& effect, int32_t index, char* text) {
    if (index < 0) return 0;
    if (effect.numPresets() == 0) {
        // Only index 0 exists here, matching the one program the record reports.
        if (index != 0) return 0;
        if (text != nullptr) copyText(text, kOnlyProgramName, kProgramNameLimit);
        return 1;
    }
    if (index >= effect.numPresets()) return 0;
    if (text != nullptr) copyText(text, effect.preset(index).name, kProgramNameLimit);
    return 1;
}

}  // namespace host
