#include "framework/chunk_ring.h"

#include <cstring>

namespace zar {

uint8_t* ChunkRing::nextSlot(size_t size) {
    if (storage.size() == 0) {
        if (size == 0 || !storage.allocate(size * kSlots)) return nullptr;
        slotSize = size;
    }
    if (size > slotSize) return nullptr;
    // The caller is asking again, so it has finished copying what it got last time.
    const pthread_t caller = pthread_self();
    callersPrevious = -1;
    for (int32_t i = 0; i < kSlots; ++i) {
        if (slots[i].held && pthread_equal(slots[i].holder, caller)) {
            slots[i].held = false;
            callersPrevious = i;
        }
    }
    writing = slotToWrite(callersPrevious);
    return bytesOf(writing);
}

// A free slot other than the caller's previous one (kept for an unchanged state), the one handed
// out longest ago; the caller's previous one when no other is free; the oldest held one when
// every slot is held by another thread.
int32_t ChunkRing::slotToWrite(int32_t previous) const {
    int32_t oldestFree = -1;
    int32_t oldest = 0;
    for (int32_t i = 0; i < kSlots; ++i) {
        if (slots[i].handedOutAt < slots[oldest].handedOutAt) oldest = i;
        if (slots[i].held || i == previous) continue;
        if (oldestFree < 0 || slots[i].handedOutAt < slots[oldestFree].handedOutAt) oldestFree = i;
    }
    if (oldestFree >= 0) return oldestFree;
    return previous >= 0 ? previous : oldest;
}

ChunkView ChunkRing::publish(size_t size) {
    int32_t handed = writing;
    if (callersPrevious >= 0 && callersPrevious != writing && slots[callersPrevious].size == size &&
        std::memcmp(bytesOf(callersPrevious), bytesOf(writing), size) == 0) {
        handed = callersPrevious;  // unchanged: the caller's bytes again, the new slot stays free
    } else {
        slots[handed].size = size;
        slots[handed].handedOutAt = ++clock;
    }
    slots[handed].holder = pthread_self();
    slots[handed].held = true;
    return ChunkView{bytesOf(handed), size};
}

}  // namespace zar
