/*
 * Replaces the global operator new and delete with versions that count per thread and can be made
 * to fail at a chosen point. The operators at the end only forward: each form of new goes to one
 * of four allocate functions and each form of delete to release. These share three thread-local
 * values, and the allocation count doubles as the clock that AllocationFailure sets its failure
 * point against. A refused request is not counted, so the clock stands still and later requests on
 * that thread fail too, until the AllocationFailure is destroyed.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
// Constant initialisation makes these usable by allocations that run before main.
thread_local int64_t allocations = 0;
thread_local int64_t deallocations = 0;
thread_local int64_t failAt = -1;  // allocation count at which to fail; -1: never

void* allocate(std::size_t size) {
    if (allocations == failAt) throw std::bad_alloc();
    ++allocations;
    // malloc(0) may return null, which would look like running out of memory, so an empty request
    // takes one byte.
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

// The over-aligned forms: the effect holds aligned scratch arrays, so the instance itself is
// allocated through them.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (allocations == failAt) throw std::bad_alloc();
    ++allocations;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 =
    // 128. Size 0 rounds to 0 and takes one alignment unit instead.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded != 0 ? rounded : align)) return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrNull(std::size_t size, std::align_val_t alignment) noexcept {
    // An exception leaving this noexcept function would end the program.
    try {
        return allocateAligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void release(void* p) {
    // Deleting null gives nothing back, so counting it would skew the live total.
    if (p == nullptr) return;
    ++deallocations;
    // free accepts blocks from both malloc and aligned_alloc, so one function serves every delete.
    std::free(p);
}
}  // namespace

namespace testing_alloc {
int64_t allocationsOnThisThread() { return allocations; }
// Goes below zero on a thread that frees more blocks than it allocated.
int64_t liveAllocationsOnThisThread() { return allocations - deallocations; }

// With 10 allocations so far and 2 allowed, requests at counts 10 and 11 succeed and the one at 12
// fails. Keep only one alive per thread, since destroying any of them lifts the limit.
AllocationFailure::AllocationFailure(int64_t allowed) { failAt = allocations + allowed; }
AllocationFailure::~AllocationFailure() { failAt = -1; }
}  // namespace testing_alloc

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAlignedOrNull(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAlignedOrNull(size, a);
}
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
