// Sequences of LV2 host calls on one instance of the stereo or the mono plug-in: instantiate with
// an odd rate and feature list, then port connections (any port number, audio buffers of exactly
// the block's length, null, in place, shared), control values of any kind, activate, deactivate
// and runs in any order. Input: the opening's choices, then a stream of operations.
//
// Invariants after every run: the latency port reads 31, the readout ports hold values in their
// range, and finite input gives finite output. Short blocks keep each input quick; the long
// renders belong to the torture tests.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "effect/velvetron.h"
#include "host/lv2/port_layout.h"

// Turns the fuzzer's bytes into the life of one plug-in instance: variant, sample rate and
// features are drawn first, then the instance is made, its control ports are connected and up to
// 32 operations are drawn and applied. Host owns the instance and the cells its ports point to,
// while tables() supplies the port layout and parameter ranges from a separate effect object. The
// checks sit mainly in Host::run, which spoils the output cells, connects new audio buffers, runs
// the plug-in and reads the cells back. A failed check aborts the process, which libFuzzer reports
// as a crash.
extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

using host::lv2::Variant;

constexpr int kMaxOperations = 32;
constexpr uint32_t kMaxFrames = 256;
constexpr uint32_t kFrameBudget = 1024;  // audio per input

// Unlike assert, this still checks in builds with NDEBUG.
void require(bool holds, const char* invariant) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
}

// Built at the first call and reused for later inputs, so its construction is paid for once per
// process.
const Velvetron& tables() {
    static const Velvetron effect;
    return effect;
}

// A URID map numbering URIs in the order asked, with the options announcing a block length.
struct Features {
    // The URI at position i has URID i + 1, because LV2 reserves 0 for no URID. choose() maps the
    // atom type first and the block length key second, so they get 1 and 2.
    std::vector<std::string> uris;
    // The handle is this object's own address, and the features and options below point into it as
    // well. A copy would keep pointing into the original, so the object has to stay where it was
    // built.
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                         auto* self = static_cast<Features*>(handle);
                         for (size_t i = 0; i < self->uris.size(); ++i)
                             if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
                         self->uris.emplace_back(uri);
                         return static_cast<LV2_URID>(self->uris.size());
                     }};
    int32_t length = 0;
    LV2_Options_Option options[2]{};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    LV2_Feature nullData{LV2_OPTIONS__options, nullptr};
    const LV2_Feature* list[4] = {};

    const LV2_Feature* const* choose(FuzzedDataProvider& input) {
        length = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-1, 4096) : input.ConsumeIntegral<int32_t>();
        const LV2_URID type = map.map(this, input.ConsumeBool() ? LV2_ATOM__Int : LV2_ATOM__Float);
        // Half of the inputs announce the correct size of 4, the others 0 to 8. The type may be
        // Float although the value is an int32_t, so the plug-in meets options whose size or type
        // does not fit.
        options[0] = {LV2_OPTIONS_INSTANCE, 0, map.map(this, LV2_BUF_SIZE__maxBlockLength),
                      input.ConsumeBool() ? uint32_t{sizeof(int32_t)} : input.ConsumeIntegralInRange<uint32_t>(0, 8), type,
                      &length};
        // An entry with key 0 and a null value ends an LV2 options array.
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        // The choices are no array at all, an empty list, map with options, options without the
        // map needed to resolve their keys, and an options feature with null data. A null pointer
        // ends each list.
        switch (input.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: return nullptr;
            case 1: list[0] = nullptr; break;
            case 2: list[0] = &mapFeature, list[1] = &optionsFeature, list[2] = nullptr; break;
            case 3: list[0] = &optionsFeature, list[1] = nullptr; break;
            default: list[0] = &mapFeature, list[1] = &nullData, list[2] = nullptr; break;
        }
        return list;
    }
};

double consumeSampleRate(FuzzedDataProvider& input) {
    const double rates[] = {44100.0, 48000.0, 8000.0, 96000.0, 4100.0, 22050.7, 0.0, -48000.0, 1.0, 1.0e9,
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    // The table is the sole source of NaN and infinity, as ConsumeFloatingPoint yields finite
    // numbers.
    if (input.ConsumeBool()) return input.PickValueInArray(rates);
    return input.ConsumeFloatingPoint<double>();
}

float consumeControl(FuzzedDataProvider& input) {
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                              -0.0f, 1e-45f};
    // One value in eight is special; the rest are spread over -40 to 40, in the parameter's own
    // units rather than 0 to 1.
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) return input.PickValueInArray(specials);
    return input.ConsumeFloatingPointInRange<float>(-40.0f, 40.0f);
}

class Host {
public:
    Host(Variant v, const LV2_Descriptor* d, LV2_Handle h)
        : variant(v), descriptor(d), handle(h), controls(static_cast<size_t>(tables().numParameters())) {}
    ~Host() {
        // The flag follows the last activate or deactivate, so an instance left active is
        // deactivated before cleanup. The cells are still alive here, since members are destroyed
        // after this body.
        if (active) descriptor->deactivate(handle);
        descriptor->cleanup(handle);
    }

    uint32_t ports() const { return host::lv2::portCount(variant, tables().numParameters()); }

    // A control port (or the latency port, or no port at all) to the host's cell, or to null.
    void connectControl(FuzzedDataProvider& input) {
        // Half of the draws stay near the real ports: the range ends at ports() + 1, so with 10
        // ports it gives 0 to 11, and 10 and 11 do not exist.
        const uint32_t port = input.ConsumeBool() ? input.ConsumeIntegralInRange<uint32_t>(0, ports() + 1)
                                                  : input.ConsumeIntegral<uint32_t>();
        const bool none = input.ConsumeIntegralInRange<int>(0, 5) == 0;
        const uint32_t first = host::lv2::firstControlPort(variant);
        const uint32_t latencyPort = host::lv2::latencyPort(variant, tables().firstSetSize());
        const int32_t index =
            host::lv2::parameterOfPort(variant, port, tables().numParameters(), tables().firstSetSize());
        if (port < first) return;  // audio: connected for each run
        if (index >= 0) {
            // run() checks a readout only while this is true, because a port connected to null
            // leaves nothing to read.
            connected[static_cast<size_t>(index)] = !none;
            descriptor->connect_port(handle, port, none ? nullptr : &controls[static_cast<size_t>(index)]);
        } else if (port == latencyPort) {
            latencyConnected = !none;
            descriptor->connect_port(handle, port, none ? nullptr : &latency);
        } else {
            descriptor->connect_port(handle, port, none ? nullptr : &stray);
        }
    }

    void run(FuzzedDataProvider& input, uint32_t& budget) {
        // Once the budget is spent the upper bound is 0. Runs then continue with zero frames, and
        // the latency and readout checks still apply to them.
        const uint32_t frames = input.ConsumeIntegralInRange<uint32_t>(0, std::min(kMaxFrames, budget));
        budget -= frames;
        const uint32_t channels = host::lv2::channelCount(variant);
        // Buffers of exactly the block's length: in and out per channel.
        std::vector<std::vector<float>> buffers(4, std::vector<float>(frames));
        bool finite = true;
        const float level = input.ConsumeFloatingPointInRange<float>(0.0f, 4.0f);
        const bool poison = input.ConsumeIntegralInRange<int>(0, 15) == 0;
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < frames; ++i)
                buffers[c][i] = level * std::sin(0.01f * static_cast<float>((c + 1) * i));
        // With one frame the index is 0, and with none there is no sample to spoil. The flag is
        // local to this run, so the next run without a NaN must give finite output again.
        if (poison && frames > 0) {
            buffers[0][frames / 2] = std::numeric_limits<float>::quiet_NaN();
            finite = false;
        }
        float* in[2] = {buffers[0].data(), buffers[1].data()};
        float* out[2] = {buffers[2].data(), buffers[3].data()};
        for (uint32_t c = 0; c < channels; ++c) {
            // One draw per channel, applied in order, so the second sees what the first left
            // behind. In stereo, 3 then 2 makes out[0] and out[1] both point to in[1]'s buffer. In
            // mono, 3 is the same as in place, and 4 changes nothing.
            switch (input.ConsumeIntegralInRange<int>(0, 7)) {
                case 0: in[c] = nullptr; break;
                case 1: out[c] = nullptr; break;
                case 2: out[c] = in[c]; break;                // in place
                case 3: out[c] = in[channels - 1 - c]; break;  // crossed
                case 4: in[c] = in[0]; break;                 // one input on both
                default: break;
            }
        }
        // The buffers die when this method returns, so the audio ports must be connected again
        // before the plug-in's next run.
        for (uint32_t c = 0; c < channels; ++c) {
            descriptor->connect_port(handle, host::lv2::firstInputPort(variant) + c, in[c]);
            descriptor->connect_port(handle, host::lv2::firstOutputPort(variant) + c, out[c]);
        }
        // Neither -1 here nor NaN below can pass its check, so a value left over from an earlier
        // run does not count as written.
        latency = -1.0f;
        for (int32_t i = 0; i < tables().numParameters(); ++i)
            if (tables().isReadout(i)) controls[static_cast<size_t>(i)] = std::numeric_limits<float>::quiet_NaN();
        descriptor->run(handle, frames);
        if (latencyConnected) require(latency == 31.0f, "the latency port reads 31 after every run");
        for (int32_t i = 0; i < tables().numParameters(); ++i) {
            if (!tables().isReadout(i)) continue;
            if (!connected[static_cast<size_t>(i)]) continue;
            const float value = controls[static_cast<size_t>(i)];
            const zar::ParameterSpec& spec = tables().parameterSpec(i);
            // A comparison with NaN is false, so a readout the plug-in did not write fails here
            // too.
            require(value >= spec.minValue && value <= spec.maxValue, "every run writes the readouts, in range");
        }
        // NaN or infinite control values do not set this flag, so the output must stay finite
        // whatever the controls hold.
        if (!finite) return;
        for (uint32_t c = 0; c < channels; ++c) {
            if (out[c] == nullptr) continue;
            for (uint32_t i = 0; i < frames; ++i) require(std::isfinite(out[c][i]), "finite output for finite input");
        }
    }

    Variant variant;
    const LV2_Descriptor* descriptor;
    LV2_Handle handle;
    std::vector<float> controls;  // one per parameter
    // Sized from controls, so it has to be declared after it. It starts as true because the fuzz
    // entry point connects the parameter ports right after construction.
    std::vector<bool> connected = std::vector<bool>(controls.size(), true);
    float latency = -1.0f;
    float stray = 0.0f;  // behind a port number the plug-in does not have
    bool latencyConnected = false;
    bool active = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const Variant variant = input.ConsumeBool() ? Variant::Mono : Variant::Stereo;
    const LV2_Descriptor* descriptor = lv2_descriptor(variant == Variant::Stereo ? 0 : 1);
    require(descriptor != nullptr, "lv2_descriptor describes both plug-ins");
    // Declared before host and therefore destroyed after it, which keeps the features and options
    // alive until the instance is cleaned up.
    Features features;
    // Drawn in its own statement: as an argument beside choose(), it would be consumed in an
    // unspecified order, and the same input could mean different things under different compilers.
    const double rate = consumeSampleRate(input);
    LV2_Handle handle = descriptor->instantiate(descriptor, rate, "/nonexistent/", features.choose(input));
    // Holds for the odd rates and for a missing feature list as well: none of them may make
    // instantiate fail.
    require(handle != nullptr, "instantiate gives an instance");
    Host host(variant, descriptor, handle);
    // Every port to the host's cells first, as hosts do; the operations may change that.
    for (int32_t i = 0; i < tables().numParameters(); ++i) {
        host.controls[static_cast<size_t>(i)] = tables().parameterSpec(i).defaultValue;
        descriptor->connect_port(handle, host::lv2::controlPort(variant, i, tables().firstSetSize()),
                                 &host.controls[static_cast<size_t>(i)]);
    }
    descriptor->connect_port(handle, host::lv2::latencyPort(variant, tables().firstSetSize()), &host.latency);
    host.latencyConnected = true;
    uint32_t budget = kFrameBudget;
    // Stops after 32 operations or when the bytes run out, whichever comes first.
    for (int operation = 0; operation < kMaxOperations && input.remaining_bytes() > 0; ++operation) {
        // The values 4 to 6 all lead to run, which makes it three of seven draws. Nothing requires
        // an activate before it.
        switch (input.ConsumeIntegralInRange<int>(0, 6)) {
            case 0: host.connectControl(input); break;
            case 1: {
                const auto index = input.ConsumeIntegralInRange<size_t>(0, host.controls.size() - 1);
                host.controls[index] = consumeControl(input);
                break;
            }
            case 2:
                descriptor->activate(handle);
                host.active = true;
                break;
            case 3:
                descriptor->deactivate(handle);
                host.active = false;
                break;
            default: host.run(input, budget); break;
        }
    }
    return 0;
}
