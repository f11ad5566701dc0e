// The library's only export: the descriptors of the stereo and the mono plug-in.
#include <lv2/core/lv2.h>

#include <cstring>

#include "host/lv2/instance.h"
#include "host/lv2/plugin_uris.h"

namespace host::lv2 {
namespace {

// The handle is the Instance pointer that instantiate gave the host, so the cast only restores its
// type.
Instance* instanceOf(LV2_Handle handle) { return static_cast<Instance*>(handle); }

// Each variant gets its own function, so the descriptor the host picked settles the variant
// without comparing URIs. A null from create reaches the host as a failed instantiation.
template <Variant variant>
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
    return Instance::create(variant, sampleRate, features);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    instanceOf(handle)->connect(port, data);
}
void activate(LV2_Handle handle) { instanceOf(handle)->activate(); }
void run(LV2_Handle handle, uint32_t frames) { instanceOf(handle)->run(frames); }
void deactivate(LV2_Handle handle) { instanceOf(handle)->deactivate(); }
// Ends the instance's life: the handle must not be used afterwards.
void cleanup(LV2_Handle handle) { Instance::destroy(instanceOf(handle)); }
InlineDisplayImage* renderInline(LV2_Handle handle, uint32_t width, uint32_t maxHeight) {
    return instanceOf(handle)->renderInline(width, maxHeight);
}
constexpr InlineDisplayInterface kInlineDisplay = {renderInline};

// The returned table is static, so the host may keep the pointer.
const void* extensionData(const char* uri) {
    return uri != nullptr && std::strcmp(uri, kInlineDisplayInterfaceUri) == 0 ? &kInlineDisplay : nullptr;
}

// The position here is the index hosts ask for, 0 for stereo and 1 for mono, and the fields follow
// LV2_Descriptor's order.
constexpr LV2_Descriptor kDescriptors[] = {
    {kStereoUri, instantiate<Variant::Stereo>, connectPort, activate, run, deactivate, cleanup,
     extensionData},
    {kMonoUri, instantiate<Variant::Mono>, connectPort, activate, run, deactivate, cleanup,
     extensionData},
};

}  // namespace
}  // namespace host::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    constexpr uint32_t count = sizeof host::lv2::kDescriptors / sizeof host::lv2::kDescriptors[0];
    // Hosts count up from 0 until they get null, which here comes at index 2.
    return index < count ? &host::lv2::kDescriptors[index] : nullptr;
}
