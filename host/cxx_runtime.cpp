// The few pieces of the C++ runtime the plug-in libraries use, so that they link without the C++
// library and take no more from the C library than its allocator and abort. Only the plug-in
// libraries link this file; the tests and tools use the real runtime (and the tests their own
// counting allocator).
//
// Allocation answers null instead of throwing: the plug-in's code is built without exceptions
// and only ever allocates with new (std::nothrow), checking the answer. The throwing forms are
// left undefined on purpose, so that any use of them fails the link.
#include <cstdlib>
#include <new>

namespace std {
const nothrow_t nothrow{};
}  // namespace std

namespace {

void* alignedAllocate(std::size_t size, std::align_val_t alignment) {
    void* p = nullptr;
    const auto bytes = static_cast<std::size_t>(alignment);
    const std::size_t minimum = bytes > sizeof(void*) ? bytes : sizeof(void*);
    return posix_memalign(&p, minimum, size != 0 ? size : 1) == 0 ? p : nullptr;
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
// Over-aligned types (vector-aligned members) come through these.
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return alignedAllocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return alignedAllocate(size, alignment);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

// Reached only by calling a pure virtual function during construction or destruction, a fault in
// the plug-in's own code.
extern "C" void __cxa_pure_virtual() { std::abort(); }
