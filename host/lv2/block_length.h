// The longest block a host promises to run, from the optional options feature (and the URID map
// it needs to read it). Zero when the host does not say.
#pragma once

#include <cstdint>

#include <lv2/core/lv2.h>

namespace host::lv2 {

int32_t announcedMaxBlockLength(const LV2_Feature* const* features);

}  // namespace host::lv2
