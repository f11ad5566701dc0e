// The factory presets as CLAP 1.2 hosts find them: a preset-discovery provider that declares
// them inside the plug-in (a location of kind "plugin", each preset's load key its number), and
// the preset-load extension that selects one as a VST 2.4 program change does.
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "effect/velvetron.h"
#include "host/clap/descriptions.h"
#include "host/clap/instance.h"
#include "host/clap/plugin_identity.h"

namespace host::clapbinding {
namespace {

bool presetLoad(const clap::Plugin* p, uint32_t kind, const char* location, const char* key) {
    return Instance::of(p)->loadPreset(kind, location, key);
}

// A load key is a preset's number in plain decimal digits; -1 for anything else.
int32_t presetOfKey(const char* key, int32_t count) {
    // Leading zeros pass, so "05" selects preset 5, while signs, spaces and an empty key are
    // refused.
    if (key == nullptr || *key == '\0') return -1;
    int32_t number = 0;
    for (const char* c = key; *c != '\0'; ++c) {
        // Testing the number before it grows keeps a long key from overflowing: with six presets,
        // "123" reaches 12 after two digits and is refused at the third.
        if (*c < '0' || *c > '9' || number >= count) return -1;
        number = number * 10 + (*c - '0');
    }
    // The loop never tests the number after the last digit, so with six presets "6" gets through
    // it and is turned down here.
    return number < count ? number : -1;
}

// The cast is unchecked: the caller has to pair the id with the record type that belongs to it.
template <class Extension>
const Extension* hostExtension(const clap::Host* host, const char* id) {
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return static_cast<const Extension*>(host->get_extension(host, id));
}

}  // namespace

extern const clap::PluginPresetLoad kPresetLoad = {presetLoad};

// Main thread: the preset's values go into the cells and the next block starts from a clean
// state, exactly as effSetProgram.
bool Instance::loadPreset(uint32_t locationKind, const char* location, const char* loadKey) {
    const int32_t preset = presetOfKey(loadKey, effect->numPresets());
    auto* hostLoad = hostExtension<clap::HostPresetLoad>(host, clap::kExtPresetLoad);
    // Hosts that know the extension only by its compatibility id are asked second; the same record
    // type is read for both.
    if (hostLoad == nullptr) hostLoad = hostExtension<clap::HostPresetLoad>(host, clap::kExtPresetLoadCompat);
    // The location text is not examined, only handed back to the host in the callbacks; the kind
    // and the key decide.
    if (locationKind != clap::kPresetLocationPlugin || preset < 0) {
        if (hostLoad != nullptr && hostLoad->on_error != nullptr)
            hostLoad->on_error(host, locationKind, location, loadKey, 0, "no such factory preset");
        return false;
    }
    // The program is set before the host is told, because a host answering the rescan reads the
    // values through parameterValue, which takes them straight from the effect.
    effect->setProgram(preset);
    rescanValues();
    if (hostLoad != nullptr && hostLoad->loaded != nullptr)
        hostLoad->loaded(host, locationKind, location, loadKey);
    return true;
}

// A host without the params extension is skipped, and the preset stays loaded all the same.
void Instance::rescanValues() const {
    const auto* params = hostExtension<clap::HostParams>(host, clap::kExtParams);
    if (params != nullptr && params->rescan != nullptr) params->rescan(host, clap::kParamRescanValues);
}

namespace {

// The host holds a pointer to the record inside this object, and provider_data points back to the
// whole, so it must stay at one address until providerDestroy deletes it. The indexer is borrowed
// and not deleted here.
struct Provider {
    clap::PresetDiscoveryProvider record;
    const clap::PresetDiscoveryIndexer* indexer;
    // An effect of the provider's own lets the presets be listed without any plug-in instance.
    Velvetron presets;  // the table the presets come from
};

Provider* providerOf(const clap::PresetDiscoveryProvider* p) {
    return static_cast<Provider*>(p->provider_data);
}

bool providerInit(const clap::PresetDiscoveryProvider* p) {
    const clap::PresetDiscoveryIndexer* indexer = providerOf(p)->indexer;
    if (indexer->declare_location == nullptr) return false;
    const clap::PresetDiscoveryLocation location = {clap::kPresetIsFactoryContent,
                                                    descriptions().presetLocationName,
                                                    clap::kPresetLocationPlugin, nullptr};
    return indexer->declare_location(indexer, &location);
}

void providerDestroy(const clap::PresetDiscoveryProvider* p) { delete providerOf(p); }

bool providerMetadata(const clap::PresetDiscoveryProvider* p, uint32_t kind, const char*,
                      const clap::PresetDiscoveryMetadataReceiver* receiver) {
    if (kind != clap::kPresetLocationPlugin || receiver == nullptr || receiver->begin_preset == nullptr)
        return false;
    const Velvetron& effect = providerOf(p)->presets;
    // Each preset is announced for both plug-ins, as stereo and mono share one table.
    const clap::UniversalPluginId plugins[] = {{"clap", kStereoId}, {"clap", kMonoId}};
    for (int32_t i = 0; i < effect.numPresets(); ++i) {
        char key[16];
        // Writes the form presetOfKey reads back: index 3 becomes "3", which loads preset 3.
        std::snprintf(key, sizeof key, "%d", static_cast<int>(i));
        // begin_preset opens the entry that the calls below fill in, so it comes first; when the
        // receiver returns false the listing stops, yet the call still reports success.
        if (!receiver->begin_preset(receiver, effect.preset(i).name, key)) break;
        if (receiver->add_plugin_id != nullptr)
            for (const clap::UniversalPluginId& plugin : plugins) receiver->add_plugin_id(receiver, &plugin);
        if (receiver->set_flags != nullptr) receiver->set_flags(receiver, clap::kPresetIsFactoryContent);
        if (receiver->add_creator != nullptr) receiver->add_creator(receiver, effect.vendorName);
    }
    return true;
}

const void* providerExtension(const clap::PresetDiscoveryProvider*, const char*) { return nullptr; }

// Until the descriptions are ready the factory shows no provider, and factoryDescriptor and
// factoryCreate hold to the same condition.
uint32_t factoryCount(const clap::PresetDiscoveryFactory*) { return descriptions().ready ? 1 : 0; }

const clap::PresetDiscoveryProviderDescriptor* factoryDescriptor(const clap::PresetDiscoveryFactory*,
                                                                 uint32_t index) {
    return index == 0 && descriptions().ready ? &descriptions().presetProvider : nullptr;
}

const clap::PresetDiscoveryProvider* factoryCreate(const clap::PresetDiscoveryFactory*,
                                                   const clap::PresetDiscoveryIndexer* indexer,
                                                   const char* id) {
    if (indexer == nullptr || id == nullptr || !descriptions().ready ||
        std::strcmp(id, kPresetProviderId) != 0)
        return nullptr;
    auto* provider = new (std::nothrow) Provider{{}, indexer, {}};
    if (provider == nullptr) return nullptr;
    // Filled in after the allocation because the record has to carry the provider's own address.
    provider->record = {&descriptions().presetProvider, provider, providerInit, providerDestroy,
                        providerMetadata, providerExtension};
    return &provider->record;
}

}  // namespace

// A const at namespace scope is private to its source file by default; extern lets other files
// link to this one.
extern const clap::PresetDiscoveryFactory kPresetDiscoveryFactory = {factoryCount, factoryDescriptor,
                                                                     factoryCreate};

}  // namespace host::clapbinding
