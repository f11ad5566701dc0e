// The library's only export. A host calls it once per instance with its callback.
#include <new>

#include "effect/velvetron.h"
#include "host/vst/host_record.h"

extern "C" __attribute__((visibility("default"))) vst::AEffect* VSTPluginMain(
    vst::HostCallback callback) {
    try {
        if (callback != nullptr &&
            callback(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        return host::attachRecord(new Velvetron(), callback);
    } catch (...) {
        // Out of memory or any other failure while constructing: the host gets no instance.
        return nullptr;
    }
}
