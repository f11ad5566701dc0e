// Whether repeated load-use-unload cycles give back all the heap they take: the cycle runs a few
// times to settle, then in windows; the heap must be where it was across one of the windows.
#pragma once

#include <malloc.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOAD_UNLOAD_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LOAD_UNLOAD_UNDER_ASAN 1
#endif
#ifdef LOAD_UNLOAD_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace heap_rest {

// glibc's loader keeps a little bookkeeping of its own from each of the first loads of a
// library (112 bytes for each of the first six on x86-64, a bare dlopen and dlclose alike; on
// armhf under qemu it has been seen to settle later). That bookkeeping is bounded, a leak of
// ours is paid on every cycle: so the heap must come to rest in one of a few measured windows.
constexpr int kSettlingCycles = 10;
constexpr int kCyclesPerWindow = 25;
constexpr int kWindows = 4;

// Bytes the process has allocated and not freed. AddressSanitizer brings its own allocator, so
// there it is asked instead of the C library.
inline size_t heapInUse() {
#ifdef LOAD_UNLOAD_UNDER_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Runs `cycle` (which reports its own failures fatally) until the heap comes to rest.
template <class Cycle>
void expectHeapComesToRest(Cycle cycle) {
    for (int i = 0; i < kSettlingCycles; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
    std::string kept;
    for (int window = 0; window < kWindows; ++window) {
        const size_t before = heapInUse();
        for (int i = 0; i < kCyclesPerWindow; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
        const size_t after = heapInUse();
        if (after == before) return;
        kept.push_back(' ');
        kept.append(std::to_string(static_cast<long long>(after - before)));
    }
    ADD_FAILURE() << "the heap never came to rest: each window of " << kCyclesPerWindow
                  << " cycles kept these bytes:" << kept;
}

}  // namespace heap_rest
