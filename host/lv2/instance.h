// One LV2 plug-in instance: the effect, the host's port buffers and what translates between
// them. Control inputs enter the effect's value cells at the start of each run through the same
// plain-value mapping as typed VST 2.4 values; readouts leave through output ports at the end of
// every run. Nothing in run allocates, locks or logs.
#pragma once

#include <cstdint>

#include <lv2/core/lv2.h>

#include "framework/plugin.h"
#include "host/lv2/inline_display.h"
#include "host/lv2/port_layout.h"

namespace host::lv2 {

class Instance {
public:
    // Null when the effect cannot be created (out of memory). An unusable sample rate is kept
    // away from the signal chain by the effect, which stays at a safe rate.
    static Instance* create(Variant variant, double sampleRate, const LV2_Feature* const* features);
    static void destroy(Instance* instance);

    void connect(uint32_t port, void* data);
    // Switching on: prepares when needed, clears the signal state and lets the first run start
    // from rest on the controls it reads, as a VST 2.4 host's effMainsChanged does after setting
    // its parameters.
    void activate();
    // Switching off keeps everything as it is, like effMainsChanged(0).
    void deactivate() {}
    void run(uint32_t frames);
    // The host's inline display (user-interface thread).
    InlineDisplayImage* renderInline(uint32_t width, uint32_t maxHeight);

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

private:
    Instance() = default;
    ~Instance();

    void applyControls();
    void writeReadouts();

    zar::Plugin* effect = nullptr;
    Variant variant = Variant::Stereo;
    int32_t numParameters = 0;
    int32_t firstSet = 0;  // parameters before the latency port (port_layout.h)

    // The host's buffers, null while a port is not connected: the effect takes a missing input as
    // silence and writes nothing for a missing output, so every block reaches it whole.
    float* audioIn[2] = {nullptr, nullptr};
    float* audioOut[2] = {nullptr, nullptr};
    float* controls[zar::kMaxParameters] = {};
    float* latency = nullptr;
    // The parameters by role, sorted once so that run asks the effect for no roles.
    int32_t controlIndexes[zar::kMaxParameters] = {};
    int32_t numControls = 0;
    int32_t readoutIndexes[zar::kMaxParameters] = {};
    int32_t numReadouts = 0;
    // Each readout's cell (its bits) when last converted, and the plain value it gave.
    uint32_t readoutCells[zar::kMaxParameters] = {};
    float readoutPlains[zar::kMaxParameters] = {};
    bool readoutKnown[zar::kMaxParameters] = {};
    float defaults[zar::kMaxParameters] = {};
    // The value each control input had when it last entered its cell; NaN before the first run.
    float applied[zar::kMaxParameters] = {};
    // The readouts' indexes (-1 when the effect has none) and their drawing for the host.
    int32_t vuIndex = -1;
    int32_t glowIndex = -1;
    InlineDisplay inlineDisplay;
};

}  // namespace host::lv2
