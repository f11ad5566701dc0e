// A small VST 3 host for the tests: loads the built bundle's library with dlopen as hosts do
// (ModuleEntry, GetPluginFactory), creates the plug-in through the factory, asks it for its
// interfaces and drives it: arrangements, set-up, switching on, process with timed parameter
// changes, state through memory streams. The host's own objects (streams, parameter change lists)
// are plain classes here; their storage is reserved up front, so that nothing the host does
// inside process allocates.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/vst3/vst3_abi.h"

namespace vst3test {

using GetFactory = vst3::IPluginFactory* (*)();
using ModuleEntryFunction = bool (*)(void*);
using ModuleExitFunction = bool (*)();

// The library, loaded once per process and left loaded (load_unload-style tests dlopen it
// themselves).
struct Module {
    // Set with factory still null when the library loaded but an export was missing or ModuleEntry
    // returned false; both null when dlopen itself failed.
    void* handle = nullptr;
    vst3::IPluginFactory* factory = nullptr;
};

inline const Module& module() {
    // A function-local static, so the load runs once, on the first call. A failed load is kept as
    // well: later calls get the same null factory and do not try again.
    static const Module loaded = [] {
        Module m;
        m.handle = dlopen(VELVETRON_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (m.handle == nullptr) return m;
        const auto entry = reinterpret_cast<ModuleEntryFunction>(dlsym(m.handle, "ModuleEntry"));
        const auto get = reinterpret_cast<GetFactory>(dlsym(m.handle, "GetPluginFactory"));
        // The order matters: ModuleEntry receives the dlopen handle and must succeed before the
        // factory is asked for. It is not called at all when either export is missing.
        if (entry == nullptr || get == nullptr || !entry(m.handle)) return m;
        m.factory = get();
        return m;
    }();
    return loaded;
}

// N is deduced from the array, so a text that fills it without a terminating zero is still not
// read past its end. Each unit is cut to one char, which keeps ASCII intact and nothing wider.
template <size_t N>
std::string narrow(const char16_t (&text)[N]) {
    std::string out;
    for (size_t i = 0; i < N && text[i] != 0; ++i) out += static_cast<char>(text[i]);
    return out;
}

// Converts char by char without decoding UTF-8, so it is the inverse of narrow for ASCII text
// only.
inline std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Queries an interface and hands over the reference.
template <class I>
I* query(vst3::FUnknown* object, const vst3::Uid& iid) {
    void* out = nullptr;
    // A null object gives null, as does a refused interface, so callers check just the returned
    // pointer. A non-null result must be released by the caller.
    if (object == nullptr || object->queryInterface(iid.bytes, &out) != vst3::kResultOk) return nullptr;
    return static_cast<I*>(out);
}

// A growable memory stream, as hosts keep states.
class MemoryStream final : public vst3::IBStream {
public:
    std::vector<uint8_t> bytes;
    // Shared by read and write: a stream that was just written has to be set back to 0 before its
    // content can be read.
    size_t position = 0;

    vst3::tresult queryInterface(const char* iid, void** obj) override {
        if (vst3::sameUid(iid, vst3::kFUnknownIid) || vst3::sameUid(iid, vst3::kIBStreamIid)) {
            *obj = this;
            return vst3::kResultOk;
        }
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    // The count is constant because the test owns the stream, usually on its stack. A release
    // never deletes it, so it must outlive whatever use the plug-in makes of it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    vst3::tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override {
        // A request is cut to what is left, and a negative one counts as 0. With 10 bytes stored
        // and position 6, asking for 8 copies 4 and moves to 10. The result is still kResultOk, so
        // the end shows only in numBytesRead.
        const size_t n = std::min(static_cast<size_t>(numBytes < 0 ? 0 : numBytes), bytes.size() - position);
        if (n > 0) std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        if (numBytesRead != nullptr) *numBytesRead = static_cast<int32_t>(n);
        return vst3::kResultOk;
    }
    vst3::tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override {
        if (numBytes < 0) return vst3::kInvalidArgument;
        // Grows only by what is lacking: with 8 bytes stored and position 6, writing 4 resizes to
        // 10. A write that ends inside the stored bytes overwrites them and keeps the tail.
        if (bytes.size() < position + static_cast<size_t>(numBytes)) bytes.resize(position + numBytes);
        std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(numBytes));
        position += static_cast<size_t>(numBytes);
        if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
        return vst3::kResultOk;
    }
    vst3::tresult seek(int64_t pos, int32_t mode, int64_t* result) override {
        // Mode 0 counts from the start, 1 from the current position, and any other value from the
        // end.
        const int64_t base = mode == 0 ? 0 : (mode == 1 ? static_cast<int64_t>(position) : static_cast<int64_t>(bytes.size()));
        // A target before the start is refused, leaving position and result as they were.
        if (base + pos < 0) return vst3::kResultFalse;
        position = static_cast<size_t>(base + pos);
        if (result != nullptr) *result = static_cast<int64_t>(position);
        return vst3::kResultOk;
    }
    vst3::tresult tell(int64_t* pos) override {
        if (pos != nullptr) *pos = static_cast<int64_t>(position);
        return vst3::kResultOk;
    }
};

struct Point {
    int32_t offset;
    double value;
};

class ValueQueue final : public vst3::IParamValueQueue {
public:
    vst3::ParamID id = 0;
    std::vector<Point> points;

    // With 16-byte points this is 128 KiB a queue, so the 32 queues of one ParameterChanges hold 4
    // MiB, all taken before audio runs.
    ValueQueue() { points.reserve(8192); }
    // Answers no interface, not even FUnknown: the plug-in gets a queue only as the pointer that
    // ParameterChanges returns.
    vst3::tresult queryInterface(const char*, void** obj) override {
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    vst3::ParamID getParameterId() override { return id; }
    int32_t getPointCount() override { return static_cast<int32_t>(points.size()); }
    vst3::tresult getPoint(int32_t index, int32_t& offset, vst3::ParamValue& value) override {
        if (index < 0 || index >= getPointCount()) return vst3::kInvalidArgument;
        offset = points[static_cast<size_t>(index)].offset;
        value = points[static_cast<size_t>(index)].value;
        return vst3::kResultOk;
    }
    vst3::tresult addPoint(int32_t offset, vst3::ParamValue value, int32_t& index) override {
        // Refuses a point once the reserved room is full, since push_back would then reallocate
        // inside process. Points keep the order in which they were added; nothing sorts them by
        // offset.
        if (points.size() == points.capacity()) return vst3::kResultFalse;
        index = static_cast<int32_t>(points.size());
        points.push_back({offset, value});
        return vst3::kResultOk;
    }
};

// A host's list of changes: one queue per parameter, as hosts build them.
class ParameterChanges final : public vst3::IParameterChanges {
public:
    // resize, not reserve: the queues must exist with their own storage already reserved. The
    // vector never grows afterwards, so pointers to its queues stay valid.
    ParameterChanges() { queues.resize(32); }
    vst3::tresult queryInterface(const char*, void** obj) override {
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t getParameterCount() override { return used; }
    vst3::IParamValueQueue* getParameterData(int32_t index) override {
        // Checked against used, not the vector's size, so queues left over from earlier blocks
        // stay hidden.
        return index >= 0 && index < used ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, int32_t& index) override {
        // An ID already in the list gets its existing queue back, which keeps one queue per
        // parameter however often it is added.
        for (int32_t i = 0; i < used; ++i)
            if (queues[static_cast<size_t>(i)].id == id) {
                index = i;
                return &queues[static_cast<size_t>(i)];
            }
        // The 33rd different ID since the last clear gets null instead of making the vector grow.
        if (used == static_cast<int32_t>(queues.size())) return nullptr;
        index = used;
        ValueQueue& queue = queues[static_cast<size_t>(used++)];
        queue.id = id;
        // Old points are dropped here, when the queue is taken again, rather than in clear(). The
        // vector keeps its capacity, so reuse allocates nothing.
        queue.points.clear();
        return &queue;
    }
    void clear() { used = 0; }
    // Takes the same path as a plug-in reporting a change. At most 32 different IDs may be added
    // between two clears, because the returned queue is used unchecked.
    void add(vst3::ParamID id, int32_t offset, double value) {
        int32_t index = 0;
        int32_t point = 0;
        addParameterData(id, index)->addPoint(offset, value, point);
    }
    // Unchecked: index must be from 0 to below getParameterCount() for the queue to belong to the
    // current list.
    ValueQueue& queue(int32_t index) { return queues[static_cast<size_t>(index)]; }

private:
    std::vector<ValueQueue> queues;
    int32_t used = 0;
};

// One plug-in instance with its interfaces, released in order at the end.
// A host's component handler that keeps what the plug-in asks of it.
class ComponentHandler final : public vst3::IComponentHandler {
public:
    vst3::tresult queryInterface(const char* iid, void** obj) override {
        const bool known = vst3::sameUid(iid, vst3::kFUnknownIid) || vst3::sameUid(iid, vst3::kIComponentHandlerIid);
        *obj = known ? this : nullptr;
        return known ? vst3::kResultOk : vst3::kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    vst3::tresult beginEdit(vst3::ParamID) override { return vst3::kResultOk; }
    vst3::tresult performEdit(vst3::ParamID, vst3::ParamValue) override { return vst3::kResultOk; }
    vst3::tresult endEdit(vst3::ParamID) override { return vst3::kResultOk; }
    vst3::tresult restartComponent(int32_t flags) override {
        // Only records the flags, in order of arrival; no restart is carried out, so a test can
        // check whether and when one was asked for.
        restarts.push_back(flags);
        return vst3::kResultOk;
    }
    std::vector<int32_t> restarts;
};

// Creates the plug-in, holds one reference to each interface and drives it. The order is setLayout
// if wanted, start, any number of process calls, then stop or destruction. If creation fails the
// pointers stay null, so tests check them before use.
class Instance {
public:
    vst3::IComponent* component = nullptr;
    vst3::IAudioProcessor* processor = nullptr;
    vst3::IEditController* controller = nullptr;
    vst3::IUnitInfo* units = nullptr;

    explicit Instance(const vst3::Uid& classId) {
        if (module().factory == nullptr) return;
        void* object = nullptr;
        if (module().factory->createInstance(classId.bytes, vst3::kIComponentIid.bytes, &object) !=
            vst3::kResultOk)
            return;
        component = static_cast<vst3::IComponent*>(object);
        // Initialised before the other interfaces are queried. All three come from this one
        // object, so the component also serves as processor and controller.
        component->initialize(nullptr);
        processor = query<vst3::IAudioProcessor>(component, vst3::kIAudioProcessorIid);
        controller = query<vst3::IEditController>(component, vst3::kIEditControllerIid);
        units = query<vst3::IUnitInfo>(component, vst3::kIUnitInfoIid);
        inputChanges.clear();
        outputChanges.clear();
    }
    ~Instance() {
        if (component == nullptr) return;
        // True only after a start without a stop, so processing is switched off before anything is
        // released.
        if (active) {
            processor->setProcessing(0);
            component->setActive(0);
        }
        if (units != nullptr) units->release();
        if (controller != nullptr) controller->release();
        if (processor != nullptr) processor->release();
        // The other interfaces are given back first; the component's own reference goes last,
        // since terminate still needs the object.
        component->terminate();
        component->release();
    }
    // A copy would release the same references a second time.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool setLayout(vst3::SpeakerArrangement arrangement) {
        vst3::SpeakerArrangement in = arrangement, out = arrangement;
        return processor->setBusArrangements(&in, 1, &out, 1) == vst3::kResultTrue;
    }

    // Set-up and switching on, as hosts do before audio.
    void start(double sampleRate, int32_t maxBlock) {
        vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, maxBlock, sampleRate};
        // The set-up comes before activation, and processing is switched on last; stop undoes the
        // last two in reverse.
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

    // One block: `channels` buffers in and out (they may be the same), with the changes in
    // inputChanges; what the plug-in reported is in outputChanges afterwards.
    vst3::tresult process(float** inputs, float** outputs, int32_t channels, int32_t frames) {
        vst3::AudioBusBuffers in{};
        in.numChannels = channels;
        in.channelBuffers32 = inputs;
        vst3::AudioBusBuffers out{};
        out.numChannels = channels;
        out.channelBuffers32 = outputs;
        vst3::ProcessData data{};
        data.processMode = vst3::kRealtime;
        data.symbolicSampleSize = vst3::kSample32;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges;
        // Cleared before the call, so that afterwards the list holds this block's reports alone.
        outputChanges.clear();
        const vst3::tresult result = processor->process(data);
        // Copied out because the bus structure ends with this call. The input bus's flags stay 0,
        // so silent input is never announced as such.
        silenceFlags = out.silenceFlags;
        // Cleared after the call: changes added by a test reach exactly one block and are not
        // repeated in the next.
        inputChanges.clear();
        return result;
    }

    std::vector<uint8_t> state() {
        MemoryStream stream;
        // A failed save gives an empty vector, the same as a state without bytes.
        if (component->getState(&stream) != vst3::kResultOk) return {};
        return stream.bytes;
    }

    vst3::tresult restore(const std::vector<uint8_t>& bytes) {
        MemoryStream stream;
        // The bytes are copied in directly, so position is still 0 and the plug-in reads from the
        // start. Its own result is returned, which lets tests see a refusal.
        stream.bytes = bytes;
        return component->setState(&stream);
    }

    // Both lists are members rather than locals of process, because building one allocates its
    // queues.
    ParameterChanges inputChanges;
    ParameterChanges outputChanges;
    uint64_t silenceFlags = 0;

private:
    bool active = false;
};

}  // namespace vst3test
