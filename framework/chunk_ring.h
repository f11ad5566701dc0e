// The saved-state bytes handed to hosts. A host may still be copying the bytes of one call when
// another thread asks again, so each chunk is written into the next of kSlots fixed-size slots and
// the chunks of the previous kSlots - 1 calls stay untouched. A chunk equal to the last one handed
// out is handed out again, so asking repeatedly for an unchanged state rewrites nothing.
// The caller serialises the calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/byte_buffer.h"

namespace zar {

struct ChunkView {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

class ChunkRing {
public:
    static constexpr int32_t kSlots = 8;

    // Where to write the next chunk, at most `slotSize` bytes. The first call fixes the slot size
    // and allocates the ring; null when that fails or when `slotSize` exceeds the fixed size.
    uint8_t* nextSlot(size_t slotSize);
    // Hands out the first `size` bytes written to the slot nextSlot returned.
    ChunkView publish(size_t size);

private:
    ByteBuffer slots;
    size_t slotSize = 0;
    int32_t next = 0;
    ChunkView last;
};

}  // namespace zar
