/*
 * Hosts one CLAP plug-in inside the renderer and finds its library on disk. The constructor loads
 * the library, starts its entry, creates the plug-in and fetches its extensions; the destructor
 * undoes this in reverse. State and parameter changes reach the plug-in through small in-memory
 * streams and event lists that live only for the call. Audio runs between start() and stop(), and
 * process() must come after a successful start().
 */
#include "tools/clap_instance.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tools/render_error.h"

namespace {

constexpr const char* kStereoPluginId = "com.orvanti.velvetron";
constexpr const char* kClapLibraryName = "Velvetron.clap";

// The plug-in is told that the host has no extensions, and its requests to the host are ignored.
const void* noExtension(const clap::Host*, const char*) { return nullptr; }
void noRequest(const clap::Host*) {}

// The parameter changes of one flush: a handful of plain values.
struct ChangeList {
    std::vector<clap::EventParamValue> events;
    // The list's context is this object's own address, so a ChangeList must stay where it was
    // built; a copy would still read the original's events.
    clap::InputEvents list{this, &ChangeList::size, &ChangeList::get};

    static uint32_t size(const clap::InputEvents* l) {
        return static_cast<uint32_t>(static_cast<ChangeList*>(l->ctx)->events.size());
    }
    static const clap::EventHeader* get(const clap::InputEvents* l, uint32_t i) {
        auto& events = static_cast<ChangeList*>(l->ctx)->events;
        // The pointer leads into the vector, so the events must be in place before the list is
        // handed over: a later push_back could move them.
        return i < events.size() ? &events[i].header : nullptr;
    }
};

uint32_t noEvents(const clap::InputEvents*) { return 0; }
const clap::EventHeader* noEvent(const clap::InputEvents*, uint32_t) { return nullptr; }
// True tells the plug-in its event was taken, though it is discarded.
bool dropEvent(const clap::OutputEvents*, const clap::EventHeader*) { return true; }
const clap::InputEvents kNoEvents{nullptr, noEvents, noEvent};
const clap::OutputEvents kDropEvents{nullptr, dropEvent};

struct MemoryOut {
    std::vector<uint8_t> bytes;
    // Takes the whole buffer each time, so the plug-in never sees a short write.
    static int64_t write(const clap::OutputStream* s, const void* buffer, uint64_t size) {
        auto& bytes = static_cast<MemoryOut*>(s->ctx)->bytes;
        const auto* b = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), b, b + size);
        return static_cast<int64_t>(size);
    }
};

struct MemoryIn {
    // Only a reference, so the chunk must outlive the stream.
    const std::vector<uint8_t>& bytes;
    size_t position = 0;
    static int64_t read(const clap::InputStream* s, void* buffer, uint64_t size) {
        auto* self = static_cast<MemoryIn*>(s->ctx);
        // Hands out no more than is left: with 10 bytes and position 8, a request for 4 yields 2,
        // and the next yields 0, which CLAP reads as the end of the stream.
        const uint64_t n = std::min<uint64_t>(size, self->bytes.size() - self->position);
        if (n > 0) std::memcpy(buffer, self->bytes.data() + self->position, n);
        self->position += n;
        return static_cast<int64_t>(n);
    }
};

}  // namespace

ClapInstance::ClapInstance(const std::string& path) : libraryPath(path) {
    // Filled before the plug-in is created, because create_plugin receives this member's address
    // and the plug-in may call back through it for as long as it lives.
    host = {clap::kVersion, this, "velvetron-render", "Velvetron", "", VELVETRON_VERSION,
            noExtension, noRequest, noRequest, noRequest};
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, and not in the
    // middle of a render; RTLD_LOCAL keeps the plug-in's symbols from other libraries.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw RenderError("cannot load plug-in " + path + ": " + dlerror());
    entry = static_cast<const clap::PluginEntry*>(dlsym(library, "clap_entry"));
    const char* problem = nullptr;
    if (entry == nullptr || !entry->init(path.c_str())) {
        // Cleared so that the cleanup below does not call deinit on an entry that never started.
        entry = nullptr;
        problem = "it has no CLAP entry that starts";
    } else {
        const auto* factory =
            static_cast<const clap::PluginFactory*>(entry->get_factory(clap::kPluginFactoryId));
        plugin = factory != nullptr ? factory->create_plugin(factory, &host, kStereoPluginId) : nullptr;
        if (plugin == nullptr || !plugin->init(plugin)) {
            // Destroyed here and then set to null, so the cleanup below does not destroy it twice.
            if (plugin != nullptr) plugin->destroy(plugin);
            plugin = nullptr;
            problem = "it makes no Velvetron";
        }
    }
    if (plugin != nullptr) {
        params = static_cast<const clap::PluginParams*>(plugin->get_extension(plugin, clap::kExtParams));
        state = static_cast<const clap::PluginState*>(plugin->get_extension(plugin, clap::kExtState));
        // Latency is optional and may stay null, unlike parameters and state.
        latencyExtension =
            static_cast<const clap::PluginLatency*>(plugin->get_extension(plugin, clap::kExtLatency));
        if (params == nullptr || state == nullptr) problem = "it has no parameters or state";
    }
    // A constructor that throws gets no destructor call, so whatever was acquired is released
    // here, the library last because the plug-in's code lives in it.
    if (problem != nullptr) {
        if (plugin != nullptr) plugin->destroy(plugin);
        if (entry != nullptr) entry->deinit();
        dlclose(library);
        throw RenderError("cannot use plug-in " + path + ": " + problem);
    }
}

ClapInstance::~ClapInstance() {
    // CLAP wants a plug-in deactivated before it is destroyed.
    stop();
    plugin->destroy(plugin);
    entry->deinit();
    dlclose(library);
}

bool ClapInstance::loadState(const std::vector<uint8_t>& chunk) {
    MemoryIn in{chunk};
    const clap::InputStream stream{&in, &MemoryIn::read};
    return state->load(plugin, &stream);
}

std::vector<uint8_t> ClapInstance::saveState() {
    MemoryOut out;
    const clap::OutputStream stream{&out, &MemoryOut::write};
    // A failed save gives an empty result, dropping bytes already written.
    if (!state->save(plugin, &stream)) return {};
    return out.bytes;
}

// Sends one change through flush, outside the audio blocks; CLAP forbids flush while process is
// running on another thread. The value is passed unscaled, in the parameter's own units.
void ClapInstance::setParameter(uint32_t id, double plain) {
    ChangeList changes;
    clap::EventParamValue event{};
    event.header = {sizeof event, 0, clap::kCoreEventSpaceId, clap::kEventParamValue, 0};
    event.param_id = id;
    // In CLAP, -1 in the note, port, channel and key fields is a wildcard, so the change applies
    // to the parameter as a whole.
    event.note_id = -1;
    event.port_index = event.channel = event.key = -1;
    event.value = plain;
    changes.events.push_back(event);
    params->flush(plugin, &changes.list, &kDropEvents);
}

int32_t ClapInstance::latency() const {
    return latencyExtension != nullptr ? static_cast<int32_t>(latencyExtension->get(plugin)) : 0;
}

void ClapInstance::start(double sampleRate, int32_t blockSize) {
    // Lets a running plug-in be started again with another rate or block size, since CLAP allows
    // activation only from the inactive state.
    stop();
    if (!plugin->activate(plugin, sampleRate, 1, static_cast<uint32_t>(blockSize)) ||
        !plugin->start_processing(plugin))
        throw RenderError("the CLAP plug-in " + libraryPath + " would not start");
    running = true;
}

// Both arrays must hold two channel pointers, and frames must not exceed the blockSize given to
// start(), which was announced as the maximum.
void ClapInstance::process(float* const* inputs, float* const* outputs, int32_t frames) {
    clap::AudioBuffer audioIn{const_cast<float**>(inputs), nullptr, 2, 0, 0};
    clap::AudioBuffer audioOut{const_cast<float**>(outputs), nullptr, 2, 0, 0};
    clap::Process data{};
    // CLAP's value for a host that keeps no running sample clock.
    data.steady_time = -1;
    data.frames_count = static_cast<uint32_t>(frames);
    data.audio_inputs = &audioIn;
    data.audio_outputs = &audioOut;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = &kNoEvents;
    data.out_events = &kDropEvents;
    plugin->process(plugin, &data);
}

void ClapInstance::stop() {
    // Makes a repeated stop() do nothing, so start() and the destructor can call it
    // unconditionally.
    if (!running) return;
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    running = false;
}

// Looks next to the VST library first, then in the CLAP_PATH folders, the home folder and the
// system folders; the first readable match wins.
std::string findClapLibrary(const std::string& vstLibrary) {
    const std::string folder = vstLibrary.substr(0, vstLibrary.find_last_of('/'));
    std::vector<std::string> folders{folder + "/clap", folder + "/../clap"};
    if (const char* list = std::getenv("CLAP_PATH")) {
        const std::string all = list;
        for (size_t start = 0; start <= all.size();) {
            // With no colon left, find returns npos and the minimum makes it the end of the text.
            // "/a::/b" gives "/a" and "/b": the empty piece is skipped, and start passes the end
            // after the last one.
            const size_t colon = std::min(all.find(':', start), all.size());
            if (colon > start) folders.push_back(all.substr(start, colon - start));
            start = colon + 1;
        }
    }
    if (const char* home = std::getenv("HOME")) folders.push_back(std::string(home) + "/.clap");
    folders.push_back("/usr/local/lib/clap");
    folders.push_back("/usr/lib/clap");
    std::string looked;
    for (const auto& candidate : folders) {
        const std::string path = candidate + "/" + kClapLibraryName;
        if (access(path.c_str(), R_OK) == 0) {
            char resolved[PATH_MAX];
            // Resolves links and the ".." of the second folder; if that fails, the path is
            // returned as built.
            return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
        }
        looked += (looked.empty() ? "" : ", ") + candidate;
    }
    throw RenderError(std::string("Mix and Auto Output need the CLAP plug-in: no ") +
                      kClapLibraryName + " found (looked in " + looked + ")");
}
