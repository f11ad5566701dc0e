// The identities of the LV2 editors (one per plug-in, the same library) and their binary. Hosts
// store these with their sessions: once released they never change.
#pragma once

namespace host::lv2 {

inline constexpr const char* kStereoUiUri = "https://orvanti.com/plugins/velvetron#editor";
inline constexpr const char* kMonoUiUri = "https://orvanti.com/plugins/velvetron-mono#editor";
inline constexpr const char* kUiBinary = "Velvetron-ui.so";

}  // namespace host::lv2
