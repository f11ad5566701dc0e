// Mix and Auto Output as the renderer takes them: the two controls the LV2, VST 3 and CLAP
// plug-ins have beyond the VST 2.4 plug-in's eight. At their defaults the render goes through the
// VST 2.4 plug-in as ever; otherwise through the CLAP plug-in (tools/clap_instance.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BlendControls {
    double mix = 100.0;  // %
    bool autoOutput = false;

    bool atDefaults() const { return mix == 100.0 && !autoOutput; }
    std::string mixText() const;   // "50 %"
    std::string autoText() const;  // "On"
};

// CLAP parameter IDs (host/clap/plugin_identity.h's numbering: the framework's table).
constexpr uint32_t kMixClapId = 8;
constexpr uint32_t kAutoOutputClapId = 9;

// Applies `key`=`value` when the key is "mix" or "auto" (any case) and returns the value as it
// is shown ("50.0 %", "On"); nothing for any other key. Throws RenderError for a value the control does not take: Mix a number from 0
// to 100 (with "%" or not), Auto Output Off or On (or 0, 1), in any case.
std::optional<std::string> applyBlendSetting(BlendControls& controls, const std::string& key, const std::string& value);

// The values a state chunk carries for them (a state saved by the LV2, VST 3 or CLAP plug-in, or
// by the renderer with them set); a chunk without them leaves the defaults.
void readBlendEntries(BlendControls& controls, const std::vector<uint8_t>& chunk);

// The --list rows: id, name, values, now.
std::vector<std::vector<std::string>> blendListing(const BlendControls& controls);
