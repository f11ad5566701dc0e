#include "host/timed_changes.h"

#include <algorithm>

namespace host {

bool TimedChanges::add(int32_t frame, int32_t target, float value) {
    if (count == kCapacity) return false;
    changes[static_cast<size_t>(count)] = {frame, target, value, static_cast<uint32_t>(count)};
    ++count;
    return true;
}

void TimedChanges::keep(int32_t frame, int32_t target, float value) {
    if (add(frame, target, value)) return;
    for (int32_t i = count - 1; i >= 0; --i) {
        TimedChange& change = changes[static_cast<size_t>(i)];
        if (change.target != target) continue;
        change.frame = frame;
        change.value = value;
        return;
    }
}

// std::sort with the arrival order as the tie-break: as stable as a stable sort, without the
// temporary buffer std::stable_sort may allocate.
void TimedChanges::sortByFrame() {
    std::sort(changes.begin(), changes.begin() + count,
              [](const TimedChange& a, const TimedChange& b) {
                  return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
              });
}

}  // namespace host
