// The saved-state bytes handed to hosts. A host may still be copying the bytes one thread received
// while another thread asks again, so every call writes into a slot that no other thread holds: a
// slot stays with the thread it went to until that thread asks again (it cannot be copying then).
// A thread that asks for an unchanged state gets its own bytes again. Only when more threads hold
// chunks than there are slots does the slot handed out longest ago go to the new caller.
// The caller serialises the calls.
#pragma once

#include <pthread.h>

#include <array>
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

    // Where to write the calling thread's next chunk, at most `slotSize` bytes. The first call
    // fixes the slot size and allocates the ring; null when that fails or when `slotSize` exceeds
    // the fixed size.
    uint8_t* nextSlot(size_t slotSize);
    // Hands the calling thread the first `size` bytes written to the slot nextSlot returned.
    ChunkView publish(size_t size);

private:
    struct Slot {
        size_t size = 0;
        uint64_t handedOutAt = 0;  // 0: never
        pthread_t holder{};
        bool held = false;
    };

    uint8_t* bytesOf(int32_t slot) { return storage.data() + static_cast<size_t>(slot) * slotSize; }
    int32_t slotToWrite(int32_t callersPrevious) const;

    ByteBuffer storage;
    size_t slotSize = 0;
    std::array<Slot, kSlots> slots{};
    uint64_t clock = 0;
    int32_t writing = -1;
    int32_t callersPrevious = -1;
};

}  // namespace zar
