// What a host learns from the CLAP library without processing, and how it answers a careless one:
// the factory and its two plug-ins, ports, latency and tail, the parameter list and its texts
// (the VST 2.4 library's texts of the same values), states exchanged with the VST 2.4 library
// both ways and damaged ones refused, the factory presets as discovery finds them and as loading
// one sets them, and calls out of order.
#include <bit>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "clap_test_host.h"
#include "effect/parameter_index.h"
#include "effect/velvetron.h"
#include "host/clap/plugin_identity.h"
#include "test_host.h"
#include "tests/common/text_entry_rows.h"
#include "tests/common/vst2_reference.h"

namespace {

namespace id = host::clapbinding;
using claptest::Instance;
using vst2_reference::tables;
using vst2_reference::vst2Display;
using vst2_reference::withMixAndAuto;

std::vector<uint8_t> vst2Chunk(testhost::TestHost& host) {
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return size > 0 ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
}

TEST(ClapFactory, TwoPluginsWithTheirIdsNamesAndFeatures) {
    const claptest::Module& m = claptest::module();
    ASSERT_NE(m.factory, nullptr);
    EXPECT_TRUE(clap::isCompatible(m.entry->clap_version));
    ASSERT_EQ(m.factory->get_plugin_count(m.factory), 2u);
    const struct {
        const char* id;
        std::string name;
        const char* channels;
    } expected[] = {{id::kStereoId, tables().effectName, "stereo"},
                    {id::kMonoId, std::string(tables().effectName) + " Mono", "mono"}};
    for (uint32_t i = 0; i < 2; ++i) {
        const clap::PluginDescriptor* d = m.factory->get_plugin_descriptor(m.factory, i);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->id, expected[i].id);
        EXPECT_EQ(d->name, expected[i].name);
        EXPECT_STREQ(d->vendor, "Orvanti");
        EXPECT_STREQ(d->version, "2.1.0");
        std::vector<std::string> features;
        for (const char* const* f = d->features; *f != nullptr; ++f) features.emplace_back(*f);
        EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "distortion", expected[i].channels}));
    }
    EXPECT_EQ(m.factory->get_plugin_descriptor(m.factory, 2), nullptr);
    EXPECT_EQ(m.factory->create_plugin(m.factory, nullptr, id::kStereoId), nullptr);
    claptest::TestHost host;
    EXPECT_EQ(m.factory->create_plugin(m.factory, &host.record, "com.orvanti.velvetron.other"), nullptr);
    EXPECT_EQ(m.entry->get_factory("clap.no-such-factory"), nullptr);
}

// One main port each way, in place; latency 31 and a tail beyond it; the extensions offered.
TEST(ClapFactory, PortsLatencyAndTail) {
    for (const auto& [pluginId, channels] : {std::pair{id::kStereoId, 2u}, std::pair{id::kMonoId, 1u}}) {
        SCOPED_TRACE(pluginId);
        Instance plug(pluginId);
        ASSERT_NE(plug.ports, nullptr);
        ASSERT_NE(plug.latency, nullptr);
        ASSERT_NE(plug.tail, nullptr);
        ASSERT_NE(plug.state, nullptr);
        ASSERT_NE(plug.presetLoad, nullptr);
        EXPECT_NE(plug.extension<clap::PluginPresetLoad>(clap::kExtPresetLoadCompat), nullptr);
        // The editor's extensions; whether an editor opens is the editor tests' matter.
        EXPECT_NE(plug.extension<clap::PluginGui>(clap::kExtGui), nullptr);
        EXPECT_NE(plug.extension<clap::PluginPosixFdSupport>(clap::kExtPosixFdSupport), nullptr);
        EXPECT_NE(plug.extension<clap::PluginTimerSupport>(clap::kExtTimerSupport), nullptr);
        for (const bool isInput : {true, false}) {
            ASSERT_EQ(plug.ports->count(plug.plugin, isInput), 1u);
            clap::AudioPortInfo info{};
            ASSERT_TRUE(plug.ports->get(plug.plugin, 0, isInput, &info));
            EXPECT_EQ(info.channel_count, channels);
            EXPECT_STREQ(info.port_type, channels == 2 ? clap::kPortStereo : clap::kPortMono);
            EXPECT_EQ(info.flags & clap::kAudioPortIsMain, clap::kAudioPortIsMain);
            clap::AudioPortInfo other{};
            ASSERT_TRUE(plug.ports->get(plug.plugin, 0, !isInput, &other));
            EXPECT_EQ(info.in_place_pair, other.id);
            EXPECT_FALSE(plug.ports->get(plug.plugin, 1, isInput, &info));
        }
        EXPECT_EQ(plug.latency->get(plug.plugin), 31u);
        ASSERT_TRUE(plug.start(48000.0, 512));
        EXPECT_GT(plug.tail->get(plug.plugin), 31u);
    }
}

// Every control automatable in its own units, switches and choices stepped, the readouts read
// only, Power as the host's bypass; texts both ways as the VST 2.4 library's.
TEST(ClapParameters, ListFlagsRangesAndTexts) {
    Instance plug(id::kStereoId);
    ASSERT_NE(plug.params, nullptr);
    const int32_t enable = tables().enableParameter();
    ASSERT_EQ(plug.params->count(plug.plugin), static_cast<uint32_t>(tables().numParameters()));
    testhost::TestHost vst2;
    ASSERT_NE(vst2.open(), nullptr);
    for (uint32_t i = 0; i < plug.params->count(plug.plugin); ++i) {
        clap::ParamInfo info{};
        ASSERT_TRUE(plug.params->get_info(plug.plugin, i, &info));
        const auto index = static_cast<int32_t>(i);
        const zar::ParameterSpec& spec = tables().parameterSpec(index);
        SCOPED_TRACE(spec.name);
        if (index == enable) {
            EXPECT_EQ(info.id, id::kBypassId);
            EXPECT_STREQ(info.name, "Bypass");
            EXPECT_EQ(info.flags, clap::kParamIsBypass | clap::kParamIsStepped | clap::kParamIsAutomatable);
            EXPECT_EQ(info.default_value, 0.0);  // Power on
            continue;
        }
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, spec.name);
        EXPECT_EQ(info.min_value, spec.minValue);
        EXPECT_EQ(info.max_value, spec.maxValue);
        EXPECT_EQ(info.default_value, spec.defaultValue);
        // The value at the default as the table gives it (0 dB, not the float cell's 3.58e-07).
        EXPECT_EQ(plug.value(info.id), spec.defaultValue);
        if (tables().isReadout(index)) {
            EXPECT_EQ(info.flags, clap::kParamIsReadonly);
        } else {
            EXPECT_EQ((info.flags & clap::kParamIsAutomatable) != 0, spec.automatable);
            EXPECT_EQ((info.flags & clap::kParamIsStepped) != 0, spec.kind != zar::ParameterKind::Continuous);
            EXPECT_EQ((info.flags & clap::kParamIsEnum) != 0, spec.kind == zar::ParameterKind::Choice);
            EXPECT_EQ(info.flags & (clap::kParamIsBypass | clap::kParamIsReadonly), 0u);
        }
        // Texts of values across the range, against the VST 2.4 display of the same cell.
        for (const float n : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f}) {
            const double plain = spec.toPlain(n);
            char text[256] = {};
            ASSERT_TRUE(plug.params->value_to_text(plug.plugin, info.id, plain, text, sizeof text));
            vst2.setParameter(index, spec.toNormalised(static_cast<float>(plain)));
            // Mix and Auto Output, which the VST 2.4 library does not show: the framework's texts.
            EXPECT_EQ(std::string(text), index < tables().firstSetSize()
                                             ? vst2Display(vst2, index)
                                             : std::string(Velvetron().parameterDisplayOf(index, n).c_str()))
                << n;
            double back = -100.0;
            if (tables().isReadout(index)) {  // shown, never entered
                EXPECT_FALSE(plug.params->text_to_value(plug.plugin, info.id, text, &back));
                continue;
            }
            ASSERT_TRUE(plug.params->text_to_value(plug.plugin, info.id, text, &back)) << text;
            char again[256] = {};
            plug.params->value_to_text(plug.plugin, info.id, back, again, sizeof again);
            EXPECT_STREQ(again, text);
        }
        char tiny[4] = {};
        ASSERT_TRUE(plug.params->value_to_text(plug.plugin, info.id, spec.maxValue, tiny, sizeof tiny));
        EXPECT_LE(std::strlen(tiny), 3u);
    }
    const struct {
        double value;
        const char* text;
    } bypass[] = {{1.0, "On"}, {0.0, "Off"}};
    for (const auto& b : bypass) {
        char text[16] = {};
        ASSERT_TRUE(plug.params->value_to_text(plug.plugin, id::kBypassId, b.value, text, sizeof text));
        EXPECT_STREQ(text, b.text);
        double value = -1.0;
        ASSERT_TRUE(plug.params->text_to_value(plug.plugin, id::kBypassId, b.text, &value));
        EXPECT_EQ(value, b.value);
    }
    double value = 0.0;
    EXPECT_FALSE(plug.params->text_to_value(plug.plugin, 1, "loud", &value));
    EXPECT_FALSE(plug.params->get_value(plug.plugin, 4, &value));  // Power is listed as Bypass only
    const auto past = static_cast<uint32_t>(tables().numParameters());
    EXPECT_FALSE(plug.params->get_info(plug.plugin, past, nullptr));
    clap::ParamInfo info{};
    EXPECT_FALSE(plug.params->get_info(plug.plugin, past, &info));
}

// One text entry in every format: the words and numbers the renderer's listing shows, in any case.
TEST(ClapParameters, TextEntryTakesTheListedWordsAndNumbersInAnyCase) {
    Instance plug(id::kStereoId);
    ASSERT_NE(plug.params, nullptr);
    for (const text_entry_rows::Row& row : text_entry_rows::kRows) {
        SCOPED_TRACE(std::string(row.parameter) + " \"" + row.text + "\"");
        clap::Id pid = id::kBypassId;
        if (std::strcmp(row.parameter, "bypass") != 0)
            for (int32_t i = 0; i < tables().numParameters(); ++i)
                if (std::strcmp(tables().parameterSpec(i).id, row.parameter) == 0) pid = static_cast<clap::Id>(i);
        double value = -100.0;
        const bool accepted = plug.params->text_to_value(plug.plugin, pid, row.text, &value);
        if (std::isnan(row.plain)) {
            EXPECT_FALSE(accepted);
            continue;
        }
        ASSERT_TRUE(accepted);
        EXPECT_EQ(value, row.plain);
    }
}

// The state is the VST 2.4 chunk: the same settings give the same bytes, and a state saved by
// either format restores in the other.
TEST(ClapState, SameBytesAsTheVst2ChunkBothWays) {
    testhost::TestHost vst2;
    ASSERT_NE(vst2.open(), nullptr);
    Instance plug(id::kStereoId);
    ASSERT_NE(plug.state, nullptr);
    EXPECT_EQ(plug.save(), withMixAndAuto(vst2Chunk(vst2), 1.0f, 0.0f));

    // VST 2.4 to CLAP, read in small pieces as from a file: Mix and Auto Output, which the chunk
    // does not carry, return to their defaults.
    vst2.dispatch(vst::effSetProgram, 0, 4);
    vst2.setParameter(3, 0.62f);
    vst2.setParameter(tables().enableParameter(), 0.0f);
    const std::vector<uint8_t> chunk = vst2Chunk(vst2);
    plug.in.events.push_back(claptest::paramEvent(0, kMix, 40.0));
    plug.in.events.push_back(claptest::paramEvent(0, kAutoOutput, 1.0));
    plug.params->flush(plug.plugin, &plug.in.list, &plug.out.list);
    plug.in.events.clear();
    ASSERT_TRUE(plug.load(chunk, 5));
    EXPECT_EQ(plug.save(), withMixAndAuto(chunk, 1.0f, 0.0f));
    EXPECT_EQ(plug.value(kMix), 100.0);
    EXPECT_EQ(plug.value(kAutoOutput), 0.0);
    EXPECT_EQ(plug.value(id::kBypassId), 1.0);
    // The plain value with the fewest decimals that stands for the same cell.
    EXPECT_EQ(plug.value(3), 6.2);
    EXPECT_EQ(tables().parameterSpec(3).toNormalised(static_cast<float>(plug.value(3))), 0.62f);

    // CLAP to VST 2.4.
    Instance other(id::kMonoId);
    plug.in.events.push_back(claptest::paramEvent(0, 1, 27.0));
    plug.in.events.push_back(claptest::paramEvent(0, 7, 0.0));
    plug.in.events.push_back(claptest::paramEvent(0, id::kBypassId, 0.0));
    plug.in.events.push_back(claptest::paramEvent(0, kMix, 30.0));
    plug.in.events.push_back(claptest::paramEvent(0, kAutoOutput, 1.0));
    plug.params->flush(plug.plugin, &plug.in.list, &plug.out.list);
    const std::vector<uint8_t> state = plug.save();
    testhost::TestHost fresh;
    ASSERT_NE(fresh.open(), nullptr);
    ASSERT_EQ(fresh.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(state.size()),
                             const_cast<uint8_t*>(state.data())), 1);
    // The VST 2.4 library keeps the rest and skips the two.
    EXPECT_EQ(withMixAndAuto(vst2Chunk(fresh), tables().parameterSpec(kMix).toNormalised(30.0f), 1.0f), state);
    ASSERT_TRUE(other.load(state));
    EXPECT_EQ(other.save(), state);
}

// A damaged or foreign state is refused and changes nothing.
TEST(ClapState, DamagedOrForeignStatesAreRefusedWithoutChange) {
    Instance plug(id::kStereoId);
    plug.in.events.push_back(claptest::paramEvent(0, 1, 21.0));
    plug.params->flush(plug.plugin, &plug.in.list, &plug.out.list);
    const std::vector<uint8_t> good = plug.save();
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 40);
    std::vector<uint8_t> foreign = good;
    foreign[3] = 'Q';
    std::vector<uint8_t> oversized = good;
    oversized.resize(70 * 1024, 0);
    std::vector<uint8_t> shortest(good.begin(), good.begin() + 11);
    for (const std::vector<uint8_t>* bad : {&truncated, &foreign, &shortest, &oversized}) {
        EXPECT_FALSE(plug.load(*bad));
        EXPECT_EQ(plug.save(), good);
    }
    EXPECT_FALSE(plug.state->load(plug.plugin, nullptr));
    EXPECT_FALSE(plug.state->save(plug.plugin, nullptr));
}

struct FoundPreset {
    std::string name, key;
    std::vector<std::string> plugins;
    uint32_t flags = 0;
};

// A preset browser as CLAP 1.2 hosts index presets.
struct Indexer {
    std::vector<clap::PresetDiscoveryLocation> locations;
    std::vector<FoundPreset> presets;
    clap::PresetDiscoveryIndexer record{clap::kVersion, "tests", "", "", "", this, nullptr,
                                        &Indexer::declareLocation, nullptr, nullptr};
    clap::PresetDiscoveryMetadataReceiver receiver{this, &Indexer::error, &Indexer::begin, &Indexer::plugin,
                                                   nullptr, &Indexer::setFlags, &Indexer::creator, nullptr,
                                                   nullptr, nullptr, nullptr};

    static Indexer* of(const void* data) { return static_cast<Indexer*>(const_cast<void*>(data)); }
    static bool declareLocation(const clap::PresetDiscoveryIndexer* i, const clap::PresetDiscoveryLocation* l) {
        of(i->indexer_data)->locations.push_back(*l);
        return true;
    }
    static void error(const clap::PresetDiscoveryMetadataReceiver*, int32_t, const char*) { ADD_FAILURE(); }
    static bool begin(const clap::PresetDiscoveryMetadataReceiver* r, const char* name, const char* key) {
        of(r->receiver_data)->presets.push_back({name, key, {}, 0});
        return true;
    }
    static void plugin(const clap::PresetDiscoveryMetadataReceiver* r, const clap::UniversalPluginId* id) {
        EXPECT_STREQ(id->abi, "clap");
        of(r->receiver_data)->presets.back().plugins.emplace_back(id->id);
    }
    static void setFlags(const clap::PresetDiscoveryMetadataReceiver* r, uint32_t flags) {
        of(r->receiver_data)->presets.back().flags = flags;
    }
    static void creator(const clap::PresetDiscoveryMetadataReceiver*, const char* name) {
        EXPECT_STREQ(name, "Orvanti");
    }
};

// Discovery finds the six presets inside the plug-in, for both plug-ins; loading one by its key
// sets what the VST 2.4 program change sets and tells the host.
TEST(ClapPresets, DiscoveredAndLoadedAsProgramChanges) {
    const clap::PresetDiscoveryFactory* factory = claptest::module().presets;
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(claptest::module().entry->get_factory(clap::kPresetDiscoveryFactoryIdCompat), factory);
    ASSERT_EQ(factory->count(factory), 1u);
    const clap::PresetDiscoveryProviderDescriptor* descriptor = factory->get_descriptor(factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->id, id::kPresetProviderId);
    Indexer indexer;
    EXPECT_EQ(factory->create(factory, &indexer.record, "com.orvanti.other"), nullptr);
    const clap::PresetDiscoveryProvider* provider = factory->create(factory, &indexer.record, descriptor->id);
    ASSERT_NE(provider, nullptr);
    ASSERT_TRUE(provider->init(provider));
    ASSERT_EQ(indexer.locations.size(), 1u);
    EXPECT_EQ(indexer.locations[0].kind, clap::kPresetLocationPlugin);
    EXPECT_EQ(indexer.locations[0].location, nullptr);
    EXPECT_EQ(indexer.locations[0].flags, clap::kPresetIsFactoryContent);
    EXPECT_FALSE(provider->get_metadata(provider, clap::kPresetLocationFile, "/tmp", &indexer.receiver));
    ASSERT_TRUE(provider->get_metadata(provider, clap::kPresetLocationPlugin, nullptr, &indexer.receiver));
    provider->destroy(provider);

    testhost::TestHost vst2;
    ASSERT_NE(vst2.open(), nullptr);
    ASSERT_EQ(indexer.presets.size(), static_cast<size_t>(tables().numPresets()));
    for (size_t p = 0; p < indexer.presets.size(); ++p) {
        const FoundPreset& found = indexer.presets[p];
        char name[64] = {};
        vst2.dispatch(vst::effGetProgramNameIndexed, static_cast<int32_t>(p), 0, name);
        EXPECT_EQ(found.name, name);
        EXPECT_EQ(found.plugins, (std::vector<std::string>{id::kStereoId, id::kMonoId}));
        EXPECT_EQ(found.flags, clap::kPresetIsFactoryContent);

        Instance plug(p % 2 == 0 ? id::kStereoId : id::kMonoId);
        ASSERT_TRUE(plug.presetLoad->from_location(plug.plugin, clap::kPresetLocationPlugin, nullptr,
                                                   found.key.c_str()));
        EXPECT_EQ(plug.host.presetsLoaded, 1);
        EXPECT_EQ(plug.host.rescans, 1);
        vst2.dispatch(vst::effSetProgram, 0, static_cast<intptr_t>(p));
        EXPECT_EQ(plug.save(), withMixAndAuto(vst2Chunk(vst2), 1.0f, 0.0f)) << found.name;
    }

    Instance plug(id::kStereoId);
    const std::vector<uint8_t> before = plug.save();
    const struct {
        uint32_t kind;
        const char* key;
    } refused[] = {{clap::kPresetLocationPlugin, "6"},  {clap::kPresetLocationPlugin, "-1"},
                   {clap::kPresetLocationPlugin, "1x"}, {clap::kPresetLocationPlugin, ""},
                   {clap::kPresetLocationPlugin, nullptr}, {clap::kPresetLocationFile, "1"},
                   {clap::kPresetLocationPlugin, "99999999999999999999"}};
    for (const auto& r : refused) {
        EXPECT_FALSE(plug.presetLoad->from_location(plug.plugin, r.kind, nullptr, r.key));
        EXPECT_EQ(plug.save(), before);
    }
    EXPECT_EQ(plug.host.presetErrors, static_cast<int>(std::size(refused)));
    EXPECT_EQ(plug.host.presetsLoaded, 0);
}

// A careless host: calls out of order are refused or ignored, never a crash.
// A long silence puts the effect to sleep: its outputs are then marked constant (silent), on
// the effect's word; the first sound clears the mark. Each layout marks the channels it writes.
TEST(ClapAudio, SleepingOutputsAreMarkedConstant) {
    struct Case {
        const char* id;
        uint32_t channels;
        uint64_t mask;
    };
    for (const Case c : {Case{id::kStereoId, 2, 3u}, Case{id::kMonoId, 1, 1u}}) {
        SCOPED_TRACE(c.id);
        Instance plug(c.id);
        ASSERT_NE(plug.plugin, nullptr);
        ASSERT_TRUE(plug.start(48000.0, 512));
        std::vector<float> in[2] = {std::vector<float>(512, 0.0f), std::vector<float>(512, 0.0f)};
        std::vector<float> out[2] = {std::vector<float>(512, 1.0f), std::vector<float>(512, 1.0f)};
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        plug.process(inputs, outputs, c.channels, 512);
        EXPECT_EQ(plug.constantMask, 0u);  // awake: the chain ran
        for (int block = 0; block < 200; ++block) plug.process(inputs, outputs, c.channels, 512);
        EXPECT_EQ(plug.constantMask, c.mask);
        for (uint32_t ch = 0; ch < c.channels; ++ch)
            for (float x : out[ch]) ASSERT_EQ(std::bit_cast<uint32_t>(x), 0u);
        in[0][100] = 0.5f;
        plug.process(inputs, outputs, c.channels, 512);
        EXPECT_EQ(plug.constantMask, 0u);
    }
}

TEST(ClapLifecycle, CallsOutOfOrderAreHarmless) {
    Instance plug(id::kStereoId);
    ASSERT_NE(plug.plugin, nullptr);
    std::vector<float> buffer(64, 0.25f);
    float* channels[2] = {buffer.data(), buffer.data()};
    EXPECT_EQ(plug.process(channels, channels, 2, 64), clap::kProcessError);  // not active
    EXPECT_FALSE(plug.plugin->start_processing(plug.plugin));
    plug.plugin->reset(plug.plugin);
    plug.plugin->stop_processing(plug.plugin);
    plug.plugin->deactivate(plug.plugin);
    EXPECT_EQ(plug.plugin->process(plug.plugin, nullptr), clap::kProcessError);
    ASSERT_TRUE(plug.plugin->activate(plug.plugin, 44100.0, 1, 64));
    EXPECT_FALSE(plug.plugin->activate(plug.plugin, 48000.0, 1, 64));  // already active
    // Active but not started, no events lists, more frames than announced, no audio at all.
    clap::Process data{};
    data.frames_count = 64;
    EXPECT_EQ(plug.plugin->process(plug.plugin, &data), clap::kProcessContinue);
    std::vector<float> longer(9000, 0.25f);
    float* longChannels[2] = {longer.data(), longer.data()};
    EXPECT_EQ(plug.process(longChannels, longChannels, 2, 9000), clap::kProcessContinue);
    std::vector<float> left(64, 0.25f);
    float* missing[2] = {left.data(), nullptr};
    EXPECT_EQ(plug.process(missing, missing, 2, 64), clap::kProcessContinue);
    EXPECT_EQ(plug.process(missing, missing, 1, 64), clap::kProcessContinue);
    plug.plugin->reset(plug.plugin);
    plug.plugin->on_main_thread(plug.plugin);
    // Events of other spaces and types, and too short, are skipped.
    clap::EventParamValue odd = claptest::paramEvent(0, 1, 30.0);
    odd.header.space_id = 7;
    plug.in.events.push_back(odd);
    odd = claptest::paramEvent(0, 1, 30.0);
    odd.header.size = sizeof(clap::EventHeader);
    plug.in.events.push_back(odd);
    plug.in.events.push_back(claptest::paramEvent(0, 12345, 1.0));
    plug.in.events.push_back(claptest::paramEvent(0, 5, 1.0));  // a readout: the effect's own
    EXPECT_EQ(plug.process(channels, channels, 2, 64), clap::kProcessContinue);
    EXPECT_EQ(plug.value(1), 9.0);
    // Destroyed while processing: the test host's destructor deactivates first, this one does not.
    ASSERT_TRUE(plug.plugin->start_processing(plug.plugin));
    const clap::Plugin* raw = claptest::module().factory->create_plugin(claptest::module().factory,
                                                                        &plug.host.record, id::kMonoId);
    ASSERT_NE(raw, nullptr);
    ASSERT_TRUE(raw->init(raw));
    ASSERT_TRUE(raw->activate(raw, 48000.0, 1, 512));
    ASSERT_TRUE(raw->start_processing(raw));
    raw->destroy(raw);
}

// More events in one block than the change list holds: each parameter still ends where its
// last event puts it.
TEST(ClapLifecycle, EveryParameterEndsAtItsLastEventInAFullBlock) {
    Instance plug(id::kStereoId);
    ASSERT_TRUE(plug.start(48000.0, 8192));
    for (uint32_t f = 0; f < 8192; ++f) {
        plug.in.events.push_back(claptest::paramEvent(f, 1, f % 2 == 0 ? 3.0 : 6.0));
        plug.in.events.push_back(claptest::paramEvent(f, 0, -12.0));
    }
    plug.in.events.push_back(claptest::paramEvent(8191, 1, 24.0));
    std::vector<float> buffer(8192, 0.1f);
    float* channels[2] = {buffer.data(), buffer.data()};
    EXPECT_EQ(plug.process(channels, channels, 2, 8192), clap::kProcessContinue);
    EXPECT_EQ(plug.value(1), 24.0);
    EXPECT_EQ(plug.value(0), -12.0);
}

}  // namespace
