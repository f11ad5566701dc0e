// zar::Plugin: the framework base class an effect derives from. It owns the parameter table and
// value cells, the factory presets, the state chunk and the MIDI queue, and the members the host
// binding reads and writes. It knows nothing of any particular effect.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/parameter_spec.h"
#include "framework/process_context.h"

namespace vst {
struct AEffect;
}

namespace zar {

struct Preset {
    std::string name;
    std::vector<float> values;
};

using HostCallback = intptr_t (*)(vst::AEffect* effect, int32_t opcode, int32_t index,
                                  intptr_t value, void* ptr, float opt);

constexpr int32_t kMidiQueueCapacity = 1024;

class Plugin {
public:
    Plugin() = default;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    // Main thread, at effClose.
    virtual ~Plugin() = default;

    // Computes everything that depends on the sample rate. Dispatcher thread (resume) or audio
    // thread before a block.
    virtual void prepare(double sampleRate, int32_t maxBlockSize);
    // Clears the running signal state. Dispatcher thread (resume) or audio thread before a block.
    virtual void reset();
    // Renders one block. Audio thread.
    virtual void process(ProcessContext& context) = 0;
    // After every write of a value cell, on the writing thread (any thread, the audio thread for
    // readouts).
    virtual void parameterChanged(int32_t index, float plain);
    // Appends the effect's extension block to the state chunk. Dispatcher thread.
    virtual void saveExtraState(std::vector<uint8_t>& out);
    // Receives a present, complete, non-empty extension block being restored. Dispatcher thread.
    virtual void loadExtraState(const uint8_t* data, size_t size);
    // At the end of every accepted state restore, with the extension size (0 when none).
    // Dispatcher thread.
    virtual void extraStateLoaded(size_t extensionSize);
    // The effect's own display text; false leaves the generic text. Dispatcher thread.
    virtual bool formatParameter(int32_t index, std::string& out, float plain);

    // Parameters. Writers limit to 0 .. 1 and announce through parameterChanged; an invalid
    // index or a NaN is ignored. Any thread; nothing here allocates except addParameter.
    // Constructor only: appends a parameter whose cell starts at its default.
    int addParameter(const ParameterSpec& spec);
    void setParameter(int32_t index, float normalised);
    // The cell's normalised value, or 0 for an invalid index.
    float getParameter(int32_t index) const;
    // A write in the parameter's own units, mapped through toNormalised.
    void setParameterPlain(int32_t index, float plain);
    // toPlain of the cell; the caller passes a valid index.
    float plainValue(int32_t index) const;
    // discreteIndex of the cell (a switch's 0 or 1, a choice's number); the caller passes a
    // valid index.
    int32_t discreteValue(int32_t index) const;
    int32_t numParameters() const { return static_cast<int32_t>(parameters.size()); }

    // Texts (dispatcher thread). The display text is the effect's own, else the generic one; the
    // caller passes a valid index. Text entry is true when a value was stored.
    std::string parameterDisplay(int32_t index);
    bool setParameterText(int32_t index, const char* text);

    // Presets. addPreset: constructor only, plain values in parameter order. setProgram applies
    // one and requests a reset; an invalid number is ignored.
    void addPreset(const char* name, std::vector<float> presetValues);
    void setProgram(int32_t index);
    int32_t numPresets() const { return static_cast<int32_t>(presets.size()); }

    // Saved state (dispatcher thread). getChunk rebuilds stateChunk; setChunk checks the whole
    // chunk before applying any of it and is true when it was applied.
    const std::vector<uint8_t>& getChunk();
    bool setChunk(const void* data, size_t size);

    // Audio entry (audio thread) and MIDI queue (dispatcher, before the block).
    void processBlock(float** inputs, float** outputs, int32_t numFrames);
    // Appends one message (negative offsets become 0, length from the status byte); false when
    // the queue is full and the message was dropped.
    bool enqueueMidi(int32_t deltaFrames, uint8_t status, uint8_t data1, uint8_t data2);

    // Tells the host that parameter `index` now holds its cell's value (audioMasterAutomate).
    // Does nothing without a host callback or record. Safe on the audio thread.
    void reportParameter(int32_t index);
    bool hostAttached() const { return hostCallback != nullptr && effectRecord != nullptr; }

    // Host-facing members, in the order of the record the host binding fills.
    vst::AEffect* effectRecord = nullptr;
    HostCallback hostCallback = nullptr;
    const char* effectName = "";
    const char* vendorName = "";
    int32_t uniqueId = 0;
    int32_t version = 0;
    bool isSynth = false;
    int32_t numInputs = 2;
    int32_t numOutputs = 2;
    bool acceptsMidi = false;
    bool producesMidi = false;
    int32_t initialDelay = 0;
    int32_t tailSize = 1;
    std::vector<ParameterSpec> parameters;
    std::vector<std::unique_ptr<std::atomic<float>>> values;
    std::vector<Preset> presets;
    int32_t currentProgram = 0;
    double sampleRate = 44100.0;
    int32_t maxBlockSize = 128;
    bool prepared = false;
    std::atomic<bool> resetRequested{false};
    std::vector<uint8_t> stateChunk;
    std::array<MidiEvent, kMidiQueueCapacity> midiEvents{};
    int32_t numMidiEvents = 0;

protected:
    // Relaxed load of a value cell; the caller passes a valid index.
    float cell(int32_t index) const { return values[index]->load(std::memory_order_relaxed); }
    // The one write of a value cell: limits to 0 .. 1, stores, announces the plain value. A NaN
    // is ignored, so no cell ever holds one. The caller passes a valid index.
    void storeNormalised(int32_t index, float normalised);

private:
    int32_t findParameter(const uint8_t* id, size_t length) const;
    float restoredValue(int32_t index, float plain, float normalised) const;
    void sortAndBoundMidi(int32_t numFrames);
};

}  // namespace zar
