// Allocated through the non-throwing operator new: in the plug-in library that is malloc, and in
// the tests it is the allocator they count and make fail.
#include "framework/byte_buffer.h"

#include <cstring>
#include <new>

namespace zar {

bool ByteBuffer::allocate(size_t size) {
    release();
    if (size == 0) return true;
    bytes = static_cast<uint8_t*>(::operator new(size, std::nothrow));
    if (bytes == nullptr) return false;
    std::memset(bytes, 0, size);
    length = size;
    return true;
}

void ByteBuffer::release() {
    ::operator delete(bytes);
    bytes = nullptr;
    length = 0;
}

}  // namespace zar
