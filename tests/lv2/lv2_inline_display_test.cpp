// The inline display of the LV2 library, as Ardour's mixer strip uses it: the host's queue_draw
// hears when the readouts move, and render draws them, opaque, at the host's width and within its
// height.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effect/velvetron.h"
#include "host/lv2/inline_display.h"
#include "host/lv2/port_layout.h"
#include "lv2_library.h"

namespace {

using host::lv2::Variant;

// Drives one stereo instance by hand through silence and then a loud sine, taking a drawing after
// each. The display interface comes from the descriptor's extension_data and is given the instance
// handle at each render. Pixels are copied into a Drawn, so comparing the two drawings does not
// depend on how long the plug-in keeps its image. A second instance, made without features, is
// drawn last.
struct Drawn {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

TEST(Lv2InlineDisplay, DrawsTheReadoutsWhenTheyMove) {
    const LV2_Descriptor* d = lv2test::descriptor(0);
    ASSERT_NE(d, nullptr);
    const auto* display = static_cast<const host::lv2::InlineDisplayInterface*>(
        d->extension_data(host::lv2::kInlineDisplayInterfaceUri));
    ASSERT_NE(display, nullptr);

    int queued = 0;
    // The handle is the address of queued, so each call from the plug-in adds one to it.
    host::lv2::InlineDisplayQueueDraw queueDraw = {&queued, [](void* h) { ++*static_cast<int*>(h); }};
    const LV2_Feature feature = {host::lv2::kInlineDisplayQueueDrawUri, &queueDraw};
    const LV2_Feature* features[] = {&feature, nullptr};
    LV2_Handle handle = d->instantiate(d, 48000.0, VELVETRON_LV2_BUNDLE, features);
    ASSERT_NE(handle, nullptr);

    Velvetron table;
    const int32_t count = table.numParameters();
    // Sized before its addresses are handed out: the ports point into this vector, and growing it
    // later would leave them dangling.
    std::vector<float> controls(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        controls[static_cast<size_t>(i)] = table.parameterSpec(i).defaultValue;
        d->connect_port(handle, host::lv2::controlPort(Variant::Stereo, i, table.firstSetSize()),
                        &controls[static_cast<size_t>(i)]);
    }
    float latency = 0.0f;
    d->connect_port(handle, host::lv2::latencyPort(Variant::Stereo, table.firstSetSize()), &latency);
    constexpr uint32_t kBlock = 512;
    std::vector<float> in(kBlock), outL(kBlock), outR(kBlock);
    d->connect_port(handle, 0, in.data());
    d->connect_port(handle, 1, in.data());
    d->connect_port(handle, 2, outL.data());
    d->connect_port(handle, 3, outR.data());
    d->activate(handle);

    const auto draw = [&] {
        const host::lv2::InlineDisplayImage* image = display->render(handle, 120, 60);
        EXPECT_NE(image, nullptr);
        Drawn drawn{image->width, image->height, {}};
        EXPECT_EQ(image->stride, image->width * 4);
        const auto* p = reinterpret_cast<const uint32_t*>(image->data);
        // One flat copy takes the whole image because rows have no padding: at width 120 the
        // stride is 480 bytes.
        drawn.pixels.assign(p, p + image->width * image->height);
        return drawn;
    };
    for (int block = 0; block < 20; ++block) d->run(handle, kBlock);
    const Drawn silent = draw();
    EXPECT_EQ(silent.width, 120);
    EXPECT_GT(silent.height, 0);
    EXPECT_LE(silent.height, 60);
    for (const uint32_t p : silent.pixels) ASSERT_EQ(p >> 24, 0xffu) << "every pixel opaque";

    // A loud sine: the readouts rise, the host is asked to draw, and the drawing changes.
    const int before = queued;
    for (int block = 0; block < 100; ++block) {
        // Counting on from block * kBlock keeps the sine's phase unbroken between blocks: block 1
        // starts at sample 512. 0.0654 radians a sample is about 500 Hz at 48 kHz.
        for (uint32_t n = 0; n < kBlock; ++n)
            in[n] = 0.5f * std::sin(0.0654f * static_cast<float>(block * kBlock + n));
        d->run(handle, kBlock);
    }
    EXPECT_GT(queued, before);
    const Drawn loud = draw();
    EXPECT_NE(loud.pixels, silent.pixels);

    // A host that gives no queue_draw still gets its drawing.
    d->cleanup(handle);
    handle = d->instantiate(d, 48000.0, VELVETRON_LV2_BUNDLE, nullptr);
    ASSERT_NE(handle, nullptr);
    // Rendered with no port connected and before any activate or run.
    const host::lv2::InlineDisplayImage* image = display->render(handle, 40, 10);
    ASSERT_NE(image, nullptr);
    EXPECT_LE(image->height, 10);
    d->cleanup(handle);
}

}  // namespace
