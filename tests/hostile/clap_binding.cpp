// The CLAP library through clap_entry, the plug-in factory and the plug-in's extensions, as a
// CLAP host drives it (tests/clap's small host): the stereo and the mono plug-in are a binding
// each.
#include <memory>

#include "binding.h"
#include "effect/velvetron.h"
#include "host/clap/plugin_identity.h"
#include "tests/clap/clap_test_host.h"

namespace hostile {
namespace {

// The effect's parameter table, for the parameter IDs and their plain values.
const Velvetron& tables() {
    // Built on the first call and then shared by every instance and binding in this file. It is
    // only read through a const reference, so instances on several threads can use it together.
    static const Velvetron effect;
    return effect;
}

// The enable parameter is addressed by the separate bypass ID; any other parameter's ID is its
// index. With the enable parameter at 0, for example, index 0 gives kBypassId and index 3 gives ID
// 3.
clap::Id idOf(int32_t index) {
    return index == tables().enableParameter() ? host::clapbinding::kBypassId : static_cast<clap::Id>(index);
}

class ClapInstance final : public Instance {
public:
    ClapInstance(const char* id, double rate, uint32_t maxFrames, uint32_t channels)
        : host(id), sampleRate(rate), maxFrames(maxFrames), channels(channels) {}
    // latency() calls through host.latency without a check, so openWith must drop an instance that
    // fails this test. The params and tail extensions may be missing, because their users test for
    // null themselves.
    bool usable() const { return host.plugin != nullptr && host.latency != nullptr && host.state != nullptr; }
    void start() override { host.start(sampleRate, maxFrames); }
    void stop() override { host.stop(); }
    // Events reach the plug-in with the next block, as a host's automation does.
    void setControl(int32_t index, float normalised) override {
        // Parameter events carry plain values, so the normalised position is converted first.
        // setControlRaw skips toPlain, which lets NaN or out-of-range numbers into the event
        // unchanged.
        host.in.events.push_back(eventFor(index, tables().parameterSpec(index).toPlain(normalised)));
    }
    void setControlRaw(int32_t index, float raw) override { host.in.events.push_back(eventFor(index, raw)); }
    void process(float* const inputs[2], float* const outputs[2], uint32_t frames) override {
        // Copies the const pointer tables into writable ones. Both entries are filled even for the
        // mono plug-in; `channels` tells the host how many count.
        float* in[2] = {inputs[0], inputs[1]};
        float* out[2] = {outputs[0], outputs[1]};
        host.process(in, out, channels, frames);
    }
    float latency() override { return static_cast<float>(host.latency->get(host.plugin)); }
    uint32_t tail() override { return host.tail != nullptr ? host.tail->get(host.plugin) : 0; }
    void controlChores() override {
        const clap::PluginParams* params = host.params;
        // The null test comes before count() in the condition, so a plug-in without the params
        // extension skips the loop and still goes through save and load.
        for (uint32_t i = 0; params != nullptr && i < params->count(host.plugin); ++i) {
            clap::ParamInfo info{};
            if (!params->get_info(host.plugin, i, &info)) continue;
            // Zero-filled for each parameter, so text_to_value gets an empty string if
            // value_to_text writes nothing.
            char text[256] = {};
            double value = 0.0;
            params->get_value(host.plugin, info.id, &value);
            params->value_to_text(host.plugin, info.id, value, text, sizeof text);
            params->text_to_value(host.plugin, info.id, text, &value);
        }
        host.load(host.save(), 3);
    }

private:
    static clap::EventParamValue eventFor(int32_t index, double value) {
        return claptest::paramEvent(0, idOf(index), value);
    }
    claptest::Instance host;
    double sampleRate;
    uint32_t maxFrames;
    uint32_t channels;
};

// Returns null when the plug-in or a required extension is missing; the half-built instance is
// then destroyed here. A returned instance has not been started yet.
std::unique_ptr<Instance> openWith(uint32_t channels, double rate, uint32_t maxFrames) {
    const char* id = channels == 2 ? host::clapbinding::kStereoId : host::clapbinding::kMonoId;
    auto instance = std::make_unique<ClapInstance>(id, rate, maxFrames, channels);
    if (!instance->usable()) return nullptr;
    return instance;
}

class ClapBinding final : public Binding {
public:
    explicit ClapBinding(uint32_t channels) : count(channels) {}
    const char* name() const override { return count == 2 ? "CLAP stereo" : "CLAP mono"; }
    uint32_t channels() const override { return count; }
    int32_t parameters() const override { return tables().numParameters(); }
    bool isControl(int32_t index) const override { return !tables().isReadout(index); }
    uint32_t largestFrameCount() const override { return 0xFFFFFFFFu; }
    // A host announces a block length on activation, always: "nothing" is the largest.
    std::unique_ptr<Instance> open(double sampleRate, int32_t maxBlock) override {
        return openWith(count, sampleRate, maxBlock > 0 ? static_cast<uint32_t>(maxBlock) : 0xFFFFFFFFu);
    }
    std::vector<Opening> oddOpenings() override {
        std::vector<Opening> openings;
        // A local copy, so the openings capture plain numbers rather than `this` and do not depend
        // on the binding's lifetime. They call openWith directly, so a maxFrames of 0 is passed on
        // as 0, where open() would turn it into 0xFFFFFFFF.
        const uint32_t c = count;
        for (const uint32_t maxFrames : {0u, 1u, 64u, 0x7FFFFFFFu, 0xFFFFFFFFu})
            openings.push_back([c, maxFrames](double rate) { return openWith(c, rate, maxFrames); });
        return openings;
    }

private:
    uint32_t count;
};

}  // namespace

std::shared_ptr<Binding> clapBinding(bool mono) { return std::make_shared<ClapBinding>(mono ? 1u : 2u); }

}  // namespace hostile
