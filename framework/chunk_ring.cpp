#include "framework/chunk_ring.h"

#include <cstring>

namespace zar {

uint8_t* ChunkRing::nextSlot(size_t size) {
    if (slots.size() == 0) {
        if (size == 0 || !slots.allocate(size * kSlots)) return nullptr;
        slotSize = size;
    }
    if (size > slotSize) return nullptr;
    return slots.data() + static_cast<size_t>(next) * slotSize;
}

ChunkView ChunkRing::publish(size_t size) {
    const uint8_t* written = slots.data() + static_cast<size_t>(next) * slotSize;
    if (last.data != nullptr && last.size == size && std::memcmp(last.data, written, size) == 0)
        return last;
    last = ChunkView{written, size};
    next = (next + 1) % kSlots;
    return last;
}

}  // namespace zar
