// The identities of the LV2 plug-ins. Hosts store these in their sessions: once released they
// never change, whatever else does.
#pragma once

namespace host::lv2 {

inline constexpr const char* kStereoUri = "https://orvanti.com/plugins/velvetron";
inline constexpr const char* kMonoUri = "https://orvanti.com/plugins/velvetron-mono";
// A factory preset's URI is this, then its name in lower case with every run of other
// characters turned into one '-' ("Air & Presence" -> .../presets/air-presence).
inline constexpr const char* kPresetUriBase = "https://orvanti.com/plugins/velvetron/presets/";
inline constexpr const char* kVendorHomepage = "https://orvanti.com/";

}  // namespace host::lv2
