// std::fma gives the same bits everywhere: the C library's on x86-64 (run once on the real
// processor and once under qemu as a baseline x86-64 without FMA), the instruction on the ARM
// builds; every run must reproduce the same hash.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Products whose rounding the fused operation skips, so fused and unfused results differ.
std::uint64_t fusedArithmeticHash() {
    std::uint64_t hash = 0xcbf29ce484222325u;
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) * 0x1p-24f;  // [0, 1)
    };
    float f = 0.5f;
    double d = 0.5;
    for (int i = 0; i < 20000; ++i) {
        const float a = next() * 2.0f - 1.0f;
        const float b = next() * 4.0f;
        f = std::fma(a, b, f * 0.5f);                // a running filter-like sum
        const float residual = std::fma(a, b, -(a * b));  // the rounding error of a * b
        d = std::fma(static_cast<double>(a), d, static_cast<double>(b) * 0x1p-30);
        for (const std::uint64_t bits :
             {std::uint64_t{std::bit_cast<std::uint32_t>(f)}, std::uint64_t{std::bit_cast<std::uint32_t>(residual)},
              std::bit_cast<std::uint64_t>(d)}) {
            hash = (hash ^ bits) * 0x100000001b3u;
        }
    }
    return hash;
}

TEST(FusedMultiplyAdd, GiveTheSameBitsWithAndWithoutTheInstruction) {
    EXPECT_EQ(fusedArithmeticHash(), 0x3b6afee0f5d8feebu) << std::hex << "0x" << fusedArithmeticHash();
}

#if defined(__x86_64__)
// The run without FMA must really lack it, or it proves nothing.
TEST(FusedMultiplyAdd, ProcessorMatchesTheRunsExpectation) {
    const char* expectNoFma = std::getenv("VELVETRON_EXPECT_NO_FMA");
    if (expectNoFma == nullptr) {
        GTEST_SKIP() << "FMA instructions: " << (__builtin_cpu_supports("fma") ? "yes" : "no");
    }
    EXPECT_FALSE(__builtin_cpu_supports("fma"));
}
#endif

}  // namespace
