// The library's only export. A host calls it once per instance with its callback. The instance
// and its record are the only allocations; when either fails the host gets null.
#include <new>

#include "effect/velvetron.h"
#include "host/vst/host_record.h"

extern "C" __attribute__((visibility("default"))) vst::AEffect* VSTPluginMain(
    vst::HostCallback callback) {
    if (callback != nullptr &&
        callback(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // This format keeps the surface Velvetron was first published with: its eight parameters,
    // its chunk and its sound (the later controls rest at their defaults).
    Velvetron* effect = new (std::nothrow) Velvetron();
    if (effect != nullptr) effect->showFirstSetOnly();
    return host::attachRecord(effect, callback);
}
