// The saved-state chunk, little-endian and unaligned:
//   "MPCP", version (2), entry count N, N entries, extension length E, E extension bytes
//   entry: id length L (byte), L id bytes, plain value (float), normalised value (float, v2 only)
// Entries are matched by id on restore, so a chunk survives parameters being added, removed or
// reordered. A chunk is checked in full before any of it is applied: a refused chunk changes
// nothing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/plugin.h"

namespace zar {
namespace {

constexpr uint8_t kMagic[4] = {'M', 'P', 'C', 'P'};
constexpr uint32_t kWrittenVersion = 2;
constexpr size_t kHeaderSize = 12;
constexpr size_t kMaxIdLength = 255;

// Appends to a slot of the chunk ring, whose size chunkCapacity has already checked.
struct ChunkWriter {
    uint8_t* out;
    size_t size = 0;

    void bytes(const void* from, size_t count) {
        std::memcpy(out + size, from, count);
        size += count;
    }
    void byte(uint8_t v) { out[size++] = v; }
    void u32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) byte(static_cast<uint8_t>(v >> shift));
    }
    void f32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
};

size_t idLength(const char* id) { return std::min(std::strlen(id), kMaxIdLength); }

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

float readFloat(const uint8_t* p) {
    const uint32_t bits = readU32(p);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

struct ChunkEntry {
    const uint8_t* id;
    size_t idLength;
    float plain;
    float normalised;  // -1 when the chunk's version stores none
};

// Walks the entries of a chunk whose header has been checked, handing each to `visit`.
// Returns the position after the last entry, or 0 when the chunk ends inside an entry.
template <typename Visit>
size_t walkEntries(const uint8_t* bytes, size_t size, Visit&& visit) {
    const uint32_t version = readU32(bytes + 4);
    const uint32_t count = readU32(bytes + 8);
    const size_t valueBytes = version >= 2 ? 8 : 4;
    size_t p = kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (p >= size) return 0;
        const size_t idLength = bytes[p];
        if (size - p - 1 < idLength + valueBytes) return 0;
        const uint8_t* values = bytes + p + 1 + idLength;
        visit(ChunkEntry{bytes + p + 1, idLength, readFloat(values),
                         version >= 2 ? readFloat(values + 4) : -1.0f});
        p += 1 + idLength + valueBytes;
    }
    return p;
}

}  // namespace

size_t Plugin::chunkCapacity() const {
    size_t capacity = kHeaderSize + 4 + kMaxExtraStateSize;
    for (int32_t i = 0; i < numParameters(); ++i)
        capacity += 1 + idLength(parameters[i].id) + 8;
    return capacity;
}

size_t Plugin::writeChunk(uint8_t* out) {
    ChunkWriter chunk{out};
    chunk.bytes(kMagic, sizeof kMagic);
    chunk.u32(kWrittenVersion);
    chunk.u32(static_cast<uint32_t>(numParameters()));
    for (int32_t i = 0; i < numParameters(); ++i) {
        const size_t length = idLength(parameters[i].id);
        chunk.byte(static_cast<uint8_t>(length));
        chunk.bytes(parameters[i].id, length);
        // One load, so the plain and normalised values agree while another thread writes.
        const float normalised = cell(i);
        chunk.f32(parameters[i].toPlain(normalised));
        chunk.f32(normalised);
    }
    uint8_t extension[kMaxExtraStateSize];
    const size_t extensionSize = std::min(saveExtraState(extension, sizeof extension), sizeof extension);
    chunk.u32(static_cast<uint32_t>(extensionSize));
    chunk.bytes(extension, extensionSize);
    return chunk.size;
}

ChunkView Plugin::getChunk() {
    const ScopedControlLock locked(stateLock);
    uint8_t* slot = chunks.nextSlot(chunkCapacity());
    if (slot == nullptr) return {};
    return chunks.publish(writeChunk(slot));
}

int32_t Plugin::findParameter(const uint8_t* id, size_t length) const {
    for (int32_t i = 0; i < numParameters(); ++i) {
        const char* candidate = parameters[i].id;
        if (std::strlen(candidate) == length && std::memcmp(candidate, id, length) == 0) return i;
    }
    return -1;
}

float Plugin::restoredValue(int32_t index, float plain, float normalised) const {
    const ParameterSpec& spec = parameters[index];
    // The stored normalised value wins only while it still means the stored plain value.
    if (normalised >= 0.0f && normalised <= 1.0f &&
        std::fabs(spec.toPlain(normalised) - plain) <= (std::fabs(plain) + 1.0f) * 0.0001f)
        return normalised;
    return spec.toNormalised(plain);
}

bool Plugin::setChunk(const void* data, size_t size) {
    if (data == nullptr || size < kHeaderSize) return false;
    const ScopedControlLock locked(stateLock);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
    if (walkEntries(bytes, size, [](const ChunkEntry&) {}) == 0) return false;

    uint32_t restored = 0;  // one bit per parameter that has an entry
    static_assert(kMaxParameters <= 32);
    const size_t p = walkEntries(bytes, size, [this, &restored](const ChunkEntry& entry) {
        const int32_t index = findParameter(entry.id, entry.idLength);
        if (index < 0) return;
        restored |= 1u << index;
        // A NaN in the chunk has no value to restore; the entry is skipped.
        storeNormalised(index, restoredValue(index, entry.plain, entry.normalised));
    });
    // A parameter added after the first set that the state does not know sounds as the state
    // did before it existed: at its default.
    for (int32_t i = firstSetSize(); i < numParameters(); ++i) {
        if ((restored & (1u << i)) == 0) storeNormalised(i, parameters[i].toNormalised(parameters[i].defaultValue));
    }

    const uint8_t* extension = nullptr;
    size_t extensionSize = 0;
    if (size - p >= 4) {
        const size_t length = readU32(bytes + p);
        if (length != 0 && length <= size - p - 4) {
            extension = bytes + p + 4;
            extensionSize = length;
        }
    }
    loadExtraState(extension, extensionSize);
    resetRequested.store(true, std::memory_order_release);
    return true;
}

}  // namespace zar
