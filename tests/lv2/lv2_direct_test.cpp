// The LV2 library as a host without lilv uses it: dlopen, lv2_descriptor, the descriptor's
// functions. Runs on every build (under qemu-user for the ARM ones), so the LV2 output is
// compared with the VST 2.4 library's bit for bit on every processor.
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "lv2_library.h"
#include "host/lv2/plugin_uris.h"
#include "lv2_comparison.h"

namespace {

using lv2test::Event;
using lv2test::Scenario;
using lv2test::Variant;

using lv2test::descriptor;

const LV2_Descriptor* descriptorOf(Variant variant) {
    return descriptor(variant == Variant::Stereo ? 0 : 1);
}

lv2test::Lv2Side open(const Scenario& s) {
    lv2test::Lv2Side side;
    side.descriptor = descriptorOf(s.variant);
    side.ports = lv2test::layoutPorts(s.variant, lv2test::tables().numParameters(), lv2test::tables().firstSetSize());
    std::unique_ptr<lv2test::OptionsFeature> options;
    if (s.announcedBlockLength > 0)
        options = std::make_unique<lv2test::OptionsFeature>(s.announcedBlockLength);
    side.handle = side.descriptor->instantiate(side.descriptor, s.sampleRate, VELVETRON_LV2_BUNDLE,
                                               options ? options->features() : nullptr);
    return side;
}

void close(lv2test::Lv2Side& side) { side.descriptor->cleanup(side.handle); }

TEST(Lv2Library, DescribesTheStereoAndTheMonoPlugInAndNothingElse) {
    ASSERT_NE(descriptor(0), nullptr) << dlerror();
    EXPECT_STREQ(descriptor(0)->URI, host::lv2::kStereoUri);
    ASSERT_NE(descriptor(1), nullptr);
    EXPECT_STREQ(descriptor(1)->URI, host::lv2::kMonoUri);
    EXPECT_EQ(descriptor(2), nullptr);
    EXPECT_EQ(descriptor(0)->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
}

class Lv2AgainstVst : public testing::TestWithParam<Variant> {};

TEST_P(Lv2AgainstVst, SameOutputAndMetersBitForBit) {
    ASSERT_NE(descriptorOf(GetParam()), nullptr);
    for (const Scenario& s : lv2test::scenarios(GetParam())) lv2test::compareWithVst(s, open, close);
}

TEST_P(Lv2AgainstVst, LongBlocksOnEveryPortLayoutBitForBit) {
    for (const Scenario& s : lv2test::longBlockScenarios(GetParam()))
        lv2test::compareWithVst(s, open, close);
}

INSTANTIATE_TEST_SUITE_P(Variants, Lv2AgainstVst, testing::Values(Variant::Stereo, Variant::Mono),
                         [](const auto& info) {
                             return info.param == Variant::Stereo ? "Stereo" : "Mono";
                         });

// Power off is the latency-matched bypass: once its crossfade is over, the output is the input
// 31 samples late, on both plug-ins.
TEST(Lv2Library, PowerOffGivesTheInputDelayedByTheLatency) {
    for (const Variant variant : {Variant::Stereo, Variant::Mono}) {
        const Scenario s = lv2test::scenario("power off", variant, 48000.0, {256}, 6000,
                                             {{-1, Event::Set, "power", 0.0f}});
        lv2test::Lv2Side side = open(s);
        ASSERT_NE(side.handle, nullptr);
        const std::vector<float> left = lv2test::stimulus(s.frames, 5u);
        const std::vector<float> right = lv2test::stimulus(s.frames, 6u);
        const lv2test::Reading out = lv2test::runLv2(
            s, side, left, variant == Variant::Mono ? std::vector<float>() : right);
        close(side);
        for (size_t i = 31; i < s.frames; ++i) {
            ASSERT_EQ(out.left[i], left[i - 31]) << "frame " << i;
            if (variant == Variant::Stereo) {
                ASSERT_EQ(out.right[i], right[i - 31]) << "frame " << i;
            }
        }
        const int32_t glow = lv2test::parameterIndex("glow");
        const int32_t vu = lv2test::parameterIndex("vu");
        EXPECT_EQ(out.meters.back()[glow], 0.0f);
        EXPECT_EQ(out.meters.back()[vu], -20.0f);
    }
}

// A host may run before connecting anything, run empty blocks, or leave every port open: the
// plug-in neither crashes nor writes anywhere, and an empty run still reports the latency.
TEST(Lv2Library, UnconnectedPortsAndEmptyRuns) {
    for (const Variant variant : {Variant::Stereo, Variant::Mono}) {
        const LV2_Descriptor* d = descriptorOf(variant);
        LV2_Handle handle = d->instantiate(d, 44100.0, VELVETRON_LV2_BUNDLE, nullptr);
        ASSERT_NE(handle, nullptr);
        d->run(handle, 0);
        d->activate(handle);
        d->run(handle, 64);
        d->run(handle, 20000);  // a long block with nothing to read or write
        const lv2test::PortMap ports =
            lv2test::layoutPorts(variant, lv2test::tables().numParameters(), lv2test::tables().firstSetSize());
        float latency = -1.0f;
        d->connect_port(handle, ports.latency, &latency);
        d->run(handle, 0);
        EXPECT_EQ(latency, 31.0f);
        std::vector<float> out(20000, 7.0f);
        d->connect_port(handle, ports.out[0], out.data());
        d->run(handle, static_cast<uint32_t>(out.size()));
        for (const float x : out) ASSERT_EQ(x, 0.0f);  // silence in, silence out
        d->connect_port(handle, ports.out[0], nullptr);
        d->connect_port(handle, 9999, &latency);  // no such port: ignored
        d->deactivate(handle);
        d->cleanup(handle);
    }
}

}  // namespace
