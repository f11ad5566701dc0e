// zar::Plugin: the framework base class an effect derives from. It owns the parameter table and
// value cells, the factory presets, the state chunk and the MIDI queue, and the members a host
// binding reads and writes. It knows nothing of any particular effect or plug-in format, and it
// allocates nothing until the first state is saved.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "framework/channel_arrangement.h"
#include "framework/chunk_ring.h"
#include "framework/control_lock.h"
#include "framework/display_text.h"
#include "framework/parameter_spec.h"
#include "framework/process_context.h"

namespace zar {

constexpr int32_t kMaxParameters = 16;
constexpr int32_t kMaxPresets = 16;
constexpr int32_t kMidiQueueCapacity = 1024;
// Largest extension block an effect may add to its saved state.
constexpr size_t kMaxExtraStateSize = 64;

struct Preset {
    const char* name = "";
    // Plain values in parameter order, the first numValues in use.
    std::array<float, kMaxParameters> values{};
    int32_t numValues = 0;
};

// Tells the host that a parameter now holds `normalised` (a report the effect makes itself, such
// as a meter reading). Called on the audio thread, so it must not block.
using ParameterReport = void (*)(void* context, int32_t index, float normalised);
// Fills the transport fields of the block about to be processed. Audio thread.
using TransportQuery = void (*)(void* context, ProcessContext& block);

class Plugin {
public:
    Plugin() = default;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    // Main thread, when the host closes the instance.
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
    // Writes the effect's extension block for the state chunk into `out` and returns its size (at
    // most `capacity`). Control thread, under the state lock.
    virtual size_t saveExtraState(uint8_t* out, size_t capacity);
    // At the end of every accepted state restore, with the extension block (null and 0 when the
    // chunk has none). Control thread, under the state lock.
    virtual void loadExtraState(const uint8_t* data, size_t size);
    // The effect's own display text of a value (`plain` is toPlain of `normalised`); false leaves
    // the generic text. Control thread.
    virtual bool formatParameter(int32_t index, DisplayText& out, float plain, float normalised);

    // Parameters. Writers limit to 0 .. 1 and announce through parameterChanged; an invalid
    // index or a NaN is ignored. Any thread; nothing here allocates.
    // Constructor only: appends a parameter whose cell starts at its default; -1 when the table
    // is full.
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
    // The parameters shown: all of them, or the first set alone (showFirstSetOnly).
    int32_t numParameters() const { return firstSetOnly ? firstSetSize() : parameterCount; }
    // The parameters the effect was first published with: all of them unless its constructor
    // ends that set (endFirstSet) before declaring more. The later ones extend the first set: a
    // binding whose format keeps the first set shows only it, one that numbers its ports puts
    // theirs after its own, and a restored state without an entry for one of them sets it to its
    // default (the state was saved before it existed, or where it is not shown).
    int32_t firstSetSize() const { return firstSetEnd >= 0 ? firstSetEnd : parameterCount; }
    // Constructor only: the parameters declared so far are the first set.
    void endFirstSet() { firstSetEnd = parameterCount; }
    // Binding, before any other call: from now on only the first set is shown (to every table,
    // text, preset and state operation here); the later parameters rest at their defaults.
    void showFirstSetOnly() { firstSetOnly = true; }
    // The description of a parameter; the caller passes a valid index.
    const ParameterSpec& parameterSpec(int32_t index) const { return parameters[index]; }
    // The role of a parameter; Control for an invalid index.
    ParameterRole parameterRole(int32_t index) const;
    bool isReadout(int32_t index) const { return parameterRole(index) == ParameterRole::Readout; }
    // The index of the enable switch, or -1 when the effect has none.
    int32_t enableParameter() const;

    // Texts (control thread). The display text is the effect's own, else the generic one; the
    // caller passes a valid index. Text entry is true when a value was stored.
    DisplayText parameterDisplay(int32_t index);
    bool setParameterText(int32_t index, const char* text);
    // The same two for any value, leaving the cell alone: the text the parameter would show
    // holding `normalised`, and the normalised value a text entry would store (false when the
    // text would store nothing).
    DisplayText parameterDisplayOf(int32_t index, float normalised);
    bool parseParameterText(int32_t index, const char* text, float& normalised) const;

    // Presets. addPreset: constructor only, plain values in parameter order (values beyond
    // kMaxParameters and presets beyond kMaxPresets are dropped). setProgram applies one and
    // requests a reset; an invalid number is ignored.
    void addPreset(const char* name, std::initializer_list<float> plainValues);
    void setProgram(int32_t index);
    int32_t numPresets() const { return presetCount; }
    // A factory preset; the caller passes a valid index.
    const Preset& preset(int32_t index) const { return presets[index]; }

    // Saved state (control threads, serialised by the state lock). getChunk writes the state into
    // the chunk ring; the bytes stay untouched until the same thread asks again. It is empty when
    // memory for the ring cannot be had. setChunk checks the whole chunk before
    // applying any of it and is true when it was applied.
    ChunkView getChunk();
    bool setChunk(const void* data, size_t size);

    // Switching on (control thread, audio stopped): prepares if the settings changed and starts
    // from a clean state with an empty MIDI queue.
    void resume();
    // Audio entry (audio thread) and MIDI queue (control thread, before the block).
    void processBlock(float** inputs, float** outputs, int32_t numFrames);
    // Appends one message (negative offsets become 0, length from the status byte); false when
    // the queue is full and the message was dropped.
    bool enqueueMidi(int32_t deltaFrames, uint8_t status, uint8_t data1, uint8_t data2);

    // Host hooks, installed by the binding before any audio runs. Without them reports are
    // dropped and blocks carry no transport.
    void setParameterReport(ParameterReport report, void* context);
    void setTransportQuery(TransportQuery query, void* context);
    // Tells the host that parameter `index` now holds its cell's value. Does nothing without a
    // report hook or for an invalid index. Safe on the audio thread.
    void reportParameter(int32_t index);
    bool hostAttached() const { return parameterReport != nullptr; }
    // The effect's own word that the last block's outputs hold only zeros (it slept through
    // it), so that a binding can tell its host without reading them. False whenever it does not
    // know; the audio entry clears it before every block.
    bool outputSilent() const { return silentOutput; }

    // The host's channels (channel_arrangement.h), Stereo until the binding says otherwise.
    // Set by the binding while no block runs; read once per block on the audio thread.
    void setChannelArrangement(ChannelArrangement value) { arrangement.store(value, std::memory_order_relaxed); }
    ChannelArrangement channelArrangement() const { return arrangement.load(std::memory_order_relaxed); }

    // Host-facing members a binding reads and writes.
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
    // The preset last selected; read and written from any control thread.
    std::atomic<int32_t> currentProgram{0};
    double sampleRate = 44100.0;
    int32_t maxBlockSize = 128;
    bool prepared = false;
    // Set by an effect whose process writes every sample of every output channel it is given
    // (zeroing those it has nothing for), unless it refuses the block (markOutputsUnwritten):
    // the audio entry then does not zero them first, only after a refused block.
    bool processWritesOutputs = false;
    std::atomic<bool> resetRequested{false};
    std::array<MidiEvent, kMidiQueueCapacity> midiEvents{};
    int32_t numMidiEvents = 0;

protected:
    // Relaxed load of a value cell; the caller passes a valid index.
    float cell(int32_t index) const { return values[index].load(std::memory_order_relaxed); }
    // The one write of a value cell: limits to 0 .. 1, stores, announces the plain value. A NaN
    // is ignored, so no cell ever holds one. The caller passes a valid index.
    void storeNormalised(int32_t index, float normalised);
    // From process: every output channel of this block holds only zeros.
    void markOutputSilent() { silentOutput = true; }
    // From process of an effect that writes its outputs: it left this block's alone.
    void markOutputsUnwritten() { outputsUnwritten = true; }

private:
    int32_t findParameter(const uint8_t* id, size_t length) const;
    float restoredValue(int32_t index, float plain, float normalised) const;
    size_t chunkCapacity() const;
    size_t writeChunk(uint8_t* out);
    void prepareIfNeeded();
    void sortAndBoundMidi(int32_t numFrames);

    std::array<ParameterSpec, kMaxParameters> parameters{};
    std::array<std::atomic<float>, kMaxParameters> values{};
    int32_t parameterCount = 0;
    int32_t firstSetEnd = -1;
    bool firstSetOnly = false;
    std::array<Preset, kMaxPresets> presets{};
    int32_t presetCount = 0;

    ParameterReport parameterReport = nullptr;
    void* parameterReportContext = nullptr;
    TransportQuery transportQuery = nullptr;
    void* transportQueryContext = nullptr;

    std::atomic<ChannelArrangement> arrangement{ChannelArrangement::Stereo};
    bool silentOutput = false;
    bool outputsUnwritten = false;

    ControlLock stateLock;
    ChunkRing chunks;
};

}  // namespace zar
