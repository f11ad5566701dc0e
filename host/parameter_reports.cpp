/*
 * Collects the effect's parameter reports in a fixed list: the static hook recovers the object
 * from its context pointer and keep merges or appends the value.
 */
#include "host/parameter_reports.h"

namespace host {

void ParameterReports::attach(zar::Plugin& effect) { effect.setParameterReport(&record, this); }

void ParameterReports::record(void* context, int32_t index, float normalised) {
    static_cast<ParameterReports*>(context)->keep(index, normalised);
}

void ParameterReports::keep(int32_t index, float normalised) {
    // Searches from the newest entry. With room left, a report at frame 63 after one at 31 gets
    // its own entry.
    for (int32_t i = count - 1; i >= 0; --i) {
        ParameterReportEntry& entry = entries[static_cast<size_t>(i)];
        if (entry.index != index) continue;
        if (entry.frame == currentFrame || count == kCapacity) {
            entry.frame = currentFrame;
            entry.normalised = normalised;
            return;
        }
        break;
    }
    if (count == kCapacity) return;  // a parameter not yet in a full list: nowhere to keep it
    entries[static_cast<size_t>(count++)] = {currentFrame, index, normalised};
}

}  // namespace host
