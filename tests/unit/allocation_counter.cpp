#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local int64_t allocations = 0;
thread_local int64_t deallocations = 0;
thread_local int64_t failAt = -1;  // allocation count at which to fail; -1: never

void* allocate(std::size_t size) {
    if (allocations == failAt) throw std::bad_alloc();
    ++allocations;
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

// The nothrow forms the plug-in uses. Replaced as well, so they are counted and fail on cue
// whatever runtime provides operator new (a sanitizer's does not route them through the
// throwing form as libstdc++ does).
void* allocateOrNull(std::size_t size) noexcept {
    if (allocations == failAt) return nullptr;
    ++allocations;
    return std::malloc(size != 0 ? size : 1);
}

void release(void* p) {
    if (p == nullptr) return;
    ++deallocations;
    std::free(p);
}
}  // namespace

namespace testing_alloc {
int64_t allocationsOnThisThread() { return allocations; }
int64_t liveAllocationsOnThisThread() { return allocations - deallocations; }

AllocationFailure::AllocationFailure(int64_t allowed) { failAt = allocations + allowed; }
AllocationFailure::~AllocationFailure() { failAt = -1; }
}  // namespace testing_alloc

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
