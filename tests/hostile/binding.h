// What the hostile-host suite needs from a plug-in format: one adapter per binding drives the
// built library through that format's own entry points, the way a host of the format does. The
// cases (hostile_cases.cpp) are written once against this interface; a new binding adds an
// adapter and one line to the list in bindings.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace hostile {

// One plug-in instance. Audio is stereo from the suite's side: a mono plug-in reads the left
// input and writes the left output only.
class Instance {
public:
    virtual ~Instance() = default;
    // Switching on and off (effMainsChanged, activate and deactivate, ...).
    virtual void start() = 0;
    virtual void stop() = 0;
    // A control parameter at `normalised` (0 .. 1) in the binding's own units; `raw` hands the
    // value over untranslated, hostile values included.
    virtual void setControl(int32_t index, float normalised) = 0;
    virtual void setControlRaw(int32_t index, float raw) = 0;
    // One block. A null channel is one the host left out (when missingChannels() says it may);
    // inputs and outputs may share buffers.
    virtual void process(float* const inputs[2], float* const outputs[2], uint32_t frames) = 0;
    // The latency the host reads, in frames.
    virtual float latency() = 0;
    // The tail the host reads, in frames; 0 where the format asks for none.
    virtual uint32_t tail() { return 0; }
    // What a host's control thread does besides audio through the format's other entry points
    // (texts, programs, saved state); nothing where the format has none.
    virtual void controlChores() = 0;
};

// A way of opening the plug-in that the format lets a careless host choose (an odd feature list,
// a host callback that answers nothing, ...); null when the plug-in refuses.
using Opening = std::function<std::unique_ptr<Instance>(double sampleRate)>;

class Binding {
public:
    virtual ~Binding() = default;
    virtual const char* name() const = 0;
    virtual uint32_t channels() const = 0;   // 2, or 1 for a mono plug-in
    virtual int32_t parameters() const = 0;  // control parameters first, as the effect declares
    virtual bool isControl(int32_t index) const = 0;
    // The largest frame count the format lets a host pass to one block.
    virtual uint32_t largestFrameCount() const = 0;
    // A host that announces `maxBlock` frames (0: announces nothing) at `sampleRate`; null when
    // refused.
    virtual std::unique_ptr<Instance> open(double sampleRate, int32_t maxBlock) = 0;
    // The format's odd openings, each a host's possible choice.
    virtual std::vector<Opening> oddOpenings() = 0;
};

// Every binding the suite runs: one adapter each (bindings.cpp).
std::vector<std::shared_ptr<Binding>> allBindings();

}  // namespace hostile
