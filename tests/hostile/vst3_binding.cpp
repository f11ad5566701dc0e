// The VST 3 library through GetPluginFactory and the component's interfaces, as a VST 3 host
// drives it (tests/vst3's small host): the stereo and the mono arrangement are a binding each.
#include <memory>

#include "binding.h"
#include "effect/velvetron.h"
#include "host/vst3/plugin_identity.h"
#include "tests/vst3/vst3_test_host.h"

namespace hostile {
namespace {

// The effect's parameter table, for the parameter IDs.
const Velvetron& tables() {
    static const Velvetron effect;
    return effect;
}

// An ID is the parameter's index, except that the enable parameter goes by kBypassId; both ways of
// setting a control below go through this mapping.
vst3::ParamID idOf(int32_t index) {
    return index == tables().enableParameter() ? host::vst3binding::kBypassId : static_cast<vst3::ParamID>(index);
}

class Vst3Instance final : public Instance {
public:
    Vst3Instance(double rate, int32_t maxBlock, uint32_t channels)
        : host(host::vst3binding::kClassId), sampleRate(rate), maxBlock(maxBlock), channels(channels) {}
    // Has to return true before the instance is used: latency() and tail() dereference the
    // processor without a check. The null test stands first, so setLayout runs only when there is
    // a processor.
    bool usable() {
        return host.processor != nullptr &&
               host.setLayout(channels == 1 ? vst3::kSpeakerArrMono : vst3::kSpeakerArrStereo);
    }
    void start() override { host.start(sampleRate, maxBlock); }
    void stop() override { host.stop(); }
    // Changes reach the processor with the next block, as a host's automation does.
    void setControl(int32_t index, float normalised) override { host.inputChanges.add(idOf(index), 0, normalised); }
    // Nothing limits the raw value here: an out-of-range number or a NaN is handed to the queue as
    // it came.
    void setControlRaw(int32_t index, float raw) override { host.inputChanges.add(idOf(index), 0, raw); }
    void process(float* const inputs[2], float* const outputs[2], uint32_t frames) override {
        // The parameters hold const pointers, so the pointers, not the samples, are copied into
        // plain arrays. For mono the second pointer is copied too, and the channel count of 1 goes
        // with it.
        float* in[2] = {inputs[0], inputs[1]};
        float* out[2] = {outputs[0], outputs[1]};
        host.process(in, out, static_cast<int32_t>(channels), static_cast<int32_t>(frames));
    }
    float latency() override { return static_cast<float>(host.processor->getLatencySamples()); }
    uint32_t tail() override { return host.processor->getTailSamples(); }
    void controlChores() override {
        vst3::IEditController* controller = host.controller;
        for (int32_t i = 0; controller != nullptr && i < controller->getParameterCount(); ++i) {
            vst3::ParameterInfo info{};
            controller->getParameterInfo(i, info);
            vst3::String128 text{};
            const double value = controller->getParamNormalized(info.id);
            controller->getParamStringByValue(info.id, value, text);
            double parsed = 0.0;
            controller->getParamValueByString(info.id, text, parsed);
            // Writes back the value read above, not the parsed one, so rounding in the text can't
            // move the parameter.
            controller->setParamNormalized(info.id, value);
        }
        // Outside the loop, so the state is saved and restored even when there is no controller.
        host.restore(host.state());
    }

private:
    vst3test::Instance host;
    double sampleRate;
    int32_t maxBlock;
    uint32_t channels;
};

// maxBlock isn't judged here: it is only stored until start(), so an odd size can still open. Null
// means that the processor is missing or the layout was refused.
std::unique_ptr<Instance> openWith(uint32_t channels, double rate, int32_t maxBlock) {
    auto instance = std::make_unique<Vst3Instance>(rate, maxBlock, channels);
    if (!instance->usable()) return nullptr;
    return instance;
}

class Vst3Binding final : public Binding {
public:
    explicit Vst3Binding(uint32_t channels) : count(channels) {}
    const char* name() const override { return count == 2 ? "VST 3 stereo" : "VST 3 mono"; }
    uint32_t channels() const override { return count; }
    int32_t parameters() const override { return tables().numParameters(); }
    bool isControl(int32_t index) const override { return !tables().isReadout(index); }
    uint32_t largestFrameCount() const override { return 0x7FFFFFFF; }  // a signed 32-bit count
    std::unique_ptr<Instance> open(double sampleRate, int32_t maxBlock) override {
        return openWith(count, sampleRate, maxBlock);
    }
    std::vector<Opening> oddOpenings() override {
        std::vector<Opening> openings;
        // A local copy lets the lambdas capture the count instead of the binding's address, so an
        // opening stays valid after the binding is gone.
        const uint32_t c = count;
        for (const int32_t maxBlock : {0, -1, 1, 0x7FFFFFFF})
            openings.push_back([c, maxBlock](double rate) { return openWith(c, rate, maxBlock); });
        return openings;
    }

private:
    uint32_t count;
};

}  // namespace

std::shared_ptr<Binding> vst3Binding(bool mono) { return std::make_shared<Vst3Binding>(mono ? 1u : 2u); }

}  // namespace hostile
