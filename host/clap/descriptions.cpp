/*
 * Makes the descriptor records that the factories hand to the host. describe() builds a
 * short-lived effect, turns its name, vendor and version into records and text held in one static
 * object, and sets ready last; until then pluginOfId finds nothing. A second call returns at once,
 * so pointers the host already has keep their text.
 */
#include "host/clap/descriptions.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "effect/velvetron.h"
#include "host/clap/plugin_identity.h"

namespace host::clapbinding {
namespace {

constexpr const char* kStereoFeatures[] = {"audio-effect", "distortion", "stereo", nullptr};
constexpr const char* kMonoFeatures[] = {"audio-effect", "distortion", "mono", nullptr};
constexpr const char* kDescription = "Vacuum-tube colour for voices and instruments";

constinit Descriptions described;

}  // namespace

const Descriptions& descriptions() { return described; }

bool describe() {
    if (described.ready) return true;
    const Velvetron* effect = new (std::nothrow) Velvetron();
    if (effect == nullptr) return false;
    // The names are string literals, so they outlive the instance. The version is the VST 2.4
    // number's digits: 2100 is 2.1.0.
    const char* name = effect->effectName;
    const char* vendor = effect->vendorName;
    const int version = effect->version;
    delete effect;
    // The last part keeps two digits: 2113 becomes 2.1.13.
    std::snprintf(described.version, sizeof described.version, "%d.%d.%d", version / 1000,
                  (version / 100) % 10, version % 100);
    std::snprintf(described.monoName, sizeof described.monoName, "%s%s", name, kMonoNameSuffix);
    std::snprintf(described.presetProviderName, sizeof described.presetProviderName,
                  "%s factory presets", name);
    // Points into described itself for the version text, as the mono record does for its name, so
    // a copy of the object would still lead to this one.
    described.stereo = {clap::kVersion, kStereoId, name,    vendor,        kVendorUrl,
                        "",             "",        described.version, kDescription, kStereoFeatures};
    // Starts as a copy, so that only the ID, name and features differ.
    described.mono = described.stereo;
    described.mono.id = kMonoId;
    described.mono.name = described.monoName;
    described.mono.features = kMonoFeatures;
    described.presetProvider = {clap::kVersion, kPresetProviderId, described.presetProviderName,
                                vendor};
    described.presetLocationName = described.presetProviderName;
    described.ready = true;
    return true;
}

// layout is written only on a match; otherwise the caller's value stands.
const clap::PluginDescriptor* pluginOfId(const char* id, ChannelLayout& layout) {
    if (id == nullptr || !described.ready) return nullptr;
    if (std::strcmp(id, kStereoId) == 0) {
        layout = ChannelLayout::Stereo;
        return &described.stereo;
    }
    if (std::strcmp(id, kMonoId) == 0) {
        layout = ChannelLayout::Mono;
        return &described.mono;
    }
    return nullptr;
}

}  // namespace host::clapbinding
