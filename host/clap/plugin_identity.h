// What hosts store about the CLAP plug-ins: their IDs and their parameter IDs. Once released they
// never change and are never reused, whatever else does.
//
// Plug-in IDs:
//   com.orvanti.velvetron        "Velvetron", stereo
//   com.orvanti.velvetron-mono   "Velvetron Mono", the stereo chain's left channel with the mono
//                                signal on both inputs
// Preset provider ID:
//   com.orvanti.velvetron.factory-presets
//
// Parameter IDs (values are plain: dB, VU, 0/1, a choice's number):
//   0 .. 7  the framework's parameters by their place in its table: 0 Output, 1 Drive, 2 Flair,
//           3 De-Ess, 5 Tube Glow, 6 VU, 7 Engine. The enable switch (4, Power) is not listed
//           itself: the bypass parameter drives it.
//   1000    Bypass: the host's bypass button, Power with the opposite sense (1 = bypassed)
// Preset load keys: the factory preset's number, "0" .. "5".
#pragma once

#include "host/clap/clap_abi.h"

namespace host::clapbinding {

constexpr const char* kStereoId = "com.orvanti.velvetron";
constexpr const char* kMonoId = "com.orvanti.velvetron-mono";
constexpr const char* kPresetProviderId = "com.orvanti.velvetron.factory-presets";

constexpr clap::Id kBypassId = 1000;

constexpr const char* kVendorUrl = "https://orvanti.com/";
constexpr const char* kMonoNameSuffix = " Mono";

}  // namespace host::clapbinding
