// The built LV2 library, loaded once with dlopen as a host loads it: its descriptors by index,
// null when the library or the index is not there.
#pragma once

#include <dlfcn.h>

#include <cstdint>

#include <lv2/core/lv2.h>

namespace lv2test {

inline const LV2_Descriptor* descriptor(uint32_t index) {
    using Entry = const LV2_Descriptor* (*)(uint32_t);
    static const Entry entry = [] {
        void* library = dlopen(VELVETRON_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        return library != nullptr ? reinterpret_cast<Entry>(dlsym(library, "lv2_descriptor"))
                                  : Entry{nullptr};
    }();
    return entry != nullptr ? entry(index) : nullptr;
}

}  // namespace lv2test
