// Which parameters are readouts: measured by the plug-in and reported to the host, not set by
// the user. A VST 2.4 host is not told; the effect's own parameter table says it, by id.
#pragma once

#include <string>

bool isReadoutId(const std::string& id);
