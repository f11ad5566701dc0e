// The CLAP plug-ins as a host drives them (clap_test_host.h), against the VST 2.4 library
// (test_host.h): the same input, settings and blocks give the same output and the same meter
// reports, bit for bit, stereo and mono, with parameter events at the start of a block and inside
// it (the VST 2.4 run then split at the same frames), bypass, presets chosen between blocks, and
// flushed changes. Of the reports only the readouts' go out as events: the controls' values the
// effect reports after a reset are the host's own. Nothing inside process touches the heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "clap_test_host.h"
#include "common/heap_counter.h"
#include "host/clap/plugin_identity.h"
#include "tests/common/vst2_reference.h"

namespace {

namespace id = host::clapbinding;
using claptest::Instance;
using vst2_reference::firstDifference;
using vst2_reference::inTimeOrder;
using vst2_reference::largestBlock;
using vst2_reference::renderSplit;
using vst2_reference::stimulus;
using vst2_reference::tables;
using vst2_reference::totalFrames;

clap::Id idOf(const char* name) {
    for (int32_t i = 0; i < tables().numParameters(); ++i)
        if (std::strcmp(tables().parameterSpec(i).id, name) == 0) return static_cast<clap::Id>(i);
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

enum class Layout { Stereo, Mono };

const char* pluginId(Layout layout) { return layout == Layout::Stereo ? id::kStereoId : id::kMonoId; }

// A parameter event in CLAP's terms: a plain value at a frame.
struct Change {
    uint32_t frame;
    clap::Id id;
    double value;
};

struct Block {
    int32_t frames;
    std::vector<Change> changes;
    int32_t preset = -1;            // chosen before the block
    std::vector<Change> flushed{};  // flushed before the block (frames ignored)
};

// A report: its block, frame, parameter and plain value.
using Report = std::tuple<size_t, uint32_t, clap::Id, double>;

struct Rendering {
    std::vector<float> left, right;
    std::vector<Report> reports;
};

// The VST 2.4 library on the same blocks: each block split at its changes' frames, the changes
// set between the pieces as a VST 2.4 host sets them, plain values mapped by the table.
Rendering renderVst2(Layout layout, double rate, const std::vector<Block>& blocks,
                     const std::vector<float>& inL, const std::vector<float>& inR) {
    testhost::TestHost host;
    EXPECT_NE(host.open(), nullptr);
    host.start(static_cast<float>(rate), largestBlock(blocks));
    const int32_t enable = tables().enableParameter();
    Rendering r;
    std::map<std::tuple<size_t, uint32_t, clap::Id>, double> reports;
    const auto apply = [&](const Change& c) {
        if (c.id == id::kBypassId) {
            host.setParameter(enable, std::isnan(c.value) ? NAN : (c.value >= 0.5 ? 0.0f : 1.0f));
        } else {
            const auto index = static_cast<int32_t>(c.id);
            host.setParameter(index, tables().parameterSpec(index).toNormalised(static_cast<float>(c.value)));
        }
    };
    const auto beforeBlock = [&](size_t b) {
        if (blocks[b].preset >= 0) host.dispatch(vst::effSetProgram, 0, blocks[b].preset);
        for (const Change& c : blocks[b].flushed) apply(c);
    };
    const auto automated = [&](size_t b, uint32_t frame, const testhost::HostCall& call) {
        if (!tables().isReadout(call.index)) return;
        const zar::ParameterSpec& spec = tables().parameterSpec(call.index);
        const bool isEnable = call.index == enable;
        const double value = isEnable ? (zar::discreteIndex(spec, call.opt) == 0 ? 1.0 : 0.0)
                                      : static_cast<double>(spec.toPlain(call.opt));
        reports[{b, frame, isEnable ? id::kBypassId : static_cast<clap::Id>(call.index)}] = value;
    };
    renderSplit(host, blocks, layout == Layout::Mono, inL, inR, r.left, r.right, beforeBlock, apply, automated);
    for (const auto& [key, value] : reports)
        r.reports.emplace_back(std::get<0>(key), std::get<1>(key), std::get<2>(key), value);
    return r;
}

// The CLAP plug-in on the same blocks, the changes as events of each block.
Rendering renderClap(Layout layout, double rate, const std::vector<Block>& blocks,
                     const std::vector<float>& inL, const std::vector<float>& inR, bool inPlace = false) {
    Instance plug(pluginId(layout));
    EXPECT_NE(plug.plugin, nullptr);
    if (plug.plugin == nullptr) return {};
    EXPECT_TRUE(plug.start(rate, static_cast<uint32_t>(largestBlock(blocks))));
    const uint32_t channels = layout == Layout::Stereo ? 2 : 1;
    Rendering r;
    size_t start = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].preset >= 0) {
            const std::string key = std::to_string(blocks[b].preset);
            EXPECT_TRUE(plug.presetLoad->from_location(plug.plugin, clap::kPresetLocationPlugin, nullptr,
                                                       key.c_str()));
        }
        if (!blocks[b].flushed.empty()) {
            for (const Change& c : blocks[b].flushed) plug.in.events.push_back(claptest::paramEvent(0, c.id, c.value));
            plug.params->flush(plug.plugin, &plug.in.list, &plug.out.list);
            plug.in.events.clear();
        }
        const size_t n = static_cast<size_t>(blocks[b].frames);
        std::vector<float> in[2] = {std::vector<float>(inL.begin() + start, inL.begin() + start + n),
                                    std::vector<float>(inR.begin() + start, inR.begin() + start + n)};
        std::vector<float> out[2] = {std::vector<float>(n, 9.0f), std::vector<float>(n, 9.0f)};
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {inPlace ? in[0].data() : out[0].data(), inPlace ? in[1].data() : out[1].data()};
        // Hosts send a block's events in time order.
        for (const Change& c : inTimeOrder(blocks[b].changes)) plug.in.events.push_back(claptest::paramEvent(c.frame, c.id, c.value));
        EXPECT_EQ(plug.process(inputs, outputs, channels, static_cast<uint32_t>(n)), clap::kProcessContinue);
        uint32_t lastTime = 0;
        for (const clap::EventParamValue& e : plug.out.events) {
            EXPECT_GE(e.header.time, lastTime) << "output events out of time order";
            lastTime = e.header.time;
            r.reports.emplace_back(b, e.header.time, e.param_id, e.value);
        }
        r.left.insert(r.left.end(), outputs[0], outputs[0] + n);
        if (layout == Layout::Stereo) r.right.insert(r.right.end(), outputs[1], outputs[1] + n);
        start += n;
    }
    std::sort(r.reports.begin(), r.reports.end());
    return r;
}

using Scenario = vst2_reference::Scenario<Block>;

// Blocks of the given sizes (cycled) up to `frames`, with what happens placed by block number.
std::vector<Block> blocksOf(std::vector<int32_t> sizes, size_t frames, std::map<size_t, Block> events = {}) {
    std::vector<Block> blocks;
    size_t done = 0;
    for (size_t b = 0; done < frames; ++b) {
        const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(sizes[b % sizes.size()]), frames - done));
        Block block = events.count(b) != 0 ? events[b] : Block{};
        block.frames = n;
        blocks.push_back(block);
        done += static_cast<size_t>(n);
    }
    return blocks;
}

std::vector<Scenario> scenarios() {
    const clap::Id drive = idOf("drive"), output = idOf("output"), engine = idOf("engine"),
                   flair = idOf("flair"), deess = idOf("deess");
    // 4096 changes of Drive (all one value at one frame, so that any of them may stand for the
    // others and the pieces stay those of the VST 2.4 run, whose meters they set), then a last
    // Drive and Output's only change.
    Block fullBlock{};
    fullBlock.changes.assign(4096, Change{0, drive, 21.0});
    fullBlock.changes.push_back({4200, drive, 6.0});
    fullBlock.changes.push_back({5000, output, -6.5});
    return {
        {"defaults, 512-frame blocks", 48000.0, blocksOf({512}, 24000)},
        {"block sizes 1 to 8192", 44100.0, blocksOf({1, 31, 64, 512, 17, 8192, 3, 1000, 4096}, 40000)},
        {"changes at the start of blocks", 44100.0,
         blocksOf({1, 31, 64, 512, 17, 4096, 3, 1000}, 30000,
                  {{0, {0, {{0, drive, 21.0}, {0, engine, 0.0}}}},
                   {3, {0, {{0, output, -6.5}}}},
                   {5, {0, {{0, engine, 1.0}}}},
                   {9, {0, {{0, flair, 1.0}}}},
                   {12, {0, {{0, deess, 6.0}}}},
                   {20, {0, {{0, drive, 3.0}}}}})},
        {"changes inside blocks, several per parameter", 48000.0,
         blocksOf({512, 333, 4096}, 30000,
                  {{1, {0, {{100, drive, 27.0}, {101, drive, 6.0}, {400, output, -15.0}, {400, engine, 0.0}}}},
                   {4, {0, {{4095, flair, 1.0}, {7, deess, 8.0}, {3000, deess, 1.0}}}},
                   {7, {0, {{1, engine, 1.0}, {200, drive, 15.0}, {332, output, 3.0}}}}})},
        {"bypass on and off", 96000.0,
         blocksOf({128, 77}, 30000, {{10, {0, {{5, id::kBypassId, 1.0}}}}, {150, {0, {{60, id::kBypassId, 0.0}}}}})},
        {"presets between blocks", 48000.0,
         blocksOf({256}, 30000, {{0, {0, {}, 1}}, {40, {0, {{100, drive, 30.0}}, 5}},
                                 {80, {0, {{0, drive, 12.0}}, 0}}})},
        {"flushed changes between blocks", 44100.0,
         blocksOf({300}, 12000, {{2, {0, {}, -1, {{0, drive, 24.0}, {0, id::kBypassId, 1.0}}}},
                                 {20, {0, {}, -1, {{0, id::kBypassId, 0.0}, {0, engine, 0.0}}}}})},
        {"not-a-number on bypass ignored", 48000.0,
         blocksOf({256}, 20000, {{10, {0, {{5, id::kBypassId, 1.0}}}}, {40, {0, {{9, id::kBypassId, NAN}}}},
                                 {60, {0, {{0, id::kBypassId, 0.0}}}}, {70, {0, {{3, id::kBypassId, NAN}}}}})},
        {"more changes in a block than the list holds", 48000.0, blocksOf({8192}, 24576, {{1, fullBlock}})},
        {"fractional sample rate", 22050.7, blocksOf({64}, 8000, {{0, {0, {{0, flair, 1.0}}}}})},
        {"unusable sample rate", 0.0, blocksOf({64}, 8000)},
    };
}

class ClapAgainstVst : public testing::TestWithParam<Layout> {};

TEST_P(ClapAgainstVst, SameOutputAndReportsBitForBit) {
    const Layout layout = GetParam();
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.name);
        const size_t frames = totalFrames(s.blocks);
        const std::vector<float> left = stimulus(frames, 1234u);
        const std::vector<float> right = layout == Layout::Mono ? left : stimulus(frames, 987u);
        const Rendering expected = renderVst2(layout, s.rate, s.blocks, left, right);
        const Rendering got = renderClap(layout, s.rate, s.blocks, left, right);
        EXPECT_EQ(firstDifference(got.left, expected.left), SIZE_MAX) << "left output differs";
        if (layout == Layout::Stereo) {
            EXPECT_EQ(firstDifference(got.right, expected.right), SIZE_MAX) << "right output differs";
        }
        EXPECT_FALSE(got.reports.empty());
        EXPECT_EQ(got.reports, expected.reports);
    }
}

TEST_P(ClapAgainstVst, InPlaceBuffersGiveTheSameOutput) {
    const Layout layout = GetParam();
    const Scenario s = scenarios()[3];
    const size_t frames = totalFrames(s.blocks);
    const std::vector<float> left = stimulus(frames, 5u);
    const std::vector<float> right = layout == Layout::Mono ? left : stimulus(frames, 6u);
    const Rendering separate = renderClap(layout, s.rate, s.blocks, left, right);
    const Rendering inPlace = renderClap(layout, s.rate, s.blocks, left, right, true);
    EXPECT_EQ(firstDifference(inPlace.left, separate.left), SIZE_MAX);
    EXPECT_EQ(firstDifference(inPlace.right, separate.right), SIZE_MAX);
}

// Process, events in and reports out, bypass, sleep and wake-up, a preset's reset: no heap call.
TEST_P(ClapAgainstVst, ProcessNeverTouchesTheHeap) {
    if (!heap_counter::available()) GTEST_SKIP() << "the heap functions are AddressSanitizer's";
    const Layout layout = GetParam();
    Instance plug(pluginId(layout));
    ASSERT_NE(plug.plugin, nullptr);
    ASSERT_TRUE(plug.start(48000.0, 256));
    stimuli::Noise noise(3);
    std::vector<float> in[2] = {std::vector<float>(256), std::vector<float>(256)};
    std::vector<float> out[2] = {std::vector<float>(256), std::vector<float>(256)};
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    int calls = 0;
    size_t reports = 0;
    for (int block = 0; block < 400; ++block) {
        const float amplitude = block < 200 || block % 97 == 0 ? 0.5f : 0.0f;
        for (auto& channel : in)
            for (float& x : channel) x = noise.next(amplitude);
        if (block == 120) plug.presetLoad->from_location(plug.plugin, clap::kPresetLocationPlugin, nullptr, "3");
        if (block % 10 == 5) {
            plug.in.events.push_back(claptest::paramEvent(17, static_cast<clap::Id>(block % 4), 0.5));
            plug.in.events.push_back(claptest::paramEvent(100, id::kBypassId, block % 20 == 5 ? 1.0 : 0.0));
        }
        heap_counter::Armed armed;
        plug.process(inputs, outputs, layout == Layout::Stereo ? 2 : 1, 256);
        calls += heap_counter::calls();
        reports += plug.out.events.size();
    }
    EXPECT_EQ(calls, 0);
    EXPECT_GT(reports, 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClapAgainstVst, testing::Values(Layout::Stereo, Layout::Mono),
                         [](const auto& info) { return info.param == Layout::Stereo ? "Stereo" : "Mono"; });

// The host's bypass is Power Off: once its 10 ms crossfade is over the output is the input, 31
// samples late; and the bypass is the Power cell, so a state saved now restores Power Off in the
// VST 2.4 library.
TEST(ClapPlugin, BypassIsThePowerSwitchsLatencyMatchedDryPath) {
    const std::vector<Block> blocks = blocksOf({256}, 6000, {{0, {0, {{0, id::kBypassId, 1.0}}}}});
    const std::vector<float> left = stimulus(6000, 5u), right = stimulus(6000, 6u);
    const Rendering out = renderClap(Layout::Stereo, 48000.0, blocks, left, right);
    for (size_t i = 31 + 480; i < 6000; ++i) {
        ASSERT_EQ(out.left[i], left[i - 31]) << i;
        ASSERT_EQ(out.right[i], right[i - 31]) << i;
    }
    Instance plug(id::kStereoId);
    ASSERT_NE(plug.plugin, nullptr);
    EXPECT_EQ(plug.value(id::kBypassId), 0.0);
    plug.in.events.push_back(claptest::paramEvent(0, id::kBypassId, 1.0));
    plug.params->flush(plug.plugin, &plug.in.list, &plug.out.list);
    EXPECT_EQ(plug.value(id::kBypassId), 1.0);
    const std::vector<uint8_t> state = plug.save();
    testhost::TestHost vst2;
    ASSERT_NE(vst2.open(), nullptr);
    ASSERT_EQ(vst2.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(state.size()),
                            const_cast<uint8_t*>(state.data())), 1);
    EXPECT_EQ(vst2.getParameter(tables().enableParameter()), 0.0f);
}

}  // namespace
