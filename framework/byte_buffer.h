// A block of bytes on the heap with one owner: the only container in the plug-in's code that
// allocates. Running out of memory leaves it empty and is answered with false, never thrown.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zar {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer() { release(); }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Replaces the contents with `size` zero bytes; false, and empty, when out of memory.
    bool allocate(size_t size);

    uint8_t* data() { return bytes; }
    const uint8_t* data() const { return bytes; }
    size_t size() const { return length; }

private:
    void release();

    uint8_t* bytes = nullptr;
    size_t length = 0;
};

}  // namespace zar
