// Counts heap allocations made through operator new on the calling thread, for tests that
// require the audio path to allocate nothing. The replacement operators live in
// allocation_counter.cpp, the one place in the unit tests that replaces the global operator new.
#pragma once

#include <cstdint>

namespace testing_alloc {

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

}  // namespace testing_alloc
