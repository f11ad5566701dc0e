// The audio path allocates nothing: the heap functions of this test executable are replaced by
// counting ones (the plug-in's own C++ runtime allocates through malloc, which resolves here), and
// processReplacing runs through preparation, reset, parameter changes, presets, meter reports,
// sleep and wake-up while the counter is armed.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "effect/parameter_index.h"
#include "stimuli.h"
#include "test_host.h"

// AddressSanitizer brings heap functions of its own, which these replacements would bypass
// halfway (it also takes over __libc_memalign); under it the test is skipped.
#if defined(__SANITIZE_ADDRESS__)
#define NO_ALLOCATION_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NO_ALLOCATION_UNDER_ASAN 1
#endif
#endif

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

[[maybe_unused]] void count() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#ifndef NO_ALLOCATION_UNDER_ASAN
extern "C" {
void* malloc(size_t size) {
    count();
    return __libc_malloc(size);
}
void* calloc(size_t count_, size_t size) {
    count();
    return __libc_calloc(count_, size);
}
void* realloc(void* pointer, size_t size) {
    count();
    return __libc_realloc(pointer, size);
}
void free(void* pointer) {
    if (pointer != nullptr) count();
    __libc_free(pointer);
}
// The aligned forms too (the plug-in's runtime allocates over-aligned objects with
// posix_memalign): counted, and from the same heap as the free above.
int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    count();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void* aligned_alloc(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
}

void* operator new(size_t size) {
    count();
    if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* pointer) noexcept { free(pointer); }
void operator delete[](void* pointer) noexcept { free(pointer); }
void operator delete(void* pointer, size_t) noexcept { free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { free(pointer); }
#endif

namespace {

struct Armed {
    Armed() {
        allocations = 0;
        counting = true;
    }
    ~Armed() { counting = false; }
};

TEST(NoAllocation, ProcessReplacingNeverTouchesTheHeap) {
#ifdef NO_ALLOCATION_UNDER_ASAN
    GTEST_SKIP() << "the heap functions are AddressSanitizer's";
#endif
    testhost::TestHost host;
    ASSERT_NE(host.open(), nullptr);
    host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host.dispatch(vst::effSetBlockSize, 0, 256);

    // Sanity: the counter sees an allocation made inside the plug-in's own runtime.
    void* chunk = nullptr;
    {
        Armed armed;
        host.dispatch(vst::effGetChunk, 0, 0, &chunk);
    }
    ASSERT_GT(allocations.load(), 0);

    stimuli::Noise noise(3);
    std::vector<float> left(256), right(256);
    auto fill = [&](float amplitude) {
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = noise.next(amplitude);
            right[i] = noise.next(amplitude);
        }
    };
    int total = 0;
    for (int block = 0; block < 400; ++block) {
        fill(block < 200 || block % 97 == 0 ? 0.5f : 0.0f);  // noise, then silence and sleep
        if (block == 120) host.dispatch(vst::effSetProgram, 0, 3);  // reset at the next block
        Armed armed;
        if (block % 10 == 5) host.setParameter(block % 8, 0.37f);
        host.process(left, right);
        total += allocations.load();
    }
    EXPECT_EQ(total, 0);
    EXPECT_FALSE(host.callsWith(vst::audioMasterAutomate).empty());
}

}  // namespace
