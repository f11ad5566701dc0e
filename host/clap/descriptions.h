// What the library says of its plug-ins and preset provider before any instance exists: the
// descriptors, filled once from the effect's own fields when the host initialises the library,
// so that they can never disagree with the code.
#pragma once

#include "host/channel_routing.h"
#include "host/clap/clap_abi.h"

namespace host::clapbinding {

struct Descriptions {
    bool ready = false;
    clap::PluginDescriptor stereo{};
    clap::PluginDescriptor mono{};
    clap::PresetDiscoveryProviderDescriptor presetProvider{};
    const char* presetLocationName = "";
    char monoName[64] = {};
    char presetProviderName[64] = {};
    char version[16] = {};
};

const Descriptions& descriptions();
// Fills the descriptions; false when memory for the effect cannot be had. Main thread, from the
// entry's init.
bool describe();

// The plug-in of an ID, as its descriptor and channel layout; null when there is none.
const clap::PluginDescriptor* pluginOfId(const char* id, ChannelLayout& layout);

}  // namespace host::clapbinding
