// The LV2 library through lv2_descriptor and the descriptor's functions, as an LV2 host drives
// it: the stereo and the mono plug-in are a binding each.
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "binding.h"
#include "effect/velvetron.h"
#include "host/lv2/port_layout.h"

namespace hostile {
namespace {

using host::lv2::Variant;

// The library's index 0 is the stereo plug-in and index 1 the mono one. Null means that the
// library, its entry point or the descriptor is missing, and openWith turns that into a refused
// opening.
const LV2_Descriptor* descriptor(Variant variant) {
    using Entry = const LV2_Descriptor* (*)(uint32_t);
    // Loaded once, on first use, and never closed, so descriptors stay valid for every instance. A
    // failed load is remembered too and is not tried again.
    static const Entry entry = [] {
        void* library = dlopen(VELVETRON_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        return library != nullptr ? reinterpret_cast<Entry>(dlsym(library, "lv2_descriptor")) : Entry{nullptr};
    }();
    return entry != nullptr ? entry(variant == Variant::Stereo ? 0 : 1) : nullptr;
}

// The effect's parameter table, for the units of the control ports.
const Velvetron& tables() {
    static const Velvetron effect;
    return effect;
}

// A feature list a host hands to instantiate, kept alive with the instance (hosts may keep
// theirs, the plug-in must not rely on it after instantiate, but a test cannot tell).
struct Features {
    // None passes a null feature list, Empty a list holding only the terminator. Announced is the
    // well-formed case; each later kind spoils one thing: the option's type, the missing map
    // feature, null feature data, a map that answers 0, or the sign of the length.
    enum Kind { None, Empty, Announced, WrongType, NoMap, NullData, MapAnswersZero, NegativeLength };
    explicit Features(Kind kind, int32_t maxBlock) : kind(kind), length(maxBlock) {
        map.handle = this;
        // LV2 takes a plain function pointer here, so neither lambda captures anything; the second
        // finds its object through the handle. 0 is the answer LV2 reserves for a URI that could
        // not be mapped.
        map.map = kind == MapAnswersZero ? [](LV2_URID_Map_Handle, const char*) -> LV2_URID { return 0; }
                                         : [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
            auto* self = static_cast<Features*>(handle);
            // An ID is the URI's position plus one, so it is never 0, and a repeated URI gets its
            // earlier ID. In the Announced case the atom type is mapped first and gets 1, then
            // maxBlockLength gets 2.
            for (size_t i = 0; i < self->uris.size(); ++i)
                if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
            self->uris.emplace_back(uri);
            return static_cast<LV2_URID>(self->uris.size());
        };
        // 64 becomes -64 and 0 stays 0. The largest length passed, 0x7FFFFFFF, can be negated
        // without overflow.
        if (kind == NegativeLength) length = -length;
        const LV2_URID type = kind == WrongType ? map.map(this, LV2_ATOM__Float) : map.map(this, LV2_ATOM__Int);
        // The option holds a pointer to `length`, not its value, so this object has to stay alive
        // and in place while the plug-in may read it.
        options[0] = {LV2_OPTIONS_INSTANCE, 0, map.map(this, LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), type,
                      &length};
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        // `n` packs the list without gaps: with NoMap the options feature moves to slot 0 and the
        // terminator to slot 1. Two features and the terminator fill the three slots.
        size_t n = 0;
        if (kind != NoMap) list[n++] = kind == NullData ? &nullMap : &mapFeature;
        list[n++] = kind == NullData ? &nullOptions : &optionsFeature;
        list[n] = nullptr;
    }
    // The map handle, the options and the features point into this object, so a copy would still
    // refer to the original's members.
    Features(const Features&) = delete;
    Features& operator=(const Features&) = delete;
    const LV2_Feature* const* get() const {
        if (kind == None) return nullptr;
        return kind == Empty ? empty : list;
    }

    Kind kind;
    int32_t length;
    std::vector<std::string> uris;
    LV2_URID_Map map{};
    LV2_Options_Option options[2]{};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    LV2_Feature nullMap{LV2_URID__map, nullptr};
    LV2_Feature nullOptions{LV2_OPTIONS__options, nullptr};
    const LV2_Feature* list[3] = {};
    const LV2_Feature* empty[1] = {nullptr};
};

class Lv2Instance final : public Instance {
public:
    // The plug-in keeps the addresses of the elements of `controls`, so the vector gets its full
    // size here and must never be resized. Each control starts at its default and is connected
    // before the first run.
    Lv2Instance(const LV2_Descriptor* d, LV2_Handle h, std::unique_ptr<Features> f, Variant v)
        : descriptor(d), handle(h), features(std::move(f)), variant(v),
          controls(static_cast<size_t>(tables().numParameters())) {
        for (int32_t i = 0; i < tables().numParameters(); ++i) {
            controls[static_cast<size_t>(i)] = tables().parameterSpec(i).defaultValue;
            descriptor->connect_port(handle, host::lv2::controlPort(variant, i, tables().firstSetSize()),
                                     &controls[static_cast<size_t>(i)]);
        }
        descriptor->connect_port(handle, host::lv2::latencyPort(variant, tables().firstSetSize()), &latencyPort);
    }
    // Deactivates only if the last call was start(), then cleans up. The destructor body runs
    // before the members are destroyed, so the connected ports and the features still exist during
    // both calls.
    ~Lv2Instance() override {
        if (active) descriptor->deactivate(handle);
        descriptor->cleanup(handle);
    }
    // Passes repeated calls straight on; `active` records only the latest state for the destructor
    // and does not filter calls.
    void start() override {
        descriptor->activate(handle);
        active = true;
    }
    void stop() override {
        descriptor->deactivate(handle);
        active = false;
    }
    void setControl(int32_t index, float normalised) override {
        // Only the connected memory changes; no function of the plug-in is called, so it can see
        // the value at its next run.
        controls[static_cast<size_t>(index)] = tables().parameterSpec(index).toPlain(normalised);
    }
    void setControlRaw(int32_t index, float raw) override { controls[static_cast<size_t>(index)] = raw; }
    void process(float* const inputs[2], float* const outputs[2], uint32_t frames) override {
        const uint32_t channels = host::lv2::channelCount(variant);
        // Audio buffers may differ from block to block, so these ports are reconnected before each
        // run, null pointers included. The mono variant connects only entry 0 of each table.
        for (uint32_t c = 0; c < channels; ++c) {
            descriptor->connect_port(handle, host::lv2::firstInputPort(variant) + c, inputs[c]);
            descriptor->connect_port(handle, host::lv2::firstOutputPort(variant) + c, outputs[c]);
        }
        descriptor->run(handle, frames);
    }
    float latency() override { return latencyPort; }
    void controlChores() override {}  // the plug-in offers no extension to call

private:
    const LV2_Descriptor* descriptor;
    LV2_Handle handle;
    std::unique_ptr<Features> features;
    Variant variant;
    std::vector<float> controls;
    // Written by the plug-in through its latency port; -1 shows that nothing has been written yet.
    float latencyPort = -1.0f;
    bool active = false;
};

// The features are made before instantiate and then handed to the instance, so they outlive the
// handle. If instantiate refuses, they are freed here and the caller gets null.
std::unique_ptr<Instance> openWith(Variant variant, Features::Kind kind, int32_t maxBlock, double rate,
                                   const char* bundle = "/nonexistent/Velvetron.lv2/") {
    const LV2_Descriptor* d = descriptor(variant);
    if (d == nullptr) return nullptr;
    auto features = std::make_unique<Features>(kind, maxBlock);
    LV2_Handle handle = d->instantiate(d, rate, bundle, features->get());
    if (handle == nullptr) return nullptr;
    return std::make_unique<Lv2Instance>(d, handle, std::move(features), variant);
}

class Lv2Binding final : public Binding {
public:
    explicit Lv2Binding(Variant v) : variant(v) {}
    const char* name() const override { return variant == Variant::Stereo ? "LV2 stereo" : "LV2 mono"; }
    uint32_t channels() const override { return host::lv2::channelCount(variant); }
    int32_t parameters() const override { return tables().numParameters(); }
    bool isControl(int32_t index) const override { return !tables().isReadout(index); }
    uint32_t largestFrameCount() const override { return 0xFFFFFFFFu; }
    std::unique_ptr<Instance> open(double sampleRate, int32_t maxBlock) override {
        return openWith(variant, maxBlock > 0 ? Features::Announced : Features::None, maxBlock, sampleRate);
    }
    std::vector<Opening> oddOpenings() override {
        std::vector<Opening> openings;
        const Variant v = variant;
        // Eight kinds with four lengths give 32 openings, and the bundle paths below add three
        // more.
        for (const Features::Kind kind : {Features::None, Features::Empty, Features::Announced, Features::WrongType,
                                          Features::NoMap, Features::NullData, Features::MapAnswersZero,
                                          Features::NegativeLength})
            for (const int32_t maxBlock : {0, 1, 64, 0x7FFFFFFF})
                openings.push_back([v, kind, maxBlock](double rate) { return openWith(v, kind, maxBlock, rate); });
        // The cast gives all three entries the same type, without which the list's element type
        // could not be deduced. The literals live as long as the program, so the lambdas can keep
        // the bare pointers.
        for (const char* bundle : {static_cast<const char*>(nullptr), "", "relative/path"})
            openings.push_back([v, bundle](double rate) { return openWith(v, Features::None, 0, rate, bundle); });
        return openings;
    }

private:
    Variant variant;
};

}  // namespace

std::shared_ptr<Binding> lv2Binding(bool mono) {
    return std::make_shared<Lv2Binding>(mono ? Variant::Mono : Variant::Stereo);
}

}  // namespace hostile
