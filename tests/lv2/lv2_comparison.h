// Runs the LV2 plug-in and the VST 2.4 library side by side on the same input, controls and
// block sizes and compares every output sample and every meter reading bit for bit.
//
// The LV2 side is any instance reached through its descriptor (loaded by lilv, or by dlopen and
// lv2_descriptor); its ports are found through a PortMap. The VST 2.4 side is the built library
// driven through VSTPluginMain (test_host.h). Both start from a reset: the VST host sets its
// parameters and switches the plug-in on, the LV2 host sets its control ports and activates.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "effect/velvetron.h"
#include "host/lv2/port_layout.h"
#include "stimuli.h"
#include "test_host.h"

namespace lv2test {

using host::lv2::Variant;

// Where each of the plug-in's ports is, by parameter index for the controls.
struct PortMap {
    uint32_t channels = 2;
    uint32_t in[2] = {0, 0};
    uint32_t out[2] = {0, 0};
    std::vector<uint32_t> control;  // one per parameter
    uint32_t latency = 0;
};

// The binding's own numbering.
inline PortMap layoutPorts(Variant variant, int32_t numParameters, int32_t firstSet) {
    PortMap map;
    map.channels = host::lv2::channelCount(variant);
    for (uint32_t c = 0; c < map.channels; ++c) {
        map.in[c] = host::lv2::firstInputPort(variant) + c;
        map.out[c] = host::lv2::firstOutputPort(variant) + c;
    }
    for (int32_t i = 0; i < numParameters; ++i) map.control.push_back(host::lv2::controlPort(variant, i, firstSet));
    map.latency = host::lv2::latencyPort(variant, firstSet);
    return map;
}

// The effect's tables, read from the code itself.
inline const Velvetron& tables() {
    static const Velvetron effect;
    return effect;
}
inline int32_t parameterIndex(const char* id) {
    for (int32_t i = 0; i < tables().numParameters(); ++i)
        if (std::strcmp(tables().parameterSpec(i).id, id) == 0) return i;
    ADD_FAILURE() << "no parameter " << id;
    return 0;
}
inline bool isReadout(int32_t index) {
    return tables().isReadout(index);
}

// A host's URID map: URIs numbered from 1 in the order they are first asked for.
class UridMap {
public:
    UridMap() {
        map.handle = this;
        map.map = [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
            auto* self = static_cast<UridMap*>(handle);
            for (size_t i = 0; i < self->uris.size(); ++i)
                if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
            self->uris.emplace_back(uri);
            return static_cast<LV2_URID>(self->uris.size());
        };
    }
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;
    LV2_URID operator()(const char* uri) { return map.map(this, uri); }
    LV2_URID_Map* feature() { return &map; }

private:
    LV2_URID_Map map{};
    std::vector<std::string> uris;
};

// The options feature announcing the longest block, with the URID map it needs.
class OptionsFeature {
public:
    explicit OptionsFeature(int32_t maxBlockLength) : length(maxBlockLength) {
        options[0] = {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                      map(LV2_ATOM__Int), &length};
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    }
    OptionsFeature(const OptionsFeature&) = delete;
    OptionsFeature& operator=(const OptionsFeature&) = delete;
    const LV2_Feature* const* features() { return list; }

private:
    int32_t length;
    UridMap map;
    LV2_Options_Option options[2]{};
    LV2_Feature mapFeature{LV2_URID__map, map.feature()};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    const LV2_Feature* list[3] = {&mapFeature, &optionsFeature, nullptr};
};

// What happens before a block (block -1: before switching on).
struct Event {
    enum Kind { Set, Preset, Reactivate };
    int block;
    Kind kind;
    const char* id = nullptr;  // Set
    float value = 0.0f;        // Set: plain value; Preset: preset number
};

struct Scenario {
    const char* name = "";
    Variant variant = Variant::Stereo;
    double sampleRate = 48000.0;
    std::vector<int32_t> blockSizes = {512};  // cycled
    size_t frames = 24000;
    std::vector<Event> events;
    bool inPlace = false;
    int32_t announcedBlockLength = 0;  // 0: no features at all
    bool connectControls = true;
    uint32_t openAudio = 0;  // audio ports left unconnected (kOpen*; mono: the left ones)
    bool loud = false;       // the stimulus times 8, peaks about +-4
};

constexpr uint32_t kOpenInL = 1, kOpenInR = 2, kOpenOutL = 4, kOpenOutR = 8;

inline Scenario scenario(const char* name, Variant variant, double sampleRate = 48000.0,
                         std::vector<int32_t> blockSizes = {512}, size_t frames = 24000,
                         std::vector<Event> events = {}) {
    Scenario s;
    s.name = name;
    s.variant = variant;
    s.sampleRate = sampleRate;
    s.blockSizes = std::move(blockSizes);
    s.frames = frames;
    s.events = std::move(events);
    return s;
}

// Voice-like noise bursts and a sine, with a silent stretch long enough for the effect to sleep.
inline std::vector<float> stimulus(size_t frames, uint32_t seed) {
    stimuli::Noise noise(seed);
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        const size_t phase = i % 12000;
        const float level = phase < 7000 ? 0.5f : (phase < 8000 ? 0.02f : 0.0f);
        out[i] = level == 0.0f ? 0.0f
                               : level * (0.6f * stimuli::sine(static_cast<double>(i) * 0.0091) +
                                          0.4f * noise.next(1.0f));
    }
    return out;
}

// The instance under test, reached through its descriptor; `applyPreset` sets the control port
// values of a preset the way the host at hand does (lilv state), or is empty.
struct Lv2Side {
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    PortMap ports;
    std::function<void(int preset, std::vector<float>& controls)> applyPreset;
};

struct Reading {
    std::vector<float> left, right;  // right: VST only, for stereo
    std::vector<std::vector<float>> meters;  // per block: plain readouts in parameter order
};

// Frames in the scenario's block number `block`, which starts at frame `start`.
inline size_t blockLength(const Scenario& s, int block, size_t start) {
    const auto length = static_cast<size_t>(s.blockSizes[static_cast<size_t>(block) % s.blockSizes.size()]);
    return std::min(length, s.frames - start);
}

// The VST 2.4 library on the same scenario. Mono input goes to both channels.
inline Reading runVst(const Scenario& s, const std::vector<float>& inL,
                      const std::vector<float>& inR) {
    testhost::TestHost host;
    EXPECT_NE(host.open(), nullptr);
    Reading r;
    r.left.resize(s.frames);
    r.right.resize(s.frames);
    std::vector<float> cells(tables().numParameters());
    for (int32_t i = 0; i < tables().numParameters(); ++i) cells[i] = host.getParameter(i);
    const auto apply = [&](int block) {
        for (const Event& e : s.events) {
            if (e.block != block) continue;
            if (e.kind == Event::Reactivate) {
                host.dispatch(vst::effMainsChanged, 0, 0);
                continue;
            }
            if (e.kind == Event::Set) {
                if (std::isnan(e.value)) continue;
                const int32_t index = parameterIndex(e.id);
                host.setParameter(index, tables().parameterSpec(index).toNormalised(e.value));
                continue;
            }
            const zar::Preset& preset = tables().preset(static_cast<int32_t>(e.value));
            for (int32_t i = 0; i < tables().numParameters(); ++i)
                if (!isReadout(i))
                    host.setParameter(i, tables().parameterSpec(i).toNormalised(preset.values[i]));
        }
        for (const Event& e : s.events)
            if (e.block == block && e.kind == Event::Reactivate)
                host.dispatch(vst::effMainsChanged, 0, 1);
    };
    apply(-1);
    host.start(static_cast<float>(s.sampleRate),
               s.announcedBlockLength > 0 ? s.announcedBlockLength : 128);
    std::vector<float> meters(tables().numParameters());
    for (int32_t i = 0; i < tables().numParameters(); ++i)
        meters[i] = tables().parameterSpec(i).toPlain(host.getParameter(i));
    size_t start = 0;
    for (int block = 0; start < s.frames; ++block) {
        apply(block);
        const size_t n = blockLength(s, block, start);
        std::vector<float> l(inL.begin() + start, inL.begin() + start + n);
        std::vector<float> rr(inR.begin() + start, inR.begin() + start + n);
        std::vector<float> ol(n), orr(n);
        host.calls.clear();
        host.process(l, rr, ol, orr);
        for (const testhost::HostCall& call : host.calls)
            if (call.opcode == vst::audioMasterAutomate && isReadout(call.index))
                meters[call.index] = tables().parameterSpec(call.index).toPlain(call.opt);
        std::copy(ol.begin(), ol.end(), r.left.begin() + start);
        std::copy(orr.begin(), orr.end(), r.right.begin() + start);
        r.meters.push_back(meters);
        start += n;
    }
    return r;
}

// The LV2 plug-in on the same scenario, through its descriptor's functions only.
inline Reading runLv2(const Scenario& s, Lv2Side& lv2, std::vector<float> inL,
                      std::vector<float> inR) {
    const LV2_Descriptor& d = *lv2.descriptor;
    const PortMap& p = lv2.ports;
    const int32_t count = tables().numParameters();
    Reading r;
    r.left.resize(s.frames);
    r.right.resize(s.frames);
    // Control ports start at their defaults, as hosts do; readouts at a value the plug-in must
    // replace.
    std::vector<float> controls(count);
    for (int32_t i = 0; i < count; ++i)
        controls[i] = isReadout(i) ? -1000.0f : tables().parameterSpec(i).defaultValue;
    float latency = -1.0f;
    std::vector<float> outL(s.frames), outR(s.frames);
    const auto port = [&](uint32_t open, float* buffer) { return (s.openAudio & open) != 0 ? nullptr : buffer; };
    const auto connectAudio = [&](size_t start) {
        d.connect_port(lv2.handle, p.in[0], port(kOpenInL, inL.data() + start));
        d.connect_port(lv2.handle, p.out[0], port(kOpenOutL, (s.inPlace ? inL.data() : outL.data()) + start));
        if (p.channels == 2) {
            d.connect_port(lv2.handle, p.in[1], port(kOpenInR, inR.data() + start));
            d.connect_port(lv2.handle, p.out[1],
                           port(kOpenOutR, (s.inPlace ? inR.data() : outR.data()) + start));
        }
    };
    for (int32_t i = 0; i < count; ++i)
        d.connect_port(lv2.handle, p.control[i], s.connectControls ? &controls[i] : nullptr);
    d.connect_port(lv2.handle, p.latency, &latency);
    const auto apply = [&](int block) {
        bool reactivate = false;
        for (const Event& e : s.events) {
            if (e.block != block) continue;
            if (e.kind == Event::Set) controls[parameterIndex(e.id)] = e.value;
            if (e.kind == Event::Preset) lv2.applyPreset(static_cast<int>(e.value), controls);
            if (e.kind == Event::Reactivate && !reactivate) {
                d.deactivate(lv2.handle);
                reactivate = true;
            }
        }
        if (reactivate) d.activate(lv2.handle);
    };
    apply(-1);
    d.activate(lv2.handle);
    size_t start = 0;
    for (int block = 0; start < s.frames; ++block) {
        apply(block);
        const size_t n = blockLength(s, block, start);
        connectAudio(start);
        // A host that double-buffers its output ports hands in stale values each time: every run
        // writes the readouts afresh, an empty one too.
        for (int32_t i = 0; i < count; ++i)
            if (isReadout(i)) controls[i] = std::nanf("");
        d.run(lv2.handle, static_cast<uint32_t>(n));
        EXPECT_EQ(latency, 31.0f);
        r.meters.push_back(controls);
        for (int32_t i = 0; i < count; ++i)
            if (isReadout(i)) controls[i] = std::nanf("");
        d.run(lv2.handle, 0);
        EXPECT_EQ(std::memcmp(controls.data(), r.meters.back().data(), count * sizeof(float)), 0)
            << "an empty run after block " << block;
        start += n;
    }
    d.deactivate(lv2.handle);
    r.left = s.inPlace ? inL : outL;
    r.right = s.inPlace ? inR : outR;
    return r;
}

inline size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return i;
    return a.size() == b.size() ? SIZE_MAX : std::min(a.size(), b.size());
}

// Runs both and compares. `open` creates the LV2 instance for the scenario.
inline void compareWithVst(const Scenario& s, const std::function<Lv2Side(const Scenario&)>& open,
                           const std::function<void(Lv2Side&)>& close) {
    SCOPED_TRACE(std::string(s.name) + ", " + std::to_string(s.sampleRate) + " Hz, open ports " +
                 std::to_string(s.openAudio) + (s.inPlace ? ", in place" : ""));
    std::vector<float> left = stimulus(s.frames, 1234u);
    std::vector<float> right = s.variant == Variant::Mono ? left : stimulus(s.frames, 987u);
    if (s.loud) {
        for (float& x : left) x *= 8.0f;
        for (float& x : right) x *= 8.0f;
    }
    // An unconnected input is silence to the VST 2.4 library.
    const std::vector<float> silence(s.frames, 0.0f);
    const bool monoOpen = s.variant == Variant::Mono && (s.openAudio & kOpenInL) != 0;
    Scenario vstScenario = s;
    if (!s.connectControls) vstScenario.events.clear();
    const Reading expected =
        runVst(vstScenario, (s.openAudio & kOpenInL) != 0 ? silence : left,
               (s.openAudio & kOpenInR) != 0 || monoOpen ? silence : right);

    Lv2Side lv2 = open(s);
    ASSERT_NE(lv2.handle, nullptr);
    const Reading got = runLv2(s, lv2, left, s.variant == Variant::Mono ? std::vector<float>() : right);
    close(lv2);

    if ((s.openAudio & kOpenOutL) == 0) {
        EXPECT_EQ(firstDifference(got.left, expected.left), SIZE_MAX) << "left output differs";
    }
    if (s.variant == Variant::Stereo && (s.openAudio & kOpenOutR) == 0) {
        EXPECT_EQ(firstDifference(got.right, expected.right), SIZE_MAX) << "right output differs";
    }
    ASSERT_EQ(got.meters.size(), expected.meters.size());
    for (size_t b = 0; b < got.meters.size(); ++b)
        for (int32_t i = 0; i < tables().numParameters(); ++i)
            if (isReadout(i) && s.connectControls) {
                ASSERT_EQ(got.meters[b][i], expected.meters[b][i])
                    << tables().parameterSpec(i).id << " after block " << b;
            }
}

// The scenarios both loaders run: block sizes, rates, control changes (out of range, NaN),
// Power off and on, switching off and on, in place, unconnected ports, announced block length.
inline std::vector<Scenario> scenarios(Variant variant) {
    const std::vector<int32_t> varied = {1, 31, 64, 512, 17, 4096, 3, 1000};
    std::vector<Scenario> all = {
        scenario("defaults, 512-frame blocks", variant),
        scenario("varied blocks with control changes", variant, 44100.0, varied, 30000,
                 {{-1, Event::Set, "drive", 21.0f},
                  {-1, Event::Set, "engine", 0.0f},
                  {3, Event::Set, "output", -6.5f},
                  {5, Event::Set, "engine", 1.0f},
                  {9, Event::Set, "flair", 1.0f},
                  {12, Event::Set, "deess", 6.0f},
                  {20, Event::Set, "drive", 3.0f}}),
        scenario("out-of-range values are limited, NaN is ignored", variant, 48000.0, {256}, 20000,
                 {{2, Event::Set, "drive", 99.0f},
                  {4, Event::Set, "output", std::nanf("")},
                  {6, Event::Set, "output", -80.0f},
                  {8, Event::Set, "engine", 7.0f},
                  {10, Event::Set, "deess", -3.0f},
                  {12, Event::Set, "drive", std::nanf("")}}),
        scenario("Power off and on", variant, 96000.0, {128, 77}, 30000,
                 {{10, Event::Set, "power", 0.0f}, {150, Event::Set, "power", 1.0f}}),
        scenario("switched off and on with new controls", variant, 48000.0, {333}, 20000,
                 {{20, Event::Reactivate},
                  {20, Event::Set, "drive", 27.0f},
                  {20, Event::Set, "engine", 0.0f}}),
        scenario("fractional sample rate", variant, 22050.7, {64}, 8000,
                 {{-1, Event::Set, "flair", 1.0f}}),
        scenario("unusable sample rate", variant, 0.0, {64}, 8000),
        scenario("not-a-number sample rate", variant, std::nan(""), {64}, 8000),
    };
    Scenario announced = scenario("announced block length", variant, 48000.0, {2048, 9000, 100}, 30000);
    announced.announcedBlockLength = 9000;
    all.push_back(announced);
    Scenario inPlace = scenario("in place", variant, 44100.0, varied, 20000,
                                {{4, Event::Set, "flair", 1.0f}});
    inPlace.inPlace = true;
    all.push_back(inPlace);
    Scenario defaults = scenario("control ports unconnected read their defaults", variant, 48000.0,
                                 {500}, 12000, {{3, Event::Set, "drive", 30.0f}});
    defaults.connectControls = false;
    all.push_back(defaults);
    if (variant == Variant::Stereo) {
        Scenario right = scenario("right channel unconnected", variant, 48000.0, {700, 4000}, 20000);
        right.openAudio = kOpenInR | kOpenOutR;
        all.push_back(right);
    }
    return all;
}

// Long and ragged blocks (up to 2^18 frames) on every layout of open audio ports, in place and
// not: the binding hands each block on whole, so its output and meters stay the library's. Every
// control moves every few blocks and the input reaches +-4.
inline std::vector<Scenario> longBlockScenarios(Variant variant) {
    const std::vector<int32_t> blocks = {262144, 1, 20000, 8193, 3, 131071, 9000};
    std::vector<Event> moves;
    // From block 1 on: an LV2 host's first run after activate starts at rest on its controls.
    for (int b = 1; b < 24; ++b) {
        moves.push_back({b, Event::Set, "drive", static_cast<float>((b * 7) % 31)});
        if (b % 2 == 0) moves.push_back({b, Event::Set, "engine", static_cast<float>((b / 2) % 2)});
        if (b % 3 == 0) moves.push_back({b, Event::Set, "deess", static_cast<float>(b % 11)});
        if (b % 5 == 0) moves.push_back({b, Event::Set, "flair", static_cast<float>(b % 2)});
        if (b % 7 == 6) moves.push_back({b, Event::Set, "power", static_cast<float>(b % 2)});
    }
    const uint32_t channels = host::lv2::channelCount(variant);
    std::vector<uint32_t> layouts;
    for (uint32_t open = 0; open < 16; ++open) {
        if (channels == 1 && (open & (kOpenInR | kOpenOutR)) != 0) continue;
        layouts.push_back(open);
    }
    std::vector<Scenario> all;
    const auto add = [&](double rate, uint32_t open, bool inPlace) {
        Scenario s = scenario("long blocks", variant, rate, blocks, 450000, moves);
        s.openAudio = open;
        s.inPlace = inPlace;
        s.loud = true;
        all.push_back(s);
    };
    for (const uint32_t open : layouts) add(4100.0, open, false);
    add(4100.0, 0, true);
    add(48000.0, 0, false);
    add(48000.0, 0, true);
    return all;
}

}  // namespace lv2test
