// The LV2 run is real-time safe: with the heap functions of this executable replaced by counting
// ones (common/heap_counter.h), nothing is
// allocated while blocks run through switching on, control changes, Power off and on, meter
// updates, sleep on silence and waking up; and every run leaves the caller's floating-point mode
// as it found it, with flush-to-zero on or off.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

#include <lv2/core/lv2.h>

#include "lv2_library.h"
#include "common/heap_counter.h"
#include "framework/fp_mode.h"
#include "host/lv2/port_layout.h"
#include "stimuli.h"

namespace {

using host::lv2::Variant;

constexpr int32_t kParameters = 8;  // Velvetron's; the port numbers below follow from it
// Control ports in parameter order: output, drive, flair, deess, power, glow, vu, engine.
constexpr int kDrive = 1, kFlair = 2, kPower = 4, kEngine = 7;

using lv2test::descriptor;

// Any port number a host passes maps to a parameter or to none, with no overflow on the way
// (evaluated by the compiler, which refuses undefined behaviour in a constant expression).
using host::lv2::parameterOfPort;
static_assert(parameterOfPort(Variant::Stereo, 0xFFFFFFFFu, 10, 8) == -1);
static_assert(parameterOfPort(Variant::Stereo, 0x7FFFFFFFu + 13u, 10, 8) == -1);
static_assert(parameterOfPort(Variant::Mono, 0xFFFFFFFFu, 10, 8) == -1);
static_assert(parameterOfPort(Variant::Stereo, 4 + 8, 10, 8) == -1);  // latency
static_assert(parameterOfPort(Variant::Stereo, 4 + 7, 10, 8) == 7);
static_assert(parameterOfPort(Variant::Stereo, 4 + 9, 10, 8) == 8);
static_assert(parameterOfPort(Variant::Stereo, 4 + 11, 10, 8) == -1);
static_assert(parameterOfPort(Variant::Mono, 2 + 10, 10, 8) == 9);

struct Plug {
    Variant variant;
    const LV2_Descriptor* d;
    LV2_Handle handle;
    std::vector<float> in[2], out[2];
    float controls[kParameters] = {0.0f, 9.0f, 0.0f, 0.0f, 1.0f, 0.0f, -20.0f, 1.0f};
    float latency = 0.0f;

    explicit Plug(Variant v, size_t frames) : variant(v), d(descriptor(v == Variant::Stereo ? 0 : 1)) {
        handle = d->instantiate(d, 48000.0, "", nullptr);
        for (auto& buffer : in) buffer.assign(frames, 0.0f);
        for (auto& buffer : out) buffer.assign(frames, 0.0f);
        const uint32_t channels = host::lv2::channelCount(v);
        for (uint32_t c = 0; c < channels; ++c) {
            d->connect_port(handle, host::lv2::firstInputPort(v) + c, in[c].data());
            d->connect_port(handle, host::lv2::firstOutputPort(v) + c, out[c].data());
        }
        for (int i = 0; i < kParameters; ++i)
            d->connect_port(handle, host::lv2::firstControlPort(v) + i, &controls[i]);
        d->connect_port(handle, host::lv2::latencyPort(v, kParameters), &latency);
    }
    ~Plug() { d->cleanup(handle); }
};

TEST(Lv2Realtime, RunAllocatesNothing) {
    if (!heap_counter::available()) GTEST_SKIP() << "the heap functions are AddressSanitizer's";
    for (const Variant variant : {Variant::Stereo, Variant::Mono}) {
        ASSERT_NE(descriptor(0), nullptr);
        Plug plug(variant, 4096);
        stimuli::Noise noise(99u);
        for (auto& buffer : plug.in)
            for (float& x : buffer) x = noise.next(0.5f);
        std::optional<heap_counter::Armed> armed(std::in_place);
        plug.d->activate(plug.handle);
        const uint32_t sizes[] = {1, 64, 4096, 333, 0};
        for (int block = 0; block < 400; ++block) {
            if (block == 20) plug.controls[kDrive] = 27.0f;
            if (block == 40) plug.controls[kEngine] = 0.0f;
            if (block == 60) plug.controls[kFlair] = 1.0f;
            if (block == 80) plug.controls[kPower] = 0.0f;
            if (block == 120) plug.controls[kPower] = 1.0f;
            if (block == 200)  // silence long enough to fall asleep, then sound again
                for (auto& buffer : plug.in) std::fill(buffer.begin(), buffer.end(), 0.0f);
            if (block == 380)
                for (auto& buffer : plug.in) std::fill(buffer.begin(), buffer.end(), 0.25f);
            plug.d->run(plug.handle, sizes[block % 5]);
        }
        plug.d->deactivate(plug.handle);
        armed.reset();
        EXPECT_EQ(heap_counter::calls(), 0) << (variant == Variant::Stereo ? "stereo" : "mono");
    }
}

TEST(Lv2Realtime, RunRestoresTheCallersFloatingPointMode) {
    Plug plug(Variant::Stereo, 256);
    plug.d->activate(plug.handle);
    const zar::FloatingPointMode original = zar::floatingPointMode();
    for (const zar::FloatingPointMode mode :
         {original & ~zar::kFlushToZero, original | zar::kFlushToZero}) {
        zar::setFloatingPointMode(mode);
        plug.d->run(plug.handle, 256);
        const zar::FloatingPointMode after = zar::floatingPointMode();
        zar::setFloatingPointMode(original);
        EXPECT_EQ(after, mode);
    }
}

}  // namespace
