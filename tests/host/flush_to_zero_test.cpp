// Flush-to-zero through the real plug-in, on every build (under qemu for the ARM ones): a denormal
// number that enters the arithmetic of a block comes out as zero, and the caller's floating-point
// mode, with flush-to-zero on or off, is the same after the call.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "effect/parameter_index.h"
#include "framework/fp_mode.h"
#include "test_host.h"

namespace {

using testhost::TestHost;

bool isDenormal(float x) { return x != 0.0f && std::fabs(x) < FLT_MIN; }

int denormalsIn(const std::vector<float>& samples) {
    int count = 0;
    for (const float x : samples) count += isDenormal(x) ? 1 : 0;
    return count;
}

// Whether the calling thread's arithmetic produces denormals right now.
bool callerKeepsDenormals() {
    volatile float tiny = 1.0e-38f;
    volatile float half = tiny * 0.5f;
    return half != 0.0f;
}

// With Power off the output is the dry input, 31 samples late, through the crossfade's fused
// multiply-add; with Power on it passes the whole chain. Either way a denormal input is flushed.
TEST(FlushToZero, DenormalInputComesOutAsZero) {
    for (const float power : {0.0f, 1.0f}) {
        TestHost host;
        ASSERT_NE(host.open(), nullptr);
        host.setParameter(kPower, power);
        host.start(48000.0f, 256);
        int denormals = 0;
        for (int block = 0; block < 8; ++block) {
            std::vector<float> left(256), right(256);
            for (size_t i = 0; i < left.size(); ++i) {
                left[i] = (i % 2 == 0 ? 1.0f : -1.0f) * 3.0e-39f;
                right[i] = 1.0e-44f * static_cast<float>(i % 7);
            }
            host.process(left, right);
            denormals += denormalsIn(left) + denormalsIn(right);
        }
        EXPECT_EQ(denormals, 0) << "power " << power;
        EXPECT_TRUE(callerKeepsDenormals()) << "flush-to-zero leaked out of the block";
    }
}

TEST(FlushToZero, CallersModeIsTheSameAfterTheBlock) {
    const zar::FloatingPointMode original = zar::floatingPointMode();
    for (const zar::FloatingPointMode caller :
         {original & ~zar::kFlushToZero, original | zar::kFlushToZero}) {
        TestHost host;
        ASSERT_NE(host.open(), nullptr);
        host.start(44100.0f, 128);
        zar::setFloatingPointMode(caller);
        std::vector<float> left(128, 0.25f), right(128, -0.25f);
        host.process(left, right);
        const zar::FloatingPointMode after = zar::floatingPointMode();
        zar::setFloatingPointMode(original);
        EXPECT_EQ(after & zar::kFlushToZero, caller & zar::kFlushToZero);
    }
}

}  // namespace
