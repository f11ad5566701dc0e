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
    return host::attachRecord(new (std::nothrow) Velvetron(), callback);
}
