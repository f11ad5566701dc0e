// Counts heap use, for tests that require the audio path to allocate nothing and for tests that
// run out of memory on cue. The C library's allocation functions, their aligned forms and every
// form of operator new are replaced by counting ones, so that a dlopened plug-in's allocations
// (its own runtime allocates through malloc) are counted too. Under AddressSanitizer the C
// library's functions are the sanitizer's and stay so: only operator new is counted there, and
// available() says so.
#pragma once

#include <cstdint>

namespace heap_counter {

// ---- the whole process, every heap function ----

// False when the C library's heap functions cannot be replaced in this build.
bool available();
// Heap calls counted since the last arming.
int calls();

class Armed {
public:
    Armed();
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

// ---- the calling thread, operator new and delete (all the plug-in's code uses) ----

int64_t allocationsOnThisThread();
// Allocations made on this thread less the blocks freed on it: unchanged across code that gives
// back everything it took.
int64_t liveAllocationsOnThisThread();

// Allocations made on this thread since construction.
class AllocationScope {
public:
    AllocationScope() : start(allocationsOnThisThread()) {}
    int64_t count() const { return allocationsOnThisThread() - start; }

private:
    int64_t start;
};

// While alive, operator new on this thread succeeds `allowed` more times and then throws
// std::bad_alloc (the non-throwing form answers null), to check that running out of memory at
// any point is handled.
class AllocationFailure {
public:
    explicit AllocationFailure(int64_t allowed);
    ~AllocationFailure();
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}  // namespace heap_counter
