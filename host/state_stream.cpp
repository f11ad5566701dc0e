/*
 * Moves the effect's chunk through a host's stream callbacks, looping because one call may
 * transfer only part of it.
 */
#include "host/state_stream.h"

#include "framework/byte_buffer.h"

namespace host {

bool saveState(zar::Plugin& effect, StreamWrite write, void* stream) {
    const zar::ChunkView chunk = effect.getChunk();
    if (chunk.data == nullptr) return false;
    int64_t done = 0;
    const auto size = static_cast<int64_t>(chunk.size);
    while (done < size) {
        const int64_t written = write(stream, chunk.data + done, size - done);
        // Zero counts as failure too, or a stream that takes nothing would keep the loop running
        // forever.
        if (written <= 0) return false;
        done += written;
    }
    return true;
}

bool loadState(zar::Plugin& effect, StreamRead read, void* stream) {
    zar::ByteBuffer buffer;
    // One byte more than allowed, so an oversized stream shows itself.
    if (!buffer.allocate(static_cast<size_t>(kMaxStateSize) + 1)) return false;
    int64_t size = 0;
    // Ends at the stream's end or at 65537 bytes, one above the limit, which is refused before the
    // effect sees it.
    while (size <= kMaxStateSize) {
        const int64_t got = read(stream, buffer.data() + size, kMaxStateSize + 1 - size);
        if (got < 0) return false;
        if (got == 0) break;
        size += got;
    }
    if (size > kMaxStateSize) return false;
    return effect.setChunk(buffer.data(), static_cast<size_t>(size));
}

}  // namespace host
