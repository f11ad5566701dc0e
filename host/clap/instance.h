// One CLAP plug-in instance over one effect: the clap::Plugin record the host holds, the
// lifecycle (activate, start and stop processing, reset as a VST 2.4 host's effMainsChanged),
// the process call through the shared block splitter, and the extensions. Parameters reach the
// sound as timed changes (host_block.h), sample accurately; the effect's reports go back as
// output parameter events at the frames they were made.
//
// Calls out of order are answered, never trusted: process before activate is an error, a second
// activate is refused, destroy deactivates first. Flush has its own change list, so a host that
// flushes on one thread while another processes cannot corrupt the block's list.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "framework/plugin.h"
#include "host/channel_routing.h"
#include "host/clap/clap_abi.h"
#include "host/clap/edit_queue.h"
#include "host/parameter_reports.h"
#include "host/timed_changes.h"

namespace host::clapbinding {

// What a listed parameter is.
struct ListedParameter {
    enum Kind : uint8_t { Effect, Bypass };
    clap::Id id;
    Kind kind;
    int32_t index;  // the framework's parameter (the enable switch for Bypass)
};

class Gui;

class Instance {
public:
    // Null when memory cannot be had.
    static Instance* create(const clap::Host* host, const clap::PluginDescriptor* descriptor,
                            ChannelLayout layout);
    static Instance* of(const clap::Plugin* plugin);

    const clap::Plugin* record() const { return &plugin; }

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Lifecycle (instance.cpp).
    bool init();
    void destroy();
    bool activate(double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap::ProcessStatus process(const clap::Process& process);
    const void* extension(const char* id) const;

    // audio-ports, latency, tail, state (instance.cpp).
    uint32_t audioPortCount() const { return 1; }
    bool audioPortInfo(uint32_t index, bool isInput, clap::AudioPortInfo& info) const;
    uint32_t latency() const;
    uint32_t tail() const;
    bool saveState(const clap::OutputStream* stream);
    bool loadState(const clap::InputStream* stream);

    // params (parameters.cpp).
    uint32_t parameterCount() const { return static_cast<uint32_t>(listedCount); }
    bool parameterInfo(uint32_t index, clap::ParamInfo& info) const;
    bool parameterValue(clap::Id id, double& value) const;
    bool valueToText(clap::Id id, double value, char* out, uint32_t capacity);
    bool textToValue(clap::Id id, const char* text, double& value);
    void flush(const clap::InputEvents* in, const clap::OutputEvents* out);

    // preset-load (presets.cpp).
    bool loadPreset(uint32_t locationKind, const char* location, const char* loadKey);

    // gui (gui.cpp): the editor while the host has one created, null otherwise.
    Gui* editor() const { return gui; }
    bool createEditor();
    void destroyEditor();

private:
    Instance() = default;
    ~Instance();

    void listParameters();
    const ListedParameter* findParameter(clap::Id id) const;
    clap::Id idOfIndex(int32_t index) const;
    // The host's events of one block into `list`, in the framework's terms.
    void collectChanges(const clap::InputEvents* in, uint32_t numFrames, TimedChanges& list) const;
    void sendReports(const clap::OutputEvents* out) const;
    void rescanValues() const;
    // The editor's edits, as output events of a process or flush call.
    void deliverEditorEdits(const clap::OutputEvents* out);
    friend class Gui;

    clap::Plugin plugin{};
    const clap::Host* host = nullptr;
    zar::Plugin* effect = nullptr;
    ChannelLayout layout = ChannelLayout::Stereo;

    std::array<ListedParameter, zar::kMaxParameters> listed{};
    int32_t listedCount = 0;

    bool active = false;
    bool processing = false;
    TimedChanges changes;
    TimedChanges flushed;
    ParameterReports reports;
    Gui* gui = nullptr;
    EditQueue editorEdits;
};

}  // namespace host::clapbinding
