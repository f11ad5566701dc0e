// The library's one export, clap_entry: initialisation, and the two factories it hands out (the
// plug-ins, and the preset-discovery provider of the factory presets).
#include <cstring>

#include "host/clap/clap_abi.h"
#include "host/clap/descriptions.h"
#include "host/clap/instance.h"

namespace host::clapbinding {

extern const clap::PresetDiscoveryFactory kPresetDiscoveryFactory;

namespace {

bool entryInit(const char*) { return describe(); }
// Everything the library holds lives in its instances and providers, which the host destroys.
void entryDeinit() {}

uint32_t pluginCount(const clap::PluginFactory*) { return descriptions().ready ? 2 : 0; }

const clap::PluginDescriptor* pluginDescriptor(const clap::PluginFactory*, uint32_t index) {
    if (!descriptions().ready) return nullptr;
    if (index == 0) return &descriptions().stereo;
    if (index == 1) return &descriptions().mono;
    return nullptr;
}

const clap::Plugin* createPlugin(const clap::PluginFactory*, const clap::Host* host, const char* id) {
    if (host == nullptr || !clap::isCompatible(host->clap_version)) return nullptr;
    ChannelLayout layout = ChannelLayout::Stereo;
    const clap::PluginDescriptor* descriptor = pluginOfId(id, layout);
    if (descriptor == nullptr) return nullptr;
    Instance* instance = Instance::create(host, descriptor, layout);
    return instance != nullptr ? instance->record() : nullptr;
}

constexpr clap::PluginFactory kPluginFactory = {pluginCount, pluginDescriptor, createPlugin};

const void* entryFactory(const char* id) {
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, clap::kPluginFactoryId) == 0) return &kPluginFactory;
    if (std::strcmp(id, clap::kPresetDiscoveryFactoryId) == 0 ||
        std::strcmp(id, clap::kPresetDiscoveryFactoryIdCompat) == 0)
        return &kPresetDiscoveryFactory;
    return nullptr;
}

}  // namespace
}  // namespace host::clapbinding

extern "C" __attribute__((visibility("default"))) const clap::PluginEntry clap_entry = {
    clap::kVersion, host::clapbinding::entryInit, host::clapbinding::entryDeinit,
    host::clapbinding::entryFactory};
