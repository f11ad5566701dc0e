/*
 * Keeps two separate tallies of heap use. The process-wide one is an atomic that moves only while
 * an Armed object lives, and both the C functions and the C++ operators feed it. The other is a
 * pair of thread-local totals that run all the time but see operator new and delete alone;
 * AllocationFailure places its failure point on that scale. The operators funnel through
 * mayAllocate and release, then reach the heap by the raw functions, which bypass the counting
 * malloc and free.
 */
#include "heap_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_COUNTER_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in a nested condition because a compiler without __has_feature could not parse the call
// on the same line as the defined() check.
#define HEAP_COUNTER_UNDER_ASAN 1
#endif
#endif

#ifndef HEAP_COUNTER_UNDER_ASAN
extern "C" {
// These are glibc's own entry points, so the replacements below can call them without recursing
// into themselves.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
void* __libc_memalign(size_t alignment, size_t size);
}
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<int> counted{0};

void countCall() {
    if (counting.load(std::memory_order_relaxed)) counted.fetch_add(1, std::memory_order_relaxed);
}

thread_local int64_t allocations = 0;
// Counted on the thread that frees, so a block handed to another thread lowers that thread's live
// figure, which can go negative.
thread_local int64_t deallocations = 0;
thread_local int64_t failAt = -1;  // allocation count at which to fail; -1: never

// The memory behind operator new, uncounted: the C library's own functions where malloc is
// replaced (so that a block is counted once), the sanitizer's otherwise.
void* rawAllocate(size_t size) {
#ifdef HEAP_COUNTER_UNDER_ASAN
    return std::malloc(size);
#else
    return __libc_malloc(size);
#endif
}

void* rawAllocateAligned(size_t size, size_t alignment) {
#ifdef HEAP_COUNTER_UNDER_ASAN
    // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 =
    // 128. Size 0 rounds to 0 and is raised to one full alignment.
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded != 0 ? rounded : alignment);
#else
    return __libc_memalign(alignment, size);
#endif
}

void rawFree(void* pointer) {
#ifdef HEAP_COUNTER_UNDER_ASAN
    std::free(pointer);
#else
    __libc_free(pointer);
#endif
}

// Counts an allocation of operator new; false when it is to fail.
bool mayAllocate() {
    // A refused request leaves the total unchanged, so the following ones are refused too until
    // failAt is reset.
    if (allocations == failAt) return false;
    countCall();
    ++allocations;
    return true;
}

void* allocateOrNull(size_t size) noexcept {
    // operator new must give a non-null pointer even for zero bytes, while malloc(0) may return
    // null, which allocate would turn into bad_alloc.
    return mayAllocate() ? rawAllocate(size != 0 ? size : 1) : nullptr;
}

void* allocate(size_t size) {
    if (void* p = allocateOrNull(size)) return p;
    throw std::bad_alloc();
}

// The over-aligned forms: the effect holds aligned scratch arrays, so the instance itself is
// allocated through them.
void* allocateAlignedOrNull(size_t size, std::align_val_t alignment) noexcept {
    return mayAllocate() ? rawAllocateAligned(size, static_cast<size_t>(alignment)) : nullptr;
}

void* allocateAligned(size_t size, std::align_val_t alignment) {
    if (void* p = allocateAlignedOrNull(size, alignment)) return p;
    throw std::bad_alloc();
}

void release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    countCall();
    ++deallocations;
    rawFree(pointer);
}

}  // namespace

namespace heap_counter {

#ifdef HEAP_COUNTER_UNDER_ASAN
bool available() { return false; }
#else
bool available() { return true; }
#endif

// Allocations and frees both count, so one new with its delete gives 2.
int calls() { return counted.load(); }

Armed::Armed() {
    // Reset before counting starts, so that no call counted after arming is wiped. The total stays
    // readable once the object is gone.
    counted = 0;
    counting = true;
}

Armed::~Armed() { counting = false; }

int64_t allocationsOnThisThread() { return allocations; }
int64_t liveAllocationsOnThisThread() { return allocations - deallocations; }

// With 10 allocations made and 2 allowed, failAt is 12: the 11th and 12th succeed and the next
// fails. The destructor restores -1, not an earlier value, so these scopes must not be nested on a
// thread.
AllocationFailure::AllocationFailure(int64_t allowed) { failAt = allocations + allowed; }
AllocationFailure::~AllocationFailure() { failAt = -1; }

}  // namespace heap_counter

#ifndef HEAP_COUNTER_UNDER_ASAN
extern "C" {
void* malloc(size_t size) {
    countCall();
    return __libc_malloc(size);
}
void* calloc(size_t count_, size_t size) {
    countCall();
    return __libc_calloc(count_, size);
}
void* realloc(void* pointer, size_t size) {
    countCall();
    return __libc_realloc(pointer, size);
}
void free(void* pointer) {
    if (pointer != nullptr) countCall();
    __libc_free(pointer);
}
// The aligned forms too (the plug-in's runtime allocates over-aligned objects with
// posix_memalign): counted, and from the same heap as the free above.
int posix_memalign(void** out, size_t alignment, size_t size) {
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32 and
    // is refused, uncounted.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    countCall();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void* aligned_alloc(size_t alignment, size_t size) {
    countCall();
    return __libc_memalign(alignment, size);
}
}
#endif

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new(size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAlignedOrNull(size, a);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAlignedOrNull(size, a);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
