#include "host/timed_changes.h"

#include <algorithm>

namespace host {

void TimedChanges::keep(int32_t frame, int32_t target, float value) {
    const TimedChange change = {frame, target, value, arrivals++};
    if (count < kTimedRoom) {
        changes[static_cast<size_t>(count++)] = change;
        return;
    }
    if (target < kProgramChange || target >= zar::kMaxParameters) return;
    for (int32_t i = kTimedRoom; i < count; ++i) {
        if (changes[static_cast<size_t>(i)].target == target) {
            changes[static_cast<size_t>(i)] = change;
            return;
        }
    }
    if (count < kCapacity) changes[static_cast<size_t>(count++)] = change;
}

// std::sort with the arrival order as the tie-break: as stable as a stable sort, without the
// temporary buffer std::stable_sort may allocate.
void TimedChanges::sortByFrame() {
    if (count < 2) return;  // the usual block, and every sleeping one
    std::sort(changes.begin(), changes.begin() + count,
              [](const TimedChange& a, const TimedChange& b) {
                  return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
              });
}

}  // namespace host
