// A small CLAP test host: loads the built Velvetron.clap with dlopen as hosts do (clap_entry,
// init, the factories), creates a plug-in by its ID and drives it: init, activate, start
// processing, process with parameter events in and out, flush, state through memory streams,
// preset loading. It answers the host extensions the plug-in asks for (params, preset-load) and
// counts their calls. Storage for events is reserved up front, so that nothing the host does
// inside process allocates.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/clap/clap_abi.h"

namespace claptest {

struct Module {
    void* handle = nullptr;
    const clap::PluginEntry* entry = nullptr;
    const clap::PluginFactory* factory = nullptr;
    const clap::PresetDiscoveryFactory* presets = nullptr;
};

// The library, loaded and initialised once per process and left loaded (the load-and-unload test
// opens it itself).
inline const Module& module() {
    static const Module loaded = [] {
        Module m;
        m.handle = dlopen(VELVETRON_CLAP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (m.handle == nullptr) return m;
        m.entry = static_cast<const clap::PluginEntry*>(dlsym(m.handle, "clap_entry"));
        if (m.entry == nullptr || !m.entry->init(VELVETRON_CLAP_LIBRARY)) return m;
        m.factory = static_cast<const clap::PluginFactory*>(m.entry->get_factory(clap::kPluginFactoryId));
        m.presets = static_cast<const clap::PresetDiscoveryFactory*>(
            m.entry->get_factory(clap::kPresetDiscoveryFactoryId));
        return m;
    }();
    return loaded;
}

// A parameter event as hosts send them: plain value, at a frame of the block.
inline clap::EventParamValue paramEvent(uint32_t frame, clap::Id id, double value) {
    clap::EventParamValue event{};
    event.header = {sizeof event, frame, clap::kCoreEventSpaceId, clap::kEventParamValue, 0};
    event.param_id = id;
    event.note_id = -1;
    event.port_index = event.channel = event.key = -1;
    event.value = value;
    return event;
}

class EventsIn {
public:
    std::vector<clap::EventParamValue> events;
    clap::InputEvents list{this, &EventsIn::size, &EventsIn::get};

    EventsIn() { events.reserve(16384); }

private:
    static uint32_t size(const clap::InputEvents* l) {
        return static_cast<uint32_t>(static_cast<EventsIn*>(l->ctx)->events.size());
    }
    static const clap::EventHeader* get(const clap::InputEvents* l, uint32_t i) {
        auto& events = static_cast<EventsIn*>(l->ctx)->events;
        return i < events.size() ? &events[i].header : nullptr;
    }
};

class EventsOut {
public:
    std::vector<clap::EventParamValue> events;
    clap::OutputEvents list{this, &EventsOut::push};

    EventsOut() { events.reserve(4096); }

private:
    static bool push(const clap::OutputEvents* l, const clap::EventHeader* header) {
        auto& events = static_cast<EventsOut*>(l->ctx)->events;
        if (header->type != clap::kEventParamValue || events.size() == events.capacity()) return false;
        events.push_back(*reinterpret_cast<const clap::EventParamValue*>(header));
        return true;
    }
};

// The host record with the extensions the plug-in may ask for; counts what it was told.
class TestHost {
public:
    int rescans = 0;
    int presetsLoaded = 0;
    int presetErrors = 0;
    clap::Host record{clap::kVersion, this, "Velvetron tests", "Orvanti", "", "1.0",
                      &TestHost::extension, &TestHost::request, &TestHost::request,
                      &TestHost::request};

private:
    static TestHost* of(const clap::Host* h) { return static_cast<TestHost*>(h->host_data); }
    static void request(const clap::Host*) {}
    static void rescan(const clap::Host* h, uint32_t) { ++of(h)->rescans; }
    static void clear(const clap::Host*, clap::Id, uint32_t) {}
    static void loaded(const clap::Host* h, uint32_t, const char*, const char*) { ++of(h)->presetsLoaded; }
    static void error(const clap::Host* h, uint32_t, const char*, const char*, int32_t, const char*) {
        ++of(h)->presetErrors;
    }
    static const void* extension(const clap::Host*, const char* id) {
        static const clap::HostParams params{&TestHost::rescan, &TestHost::clear, &TestHost::request};
        static const clap::HostPresetLoad presetLoad{&TestHost::error, &TestHost::loaded};
        if (std::strcmp(id, clap::kExtParams) == 0) return &params;
        if (std::strcmp(id, clap::kExtPresetLoad) == 0) return &presetLoad;
        return nullptr;
    }
};

class MemoryOut {
public:
    std::vector<uint8_t> bytes;
    clap::OutputStream stream{this, &MemoryOut::write};

private:
    static int64_t write(const clap::OutputStream* s, const void* buffer, uint64_t size) {
        auto& bytes = static_cast<MemoryOut*>(s->ctx)->bytes;
        const auto* b = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), b, b + size);
        return static_cast<int64_t>(size);
    }
};

// Hands out the bytes in pieces of at most `piece`, as hosts reading a file may.
class MemoryIn {
public:
    MemoryIn(std::vector<uint8_t> data, uint64_t piece = UINT64_MAX) : bytes(std::move(data)), piece(piece) {}
    clap::InputStream stream{this, &MemoryIn::read};

private:
    static int64_t read(const clap::InputStream* s, void* buffer, uint64_t size) {
        auto* self = static_cast<MemoryIn*>(s->ctx);
        uint64_t n = std::min<uint64_t>({size, self->piece, self->bytes.size() - self->position});
        if (n > 0) std::memcpy(buffer, self->bytes.data() + self->position, n);
        self->position += n;
        return static_cast<int64_t>(n);
    }
    std::vector<uint8_t> bytes;
    uint64_t piece;
    size_t position = 0;
};

// One plug-in instance with its extensions, destroyed (deactivated first) at the end.
class Instance {
public:
    TestHost host;
    const clap::Plugin* plugin = nullptr;
    const clap::PluginAudioPorts* ports = nullptr;
    const clap::PluginParams* params = nullptr;
    const clap::PluginLatency* latency = nullptr;
    const clap::PluginTail* tail = nullptr;
    const clap::PluginState* state = nullptr;
    const clap::PluginPresetLoad* presetLoad = nullptr;
    EventsIn in;
    EventsOut out;

    explicit Instance(const char* id) {
        if (module().factory == nullptr) return;
        plugin = module().factory->create_plugin(module().factory, &host.record, id);
        if (plugin == nullptr || !plugin->init(plugin)) return;
        ports = extension<clap::PluginAudioPorts>(clap::kExtAudioPorts);
        params = extension<clap::PluginParams>(clap::kExtParams);
        latency = extension<clap::PluginLatency>(clap::kExtLatency);
        tail = extension<clap::PluginTail>(clap::kExtTail);
        state = extension<clap::PluginState>(clap::kExtState);
        presetLoad = extension<clap::PluginPresetLoad>(clap::kExtPresetLoad);
    }
    ~Instance() {
        if (plugin == nullptr) return;
        if (active) stop();
        plugin->destroy(plugin);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    template <class Extension>
    const Extension* extension(const char* id) const {
        return static_cast<const Extension*>(plugin->get_extension(plugin, id));
    }

    bool start(double sampleRate, uint32_t maxFrames) {
        active = plugin->activate(plugin, sampleRate, 1, maxFrames) && plugin->start_processing(plugin);
        return active;
    }
    void stop() {
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        active = false;
    }

    // One block: `channels` buffers in and out (they may be the same), with the events in `in`;
    // what the plug-in sent is in `out` afterwards.
    clap::ProcessStatus process(float** inputs, float** outputs, uint32_t channels, uint32_t frames) {
        clap::AudioBuffer audioIn{inputs, nullptr, channels, 0, 0};
        clap::AudioBuffer audioOut{outputs, nullptr, channels, 0, 0};
        clap::Process data{};
        data.steady_time = -1;
        data.frames_count = frames;
        data.audio_inputs = &audioIn;
        data.audio_outputs = &audioOut;
        data.audio_inputs_count = 1;
        data.audio_outputs_count = 1;
        data.in_events = &in.list;
        data.out_events = &out.list;
        out.events.clear();
        const clap::ProcessStatus status = plugin->process(plugin, &data);
        in.events.clear();
        constantMask = audioOut.constant_mask;
        return status;
    }
    // The output port's constant channels after the last block.
    uint64_t constantMask = 0;

    std::vector<uint8_t> save() {
        MemoryOut stream;
        if (!state->save(plugin, &stream.stream)) return {};
        return stream.bytes;
    }
    bool load(const std::vector<uint8_t>& bytes, uint64_t piece = UINT64_MAX) {
        MemoryIn stream(bytes, piece);
        return state->load(plugin, &stream.stream);
    }

    double value(clap::Id id) {
        double v = -1.0;
        params->get_value(plugin, id, &v);
        return v;
    }

private:
    bool active = false;
};

}  // namespace claptest
