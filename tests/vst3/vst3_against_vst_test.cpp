// The VST 3 plug-in as a host drives it (vst3_test_host.h), against the VST 2.4 library
// (test_host.h): the same input, settings and blocks give the same output and the same meter
// reports, bit for bit, in stereo and mono, with parameter changes at the start of a block and
// inside it (the VST 2.4 run then split at the same frames), bypass, presets and states passed
// between the two formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/vst3/plugin_identity.h"
#include "tests/common/vst2_reference.h"
#include "vst3_test_host.h"

namespace {

namespace id = host::vst3binding;
using vst3test::Instance;
using vst2_reference::firstDifference;
using vst2_reference::inTimeOrder;
using vst2_reference::largestBlock;
using vst2_reference::renderSplit;
using vst2_reference::stimulus;
using vst2_reference::tables;
using vst2_reference::totalFrames;

vst3::ParamID idOf(const char* name) {
    for (int32_t i = 0; i < tables().numParameters(); ++i)
        if (std::strcmp(tables().parameterSpec(i).id, name) == 0) return static_cast<vst3::ParamID>(i);
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

double normalised(const char* name, float plain) {
    return tables().parameterSpec(static_cast<int32_t>(idOf(name))).toNormalised(plain);
}

enum class Layout { Stereo, Mono };

// A change in the VST 3 plug-in's terms.
struct Change {
    int32_t frame;
    vst3::ParamID id;
    double value;
};

struct Block {
    int32_t frames;
    std::vector<Change> changes;
};

// A report the plug-in made: its block, frame, parameter and normalised value.
using Report = std::tuple<size_t, int32_t, vst3::ParamID, double>;

struct Rendering {
    std::vector<float> left, right;
    std::vector<Report> reports;
};

int32_t presetOf(double value) {
    const int32_t count = tables().numPresets();
    return std::min(count - 1, static_cast<int32_t>(value * count));
}

// The VST 2.4 library on the same blocks: each block split at its changes' frames, the changes
// set between the pieces as a VST 2.4 host sets them.
Rendering renderVst2(Layout layout, double rate, const std::vector<Block>& blocks,
                     const std::vector<float>& inL, const std::vector<float>& inR) {
    testhost::TestHost host;
    EXPECT_NE(host.open(), nullptr);
    host.start(static_cast<float>(rate), largestBlock(blocks));
    const int32_t enable = tables().enableParameter();
    Rendering r;
    std::map<std::tuple<size_t, int32_t, vst3::ParamID>, double> reports;
    // A change as a VST 2.4 host makes it; one timed at or past a block's end comes after it.
    const auto apply = [&](const Change& c) {
        if (c.id == id::kBypassId)
            host.setParameter(enable, std::isnan(c.value) ? NAN : (c.value >= 0.5 ? 0.0f : 1.0f));
        else if (c.id == id::kProgramId)
            host.dispatch(vst::effSetProgram, 0, presetOf(c.value));
        else
            host.setParameter(static_cast<int32_t>(c.id), static_cast<float>(c.value));
    };
    const auto automated = [&](size_t b, int32_t frame, const testhost::HostCall& call) {
        const bool isEnable = call.index == enable;
        const vst3::ParamID pid = isEnable ? id::kBypassId : static_cast<vst3::ParamID>(call.index);
        const double value = isEnable ? (zar::discreteIndex(tables().parameterSpec(enable), call.opt) == 0 ? 1.0 : 0.0)
                                      : static_cast<double>(call.opt);
        reports[{b, frame, pid}] = value;
    };
    renderSplit(host, blocks, layout == Layout::Mono, inL, inR, r.left, r.right, [](size_t) {}, apply, automated);
    for (const auto& [key, value] : reports)
        r.reports.emplace_back(std::get<0>(key), std::get<1>(key), std::get<2>(key), value);
    return r;
}

// The VST 3 plug-in on the same blocks, the changes timed in each block's queues.
Rendering renderVst3(Layout layout, double rate, const std::vector<Block>& blocks,
                     const std::vector<float>& inL, const std::vector<float>& inR, bool inPlace = false) {
    Instance plug(id::kClassId);
    EXPECT_NE(plug.component, nullptr);
    if (plug.component == nullptr) return {};
    EXPECT_TRUE(plug.setLayout(layout == Layout::Stereo ? vst3::kSpeakerArrStereo : vst3::kSpeakerArrMono));
    plug.start(rate, largestBlock(blocks));
    const int32_t channels = layout == Layout::Stereo ? 2 : 1;
    Rendering r;
    size_t start = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const size_t n = static_cast<size_t>(blocks[b].frames);
        std::vector<float> in[2] = {std::vector<float>(inL.begin() + start, inL.begin() + start + n),
                                    std::vector<float>(inR.begin() + start, inR.begin() + start + n)};
        std::vector<float> out[2] = {std::vector<float>(n, 9.0f), std::vector<float>(n, 9.0f)};
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {inPlace ? in[0].data() : out[0].data(), inPlace ? in[1].data() : out[1].data()};
        for (const Change& c : blocks[b].changes) plug.inputChanges.add(c.id, c.frame, c.value);
        EXPECT_EQ(plug.process(inputs, outputs, channels, static_cast<int32_t>(n)), vst3::kResultOk);
        for (int32_t q = 0; q < plug.outputChanges.getParameterCount(); ++q) {
            vst3test::ValueQueue& queue = plug.outputChanges.queue(q);
            for (const vst3test::Point& p : queue.points) r.reports.emplace_back(b, p.offset, queue.id, p.value);
        }
        r.left.insert(r.left.end(), outputs[0], outputs[0] + n);
        if (layout == Layout::Stereo) r.right.insert(r.right.end(), outputs[1], outputs[1] + n);
        start += n;
    }
    std::sort(r.reports.begin(), r.reports.end());
    return r;
}

using Scenario = vst2_reference::Scenario<Block>;

// Blocks of the given sizes (cycled) up to `frames`, with changes placed by block number.
std::vector<Block> blocksOf(std::vector<int32_t> sizes, size_t frames,
                            std::map<size_t, std::vector<Change>> changes = {}) {
    std::vector<Block> blocks;
    size_t done = 0;
    for (size_t b = 0; done < frames; ++b) {
        const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(sizes[b % sizes.size()]), frames - done));
        blocks.push_back({n, changes.count(b) != 0 ? changes[b] : std::vector<Change>{}});
        done += static_cast<size_t>(n);
    }
    return blocks;
}

std::vector<Scenario> scenarios() {
    const vst3::ParamID drive = idOf("drive"), output = idOf("output"), engine = idOf("engine"),
                        flair = idOf("flair"), deess = idOf("deess");
    // 4096 changes of Drive (all one value at one frame, so that any of them may stand for the
    // others and the pieces stay those of the VST 2.4 run, whose meters they set), then a last
    // Drive and Output's only change.
    std::vector<Change> fullBlock(4096, Change{0, drive, normalised("drive", 21.0f)});
    fullBlock.push_back({4200, drive, normalised("drive", 6.0f)});
    fullBlock.push_back({5000, output, normalised("output", -6.5f)});
    return {
        {"defaults, 512-frame blocks", 48000.0, blocksOf({512}, 24000)},
        {"block sizes 1 to 8192", 44100.0, blocksOf({1, 31, 64, 512, 17, 8192, 3, 1000, 4096}, 40000)},
        {"changes at the start of blocks", 44100.0,
         blocksOf({1, 31, 64, 512, 17, 4096, 3, 1000}, 30000,
                  {{0, {{0, drive, normalised("drive", 21.0f)}, {0, engine, 0.0}}},
                   {3, {{0, output, normalised("output", -6.5f)}}},
                   {5, {{0, engine, 1.0}}},
                   {9, {{0, flair, 1.0}}},
                   {12, {{0, deess, normalised("deess", 6.0f)}}},
                   {20, {{0, drive, normalised("drive", 3.0f)}}}})},
        {"changes inside blocks, several per parameter", 48000.0,
         blocksOf({512, 333, 4096}, 30000,
                  {{1, {{100, drive, 0.9}, {101, drive, 0.2}, {400, output, 0.3}, {400, engine, 0.0}}},
                   {4, {{4095, flair, 1.0}, {7, deess, 0.8}, {3000, deess, 0.1}}},
                   {7, {{1, engine, 1.0}, {200, drive, 0.5}, {332, output, 0.9}}}})},
        {"bypass on and off", 96000.0,
         blocksOf({128, 77}, 30000, {{10, {{5, id::kBypassId, 1.0}}}, {150, {{60, id::kBypassId, 0.0}}}})},
        {"presets", 48000.0,
         blocksOf({256}, 30000, {{0, {{0, id::kProgramId, 0.2}}}, {40, {{100, id::kProgramId, 1.0}}},
                                 {80, {{0, id::kProgramId, 0.0}, {0, drive, 1.0}}}})},
        {"not-a-number on bypass ignored", 48000.0,
         blocksOf({256}, 20000, {{10, {{5, id::kBypassId, 1.0}}}, {40, {{9, id::kBypassId, NAN}}},
                                 {60, {{0, id::kBypassId, 0.0}}}, {70, {{3, id::kBypassId, NAN}}}})},
        {"more changes in a block than the list holds", 48000.0, blocksOf({8192}, 24576, {{1, fullBlock}})},
        {"fractional sample rate", 22050.7, blocksOf({64}, 8000, {{0, {{0, flair, 1.0}}}})},
        {"unusable sample rate", 0.0, blocksOf({64}, 8000)},
    };
}

class Vst3AgainstVst : public testing::TestWithParam<Layout> {};

TEST_P(Vst3AgainstVst, SameOutputAndReportsBitForBit) {
    const Layout layout = GetParam();
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.name);
        const size_t frames = totalFrames(s.blocks);
        const std::vector<float> left = stimulus(frames, 1234u);
        const std::vector<float> right = layout == Layout::Mono ? left : stimulus(frames, 987u);
        const Rendering expected = renderVst2(layout, s.rate, s.blocks, left, right);
        const Rendering got = renderVst3(layout, s.rate, s.blocks, left, right);
        EXPECT_EQ(firstDifference(got.left, expected.left), SIZE_MAX) << "left output differs";
        if (layout == Layout::Stereo) {
            EXPECT_EQ(firstDifference(got.right, expected.right), SIZE_MAX) << "right output differs";
        }
        EXPECT_EQ(got.reports, expected.reports);
    }
}

TEST_P(Vst3AgainstVst, InPlaceBuffersGiveTheSameOutput) {
    const Layout layout = GetParam();
    const Scenario s = scenarios()[3];
    const size_t frames = totalFrames(s.blocks);
    const std::vector<float> left = stimulus(frames, 5u);
    const std::vector<float> right = layout == Layout::Mono ? left : stimulus(frames, 6u);
    const Rendering separate = renderVst3(layout, s.rate, s.blocks, left, right);
    const Rendering inPlace = renderVst3(layout, s.rate, s.blocks, left, right, true);
    EXPECT_EQ(firstDifference(inPlace.left, separate.left), SIZE_MAX);
    EXPECT_EQ(firstDifference(inPlace.right, separate.right), SIZE_MAX);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Vst3AgainstVst, testing::Values(Layout::Stereo, Layout::Mono),
                         [](const auto& info) { return info.param == Layout::Stereo ? "Stereo" : "Mono"; });

// The host's bypass is Power Off: once its 10 ms crossfade is over the output is the input, 31
// samples late.
TEST(Vst3Plugin, BypassIsThePowerSwitchsLatencyMatchedDryPath) {
    const std::vector<Block> blocks = blocksOf({256}, 6000, {{0, {{0, id::kBypassId, 1.0}}}});
    const std::vector<float> left = stimulus(6000, 5u), right = stimulus(6000, 6u);
    const Rendering out = renderVst3(Layout::Stereo, 48000.0, blocks, left, right);
    for (size_t i = 31 + 480; i < 6000; ++i) {
        ASSERT_EQ(out.left[i], left[i - 31]) << i;
        ASSERT_EQ(out.right[i], right[i - 31]) << i;
    }
    Instance plug(id::kClassId);
    ASSERT_NE(plug.controller, nullptr);
    plug.controller->setParamNormalized(id::kBypassId, 1.0);
    EXPECT_EQ(plug.controller->getParamNormalized(id::kBypassId), 1.0);
    // The bypass is the Power cell: a state saved now restores Power Off in the VST 2.4 library.
    const std::vector<uint8_t> state = plug.state();
    testhost::TestHost vst2;
    ASSERT_NE(vst2.open(), nullptr);
    ASSERT_EQ(vst2.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(state.size()),
                            const_cast<uint8_t*>(state.data())), 1);
    EXPECT_EQ(vst2.getParameter(tables().enableParameter()), 0.0f);
}

// Latency, tail, buses and arrangements: stereo by default, mono on request, anything else
// refused with the current arrangement kept.
TEST(Vst3Plugin, LatencyBusesAndArrangements) {
    Instance plug(id::kClassId);
    ASSERT_NE(plug.processor, nullptr);
    EXPECT_EQ(plug.processor->getLatencySamples(), 31u);
    EXPECT_EQ(plug.processor->canProcessSampleSize(vst3::kSample32), vst3::kResultTrue);
    EXPECT_EQ(plug.processor->canProcessSampleSize(vst3::kSample64), vst3::kResultFalse);
    EXPECT_EQ(plug.component->getBusCount(vst3::kAudio, vst3::kInput), 1);
    EXPECT_EQ(plug.component->getBusCount(vst3::kAudio, vst3::kOutput), 1);
    EXPECT_EQ(plug.component->getBusCount(vst3::kEvent, vst3::kInput), 0);
    char controllerId[16] = {};
    EXPECT_EQ(plug.component->getControllerClassId(controllerId), vst3::kResultFalse);

    const auto current = [&plug] {
        vst3::SpeakerArrangement in = 0, out = 0;
        plug.processor->getBusArrangement(vst3::kInput, 0, in);
        plug.processor->getBusArrangement(vst3::kOutput, 0, out);
        vst3::BusInfo bus{};
        plug.component->getBusInfo(vst3::kAudio, vst3::kOutput, 0, bus);
        EXPECT_EQ(in, out);
        EXPECT_EQ(bus.channelCount, in == vst3::kSpeakerArrStereo ? 2 : 1);
        return in;
    };
    EXPECT_EQ(current(), vst3::kSpeakerArrStereo);
    EXPECT_TRUE(plug.setLayout(vst3::kSpeakerArrMono));
    EXPECT_EQ(current(), vst3::kSpeakerArrMono);
    const struct {
        vst3::SpeakerArrangement in, out;
    } refused[] = {{vst3::kSpeakerArrMono, vst3::kSpeakerArrStereo},
                   {vst3::kSpeakerArrStereo, vst3::kSpeakerArrMono},
                   {0x3f, 0x3f},
                   {0, 0}};
    for (const auto& r : refused) {
        vst3::SpeakerArrangement in = r.in, out = r.out;
        EXPECT_EQ(plug.processor->setBusArrangements(&in, 1, &out, 1), vst3::kResultFalse);
        EXPECT_EQ(current(), vst3::kSpeakerArrMono);
    }
    EXPECT_TRUE(plug.setLayout(vst3::kSpeakerArrStereo));
    EXPECT_EQ(current(), vst3::kSpeakerArrStereo);
    plug.start(48000.0, 512);
    EXPECT_GT(plug.processor->getTailSamples(), 31u);
}

// A long silence puts the effect to sleep: its outputs then carry the silence flags.
TEST(Vst3Plugin, SleepingOutputsAreFlaggedSilent) {
    Instance plug(id::kClassId);
    ASSERT_NE(plug.processor, nullptr);
    plug.start(48000.0, 512);
    std::vector<float> in[2] = {std::vector<float>(512, 0.0f), std::vector<float>(512, 0.0f)};
    std::vector<float> out[2] = {std::vector<float>(512), std::vector<float>(512)};
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    for (int block = 0; block < 200; ++block) plug.process(inputs, outputs, 2, 512);
    EXPECT_EQ(plug.silenceFlags, 3u);
    in[0][100] = 0.5f;
    in[1][200] = -0.5f;
    plug.process(inputs, outputs, 2, 512);
    EXPECT_EQ(plug.silenceFlags, 0u);
}

}  // namespace

namespace {

// A host may leave a bus out (an inactive bus, or none at all): a missing input reads as silence
// and a missing output is written nowhere, and the block still runs.
TEST(Vst3Plugin, MissingBusesReadSilenceAndWriteNowhere) {
    std::vector<float> outputs[2][2];
    for (int run = 0; run < 2; ++run) {
        Instance plug(id::kClassId);
        ASSERT_NE(plug.processor, nullptr);
        plug.start(48000.0, 1024);
        std::vector<float> zeros[2] = {std::vector<float>(1000, 0.0f), std::vector<float>(1000, 0.0f)};
        outputs[run][0].assign(1000, 7.0f);
        outputs[run][1].assign(1000, 7.0f);
        float* in[2] = {zeros[0].data(), zeros[1].data()};
        float* out[2] = {outputs[run][0].data(), outputs[run][1].data()};
        vst3::AudioBusBuffers inBus{};
        inBus.numChannels = 2;
        inBus.channelBuffers32 = in;
        vst3::AudioBusBuffers outBus{};
        outBus.numChannels = 2;
        outBus.channelBuffers32 = out;
        vst3::ProcessData data{};
        data.symbolicSampleSize = vst3::kSample32;
        data.numSamples = 1000;
        data.numInputs = run == 0 ? 1 : 0;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        for (int block = 0; block < 3; ++block) ASSERT_EQ(plug.processor->process(data), vst3::kResultOk);
        data.numOutputs = 0;  // no output bus at all
        ASSERT_EQ(plug.processor->process(data), vst3::kResultOk);
    }
    EXPECT_EQ(outputs[1][0], outputs[0][0]);
    EXPECT_EQ(outputs[1][1], outputs[0][1]);
}

}  // namespace
