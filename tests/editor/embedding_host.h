// A small embedding host for the editor tests: loads a VST 3 module or a CLAP file from a given
// path as hosts do, and gives the editor what hosts give it: a parent window (a number: the X
// window in the Xvfb tests, anything in the others), a run loop with descriptors and timers
// (the VST 3 IRunLoop from the view's IPlugFrame, CLAP's posix-fd-support and timer-support), the
// component handler and the params extension that take the editor's edits, and resize requests.
// Everything the plug-in told the host is recorded for the tests to read. The run loop does not
// wait itself: the caller polls the registered descriptors and fires the timers.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/clap/clap_abi.h"
#include "host/vst3/vst3_abi.h"

namespace embedtest {

// One edit as the host saw it: 'b'egin, 'v'alue, 'e'nd; the host's ID and value.
struct Edit {
    // For 'b' and 'e' the value is a fixed 0.0 in both hosts, so only a 'v' entry carries a
    // meaningful number.
    char kind;
    uint32_t id;
    double value;
    // The doubles are compared exactly: a value that passed through a float, such as 0.1f, does
    // not equal the double 0.1, so an expected list must be built with the same conversion.
    bool operator==(const Edit& other) const {
        return kind == other.kind && id == other.id && value == other.value;
    }
};

// ---- VST 3 ----

class Vst3Host final : public vst3::IComponentHandler,
                       public vst3::IPlugFrame,
                       public vst3::Linux::IRunLoop {
public:
    std::vector<Edit> edits;
    // Edits taken as performEdit, not yet passed to process (the audio thread takes them).
    std::mutex pendingLock;
    // Kept in arrival order, and one parameter may appear several times; Vst3Plugin::process
    // reduces those to the last value.
    std::vector<std::pair<uint32_t, double>> pending;
    std::vector<std::pair<vst3::Linux::IEventHandler*, int>> handlers;
    std::vector<vst3::Linux::ITimerHandler*> timers;
    // Runs parallel to `timers`: entry i is the period of timers[i], so both vectors must be
    // changed together. fireTimers does not look at the periods; when a timer is due is for the
    // caller to decide.
    std::vector<uint64_t> timerPeriods;
    int restarts = 0;
    int resizeRequests = 0;
    vst3::IPlugView* view = nullptr;
    // When false, resizeView answers kResultFalse and the view's onSize is not called, which lets
    // a test play a host that refuses.
    bool acceptResize = true;

    // Each interface is a separate base with its own vtable pointer. The cast to the requested
    // base has to happen before the address becomes a void*, or the plug-in would call through the
    // wrong vtable.
    vst3::tresult queryInterface(const char* iid, void** obj) override {
        if (vst3::sameUid(iid, vst3::kIComponentHandlerIid)) {
            *obj = static_cast<vst3::IComponentHandler*>(this);
        } else if (vst3::sameUid(iid, vst3::kIPlugFrameIid)) {
            *obj = static_cast<vst3::IPlugFrame*>(this);
        } else if (vst3::sameUid(iid, vst3::Linux::kIRunLoopIid)) {
            *obj = static_cast<vst3::Linux::IRunLoop*>(this);
        } else {
            *obj = nullptr;
            return vst3::kNoInterface;
        }
        return vst3::kResultOk;
    }
    // The count is constant because the host is a plain member of Vst3Plugin and lives exactly as
    // long as it does; a release from the plug-in must not delete it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    vst3::tresult beginEdit(vst3::ParamID id) override {
        edits.push_back({'b', id, 0.0});
        return vst3::kResultOk;
    }
    // The value is stored twice: in `edits` as the lasting record for the test, and in `pending`
    // to be handed once to the processor. The lock covers `pending` alone, since the audio thread
    // empties it.
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override {
        edits.push_back({'v', id, value});
        const std::lock_guard<std::mutex> hold(pendingLock);
        pending.emplace_back(id, value);
        return vst3::kResultOk;
    }
    vst3::tresult endEdit(vst3::ParamID id) override {
        edits.push_back({'e', id, 0.0});
        return vst3::kResultOk;
    }
    vst3::tresult restartComponent(int32_t) override {
        ++restarts;
        return vst3::kResultOk;
    }

    // As hosts do: the new size goes straight back to the view.
    vst3::tresult resizeView(vst3::IPlugView* resized, vst3::ViewRect* size) override {
        // Counted before the checks, so refused requests and those with null arguments are
        // included.
        ++resizeRequests;
        if (!acceptResize || resized == nullptr || size == nullptr) return vst3::kResultFalse;
        lastResize = *size;
        // The view's onSize runs inside its own resizeView call, and its result becomes the
        // answer. lastResize is already set by then and keeps the requested size even if onSize
        // reports a failure.
        return resized->onSize(size);
    }
    vst3::ViewRect lastResize{};

    vst3::tresult registerEventHandler(vst3::Linux::IEventHandler* handler, int fd) override {
        handlers.emplace_back(handler, fd);
        return vst3::kResultOk;
    }
    vst3::tresult unregisterEventHandler(vst3::Linux::IEventHandler* handler) override {
        // Removes the first match only, so a handler registered for two descriptors takes two
        // calls. Returning right after the erase also means the loop does not go on over shifted
        // indices.
        for (size_t i = 0; i < handlers.size(); ++i)
            if (handlers[i].first == handler) {
                handlers.erase(handlers.begin() + static_cast<long>(i));
                return vst3::kResultOk;
            }
        return vst3::kInvalidArgument;
    }
    vst3::tresult registerTimer(vst3::Linux::ITimerHandler* handler, uint64_t milliseconds) override {
        timers.push_back(handler);
        timerPeriods.push_back(milliseconds);
        return vst3::kResultOk;
    }
    vst3::tresult unregisterTimer(vst3::Linux::ITimerHandler* handler) override {
        for (size_t i = 0; i < timers.size(); ++i)
            if (timers[i] == handler) {
                timers.erase(timers.begin() + static_cast<long>(i));
                // The same index goes from both vectors; otherwise every later timer would be
                // paired with its neighbour's period.
                timerPeriods.erase(timerPeriods.begin() + static_cast<long>(i));
                return vst3::kResultOk;
            }
        return vst3::kInvalidArgument;
    }

    // Calls every registered timer once, whatever its period. The loop runs over a copy because
    // onTimer may register or unregister timers, which would invalidate iterators into `timers`;
    // one added during the round waits for the next call.
    void fireTimers() {
        const std::vector<vst3::Linux::ITimerHandler*> now = timers;
        for (vst3::Linux::ITimerHandler* timer : now) timer->onTimer();
    }
    // To be called once the caller's poll reports fd as readable. All handlers registered for that
    // descriptor are called, again from a copy, so that a handler may unregister itself meanwhile.
    void descriptorReady(int fd) {
        const auto now = handlers;
        for (const auto& handler : now)
            if (handler.second == fd) handler.first->onFDIsSet(fd);
    }
    // Swapping with an empty vector hands over all edits and clears the list in one step, so each
    // edit is taken once and the lock is held only briefly. With nothing pending the result is
    // empty.
    std::vector<std::pair<uint32_t, double>> takePending() {
        const std::lock_guard<std::mutex> hold(pendingLock);
        std::vector<std::pair<uint32_t, double>> taken;
        taken.swap(pending);
        return taken;
    }
};

// The VST 3 module at `path`: entry, factory, and one instance with its interfaces.
class Vst3Plugin {
public:
    void* library = nullptr;
    vst3::IPluginFactory* factory = nullptr;
    // The component, processor and controller pointers each hold a reference of their own, from
    // createInstance or queryInterface, and the destructor releases each one separately.
    vst3::IComponent* component = nullptr;
    vst3::IAudioProcessor* processor = nullptr;
    vst3::IEditController* controller = nullptr;
    Vst3Host host;

    // Loads in the order a VST 3 host must keep: open the library, call ModuleEntry, then ask for
    // the factory. A failed step returns early and leaves the later pointers null, so callers
    // check loaded() before using anything.
    Vst3Plugin(const std::string& path, const vst3::Uid& classId) {
        // RTLD_NOW resolves all symbols here, so a missing one fails the load instead of a later
        // call. RTLD_LOCAL keeps the module's symbols from serving libraries loaded afterwards.
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        const auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
        const auto get = reinterpret_cast<vst3::IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
        if (entry == nullptr || get == nullptr || !entry(library)) return;
        factory = get();
        void* object = nullptr;
        if (factory == nullptr ||
            factory->createInstance(classId.bytes, vst3::kIComponentIid.bytes, &object) != vst3::kResultOk)
            return;
        // The factory was asked for the IComponent interface, so the void* it wrote is an
        // IComponent pointer and may be cast back to exactly that type.
        component = static_cast<vst3::IComponent*>(object);
        component->initialize(nullptr);
        void* found = nullptr;
        if (component->queryInterface(vst3::kIAudioProcessorIid.bytes, &found) == vst3::kResultOk)
            processor = static_cast<vst3::IAudioProcessor*>(found);
        // The controller is requested from the component object itself. A plug-in whose controller
        // is a separate class would leave this pointer null, and loaded() would be false.
        if (component->queryInterface(vst3::kIEditControllerIid.bytes, &found) == vst3::kResultOk)
            controller = static_cast<vst3::IEditController*>(found);
        if (controller != nullptr) controller->setComponentHandler(&host);
    }
    ~Vst3Plugin() {
        if (component == nullptr) return;
        if (active) stop();
        if (controller != nullptr) {
            // The plug-in drops its pointer to `host` before the controller is released, so the
            // teardown that follows has no handler to call.
            controller->setComponentHandler(nullptr);
            controller->release();
        }
        if (processor != nullptr) processor->release();
        // terminate pairs with initialize and has to come before the last reference to the
        // component is given up.
        component->terminate();
        component->release();
        if (factory != nullptr) factory->release();
    }
    // Not copyable: a copy would release the same interfaces a second time, and the plug-in holds
    // the address of this object's `host`.
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    bool loaded() const { return controller != nullptr && processor != nullptr; }

    // Needs loaded(). The bus layout and setup are given while the component is inactive, as VST 3
    // requires, then it is activated and processing is switched on; stop() undoes the last two in
    // reverse order.
    void start(double rate, int32_t maxFrames) {
        vst3::SpeakerArrangement in = vst3::kSpeakerArrStereo, out = vst3::kSpeakerArrStereo;
        processor->setBusArrangements(&in, 1, &out, 1);
        vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, maxFrames, rate};
        processor->setupProcessing(setup);
        component->setActive(1);
        processor->setProcessing(1);
        active = true;
    }
    void stop() {
        processor->setProcessing(0);
        component->setActive(0);
        active = false;
    }

    // One stereo block in place, with the edits the host took since the last block as the
    // block's changes at its start, as hosts pass a controller's edits to the processor.
    vst3::tresult process(float** channels, int32_t frames);

private:
    // Set by start and cleared by stop, so the destructor stops only a plug-in that is still
    // running.
    bool active = false;
};

// A minimal change list for process: one point per parameter at frame 0.
class Vst3Changes final : public vst3::IParameterChanges {
public:
    class Queue final : public vst3::IParamValueQueue {
    public:
        vst3::ParamID id = 0;
        double value = 0.0;
        vst3::tresult queryInterface(const char*, void** obj) override {
            *obj = nullptr;
            return vst3::kNoInterface;
        }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        vst3::ParamID getParameterId() override { return id; }
        int32_t getPointCount() override { return 1; }
        vst3::tresult getPoint(int32_t index, int32_t& offset, vst3::ParamValue& v) override {
            if (index != 0) return vst3::kInvalidArgument;
            offset = 0;
            v = value;
            return vst3::kResultOk;
        }
        // The frame offset is ignored and the single point overwritten: 0.3 added at frame 0 and
        // then 0.7 at frame 64 leave one point, 0.7 at frame 0.
        vst3::tresult addPoint(int32_t, vst3::ParamValue v, int32_t& index) override {
            value = v;
            index = 0;
            return vst3::kResultOk;
        }
    };
    // A fixed array, so the queue pointers handed out stay valid while more parameters are added;
    // only the first `used` entries are in use.
    Queue queues[64];
    int32_t used = 0;

    vst3::tresult queryInterface(const char*, void** obj) override {
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t getParameterCount() override { return used; }
    vst3::IParamValueQueue* getParameterData(int32_t index) override {
        return index >= 0 && index < used ? &queues[index] : nullptr;
    }
    // Returns the existing queue for a known ID, so a parameter has at most one. A new ID takes
    // the next free entry; with 64 in use the result is null and `index` is left untouched.
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, int32_t& index) override {
        for (int32_t i = 0; i < used; ++i)
            if (queues[i].id == id) {
                index = i;
                return &queues[i];
            }
        if (used == 64) return nullptr;
        index = used;
        queues[used].id = id;
        return &queues[used++];
    }
};

inline vst3::tresult Vst3Plugin::process(float** channels, int32_t frames) {
    Vst3Changes in;
    Vst3Changes out;
    for (const auto& change : host.takePending()) {
        int32_t index = 0;
        int32_t point = 0;
        vst3::IParamValueQueue* queue = in.addParameterData(change.first, index);
        // The queue is null once 64 different parameters have changed in one block; further ones
        // are dropped from the block but remain in host.edits.
        if (queue != nullptr) queue->addPoint(0, change.second, point);
    }
    vst3::AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    // The output bus is a copy that points to the same channel buffers, which makes the processing
    // in place.
    vst3::AudioBusBuffers outBus = bus;
    vst3::ProcessData data{};
    data.processMode = vst3::kRealtime;
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &bus;
    data.outputs = &outBus;
    data.inputParameterChanges = &in;
    // Gives the processor somewhere to write its output parameters; the list is discarded on
    // return.
    data.outputParameterChanges = &out;
    return processor->process(data);
}

// ---- CLAP ----

class ClapHost {
public:
    std::vector<Edit> edits;
    std::vector<int> descriptors;
    std::vector<std::pair<clap::Id, uint32_t>> timers;  // ID, period
    int flushRequests = 0;
    int rescans = 0;
    int presetsLoaded = 0;
    int resizeRequests = 0;
    uint32_t resizeWidth = 0;
    uint32_t resizeHeight = 0;
    bool acceptResize = true;
    // Timer IDs count up from 7 and are not reused after unregistering, so a stale ID cannot match
    // a newer timer.
    clap::Id nextTimer = 7;
    // host_data holds `this`, which is how the static callbacks find their object again through
    // of(). The object must therefore stay at the same address while a plug-in uses the record.
    clap::Host record{clap::kVersion, this, "Velvetron embedding test", "Orvanti", "", "1.0",
                      &ClapHost::extension, &ClapHost::request, &ClapHost::request,
                      &ClapHost::request};

    // The events a process or flush call produced: edits go to `edits`.
    clap::OutputEvents output{this, &ClapHost::push};
    std::mutex editsLock;

private:
    static ClapHost* of(const clap::Host* h) { return static_cast<ClapHost*>(h->host_data); }
    static void request(const clap::Host*) {}
    static void rescan(const clap::Host* h, uint32_t) { ++of(h)->rescans; }
    static void clear(const clap::Host*, clap::Id, uint32_t) {}
    // Only counted: the test has to call ClapPlugin::flush itself to have the edits delivered.
    static void requestFlush(const clap::Host* h) { ++of(h)->flushRequests; }
    static void presetError(const clap::Host*, uint32_t, const char*, const char*, int32_t, const char*) {}
    static void presetLoaded(const clap::Host* h, uint32_t, const char*, const char*) {
        ++of(h)->presetsLoaded;
    }
    static void hintsChanged(const clap::Host*) {}
    // Records the size and answers with acceptResize. Unlike Vst3Host::resizeView it does not pass
    // the size back to the plug-in, so applying it is left to the test.
    static bool requestResize(const clap::Host* h, uint32_t width, uint32_t height) {
        ClapHost* host = of(h);
        ++host->resizeRequests;
        host->resizeWidth = width;
        host->resizeHeight = height;
        return host->acceptResize;
    }
    static bool requestShowHide(const clap::Host*) { return false; }
    static void closed(const clap::Host*, bool) {}
    static bool registerFd(const clap::Host* h, int fd, uint32_t) {
        of(h)->descriptors.push_back(fd);
        return true;
    }
    static bool modifyFd(const clap::Host*, int, uint32_t) { return true; }
    static bool unregisterFd(const clap::Host* h, int fd) {
        auto& list = of(h)->descriptors;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == fd) {
                list.erase(list.begin() + static_cast<long>(i));
                return true;
            }
        return false;
    }
    static bool registerTimer(const clap::Host* h, uint32_t period, clap::Id* id) {
        ClapHost* host = of(h);
        *id = host->nextTimer++;
        host->timers.emplace_back(*id, period);
        return true;
    }
    static bool unregisterTimer(const clap::Host* h, clap::Id id) {
        auto& list = of(h)->timers;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].first == id) {
                list.erase(list.begin() + static_cast<long>(i));
                return true;
            }
        return false;
    }
    // The header is the first member of each event struct, so once its type is known the pointer
    // can be cast to the full event. Other event types are accepted and ignored.
    static bool push(const clap::OutputEvents* list, const clap::EventHeader* header) {
        auto* host = static_cast<ClapHost*>(list->ctx);
        // Process may run on an audio thread of the test.
        const std::lock_guard<std::mutex> hold(host->editsLock);
        if (header->type == clap::kEventParamValue) {
            const auto* event = reinterpret_cast<const clap::EventParamValue*>(header);
            host->edits.push_back({'v', event->param_id, event->value});
        } else if (header->type == clap::kEventParamGestureBegin ||
                   header->type == clap::kEventParamGestureEnd) {
            const auto* event = reinterpret_cast<const clap::EventParamGesture*>(header);
            host->edits.push_back(
                {header->type == clap::kEventParamGestureBegin ? 'b' : 'e', event->param_id, 0.0});
        }
        return true;
    }
    // The tables are static because the plug-in may keep the pointers; all hosts share them, and
    // each callback finds its own host from its argument. IDs are compared as text, since the
    // plug-in's strings live in another module.
    static const void* extension(const clap::Host*, const char* id) {
        static const clap::HostParams params{&ClapHost::rescan, &ClapHost::clear, &ClapHost::requestFlush};
        static const clap::HostPresetLoad presetLoad{&ClapHost::presetError, &ClapHost::presetLoaded};
        static const clap::HostGui gui{&ClapHost::hintsChanged, &ClapHost::requestResize,
                                       &ClapHost::requestShowHide, &ClapHost::requestShowHide,
                                       &ClapHost::closed};
        static const clap::HostPosixFdSupport fds{&ClapHost::registerFd, &ClapHost::modifyFd,
                                                  &ClapHost::unregisterFd};
        static const clap::HostTimerSupport timers{&ClapHost::registerTimer, &ClapHost::unregisterTimer};
        if (std::strcmp(id, clap::kExtParams) == 0) return &params;
        if (std::strcmp(id, clap::kExtPresetLoad) == 0) return &presetLoad;
        if (std::strcmp(id, clap::kExtGui) == 0) return &gui;
        if (std::strcmp(id, clap::kExtPosixFdSupport) == 0) return &fds;
        if (std::strcmp(id, clap::kExtTimerSupport) == 0) return &timers;
        return nullptr;
    }
};

// The CLAP file at `path`: entry, factory, one plug-in with its extensions.
class ClapPlugin {
public:
    void* library = nullptr;
    const clap::PluginEntry* entry = nullptr;
    const clap::Plugin* plugin = nullptr;
    const clap::PluginParams* params = nullptr;
    const clap::PluginGui* gui = nullptr;
    const clap::PluginPosixFdSupport* fdSupport = nullptr;
    const clap::PluginTimerSupport* timerSupport = nullptr;
    ClapHost host;

    ClapPlugin(const std::string& path, const char* id) {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        entry = static_cast<const clap::PluginEntry*>(dlsym(library, "clap_entry"));
        if (entry == nullptr || !entry->init(path.c_str())) return;
        const auto* factory =
            static_cast<const clap::PluginFactory*>(entry->get_factory(clap::kPluginFactoryId));
        if (factory == nullptr) return;
        plugin = factory->create_plugin(factory, &host.record, id);
        // If init fails, `plugin` stays set and the destructor still destroys it, as CLAP asks of
        // the host; the extensions stay null, so loaded() is false.
        if (plugin == nullptr || !plugin->init(plugin)) return;
        params = static_cast<const clap::PluginParams*>(plugin->get_extension(plugin, clap::kExtParams));
        // This and the two pointers below may be null in a loaded plug-in, because loaded() looks
        // at `params` alone.
        gui = static_cast<const clap::PluginGui*>(plugin->get_extension(plugin, clap::kExtGui));
        fdSupport = static_cast<const clap::PluginPosixFdSupport*>(
            plugin->get_extension(plugin, clap::kExtPosixFdSupport));
        timerSupport = static_cast<const clap::PluginTimerSupport*>(
            plugin->get_extension(plugin, clap::kExtTimerSupport));
    }
    ~ClapPlugin() {
        if (plugin != nullptr) {
            if (active) stop();
            // The plug-in has to be destroyed before the entry's deinit, as its code belongs to
            // the library that deinit shuts down.
            plugin->destroy(plugin);
        }
        if (entry != nullptr) entry->deinit();
    }
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    bool loaded() const { return params != nullptr; }

    void start(double rate, uint32_t maxFrames) {
        // Accepts blocks of 1 to maxFrames frames. start_processing is attempted only if activate
        // succeeded, and `active` needs both.
        active = plugin->activate(plugin, rate, 1, maxFrames) && plugin->start_processing(plugin);
    }
    void stop() {
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        active = false;
    }

    // A plain value for the next block's events, as a host's automation.
    void automate(clap::Id id, double plain) {
        clap::EventParamValue event{};
        // Time 0 puts the change at the first frame of the block.
        event.header = {sizeof event, 0, clap::kCoreEventSpaceId, clap::kEventParamValue, 0};
        event.param_id = id;
        event.note_id = -1;
        // In CLAP, -1 in the note, port, channel and key fields is a wildcard, so the value
        // applies to the parameter as a whole and not to a single note.
        event.port_index = event.channel = event.key = -1;
        event.value = plain;
        automation.push_back(event);
    }

    clap::ProcessStatus process(float** channels, uint32_t frames) {
        clap::AudioBuffer in{channels, nullptr, 2, 0, 0};
        clap::AudioBuffer out{channels, nullptr, 2, 0, 0};
        // Despite its name, this list delivers the queued automation; its context is this
        // ClapPlugin, so that the two static callbacks can reach the vector.
        clap::InputEvents noEvents{this, &ClapPlugin::automationCount, &ClapPlugin::automationEvent};
        clap::Process data{};
        // -1 tells a CLAP plug-in that no steady sample time is available.
        data.steady_time = -1;
        data.frames_count = frames;
        data.audio_inputs = &in;
        data.audio_outputs = &out;
        data.audio_inputs_count = 1;
        data.audio_outputs_count = 1;
        data.in_events = &noEvents;
        data.out_events = &host.output;
        const clap::ProcessStatus status = plugin->process(plugin, &data);
        // Cleared only after the call, because the plug-in reads the events through pointers into
        // this vector. Each automated value is thus delivered in one block only.
        automation.clear();
        return status;
    }
    // Passes an empty input list, so queued automation stays for the next process call; what the
    // plug-in sends out arrives in host.edits through push.
    void flush() {
        clap::InputEvents noEvents{nullptr, &ClapPlugin::none, &ClapPlugin::noEvent};
        params->flush(plugin, &noEvents, &host.output);
    }
    void fireTimers() {
        // A copy, because on_timer may register or unregister timers in the host's list.
        const auto now = host.timers;
        for (const auto& timer : now) timerSupport->on_timer(plugin, timer.first);
    }
    void descriptorReady(int fd) { fdSupport->on_fd(plugin, fd, clap::kPosixFdRead); }
    double value(clap::Id id) const {
        // Stays -1.0 if get_value writes nothing, as may happen with an unknown ID; a parameter
        // whose range includes -1 cannot be told apart from that case.
        double v = -1.0;
        params->get_value(plugin, id, &v);
        return v;
    }

private:
    static uint32_t automationCount(const clap::InputEvents* list) {
        return static_cast<uint32_t>(static_cast<ClapPlugin*>(list->ctx)->automation.size());
    }
    static const clap::EventHeader* automationEvent(const clap::InputEvents* list, uint32_t i) {
        auto& events = static_cast<ClapPlugin*>(list->ctx)->automation;
        // The pointer refers into the vector, so nothing may be added to `automation` while the
        // plug-in is processing.
        return i < events.size() ? &events[i].header : nullptr;
    }
    std::vector<clap::EventParamValue> automation;
    static uint32_t none(const clap::InputEvents*) { return 0; }
    static const clap::EventHeader* noEvent(const clap::InputEvents*, uint32_t) { return nullptr; }
    bool active = false;
};

}  // namespace embedtest
