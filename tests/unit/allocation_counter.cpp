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
