// What hosts store about the VST 3 plug-in: its class ID and its parameter IDs. Once released
// they never change and are never reused, whatever else does.
//
// Parameter IDs:
//   0 .. 7  the framework's parameters by their place in its table, the same numbers as their
//           VST 2.4 indexes (whose order hosts have stored since the first release):
//           0 Output, 1 Drive, 2 Flair, 3 De-Ess, 5 Tube Glow, 6 VU, 7 Engine. The enable switch
//           (4, Power) is not listed itself: the bypass parameter drives it.
//   1000    Bypass: the host's bypass button, Power with the opposite sense
//   1001    Preset: the program change of the factory preset list
#pragma once

#include <cstdint>

#include "host/vst3/vst3_abi.h"

namespace host::vst3binding {

constexpr vst3::Uid kClassId = vst3::makeUid(0x9FF439EC, 0x15F54B7A, 0x945BDA07, 0x75267F41);

constexpr vst3::ParamID kBypassId = 1000;
constexpr vst3::ParamID kProgramId = 1001;
constexpr vst3::ProgramListID kPresetListId = 1;

constexpr const char* kSubCategories = "Fx|Distortion";
constexpr const char* kVendorUrl = "https://orvanti.com/";
constexpr const char* kVendorEmail = "velvetron@orvanti.invalid";
// The published interface version our declarations follow.
constexpr const char* kSdkVersion = "VST 3.7.14";

// "2.1.0" from the VST 2.4 version number 2100: major, minor, patch.
struct VersionText {
    char text[16];
};
inline VersionText versionText(int32_t version) {
    VersionText out{};
    const int32_t parts[3] = {version / 1000, (version / 100) % 10, version % 100};
    int32_t n = 0;
    for (int32_t p = 0; p < 3; ++p) {
        if (p > 0) out.text[n++] = '.';
        char digits[12];
        int32_t d = 0;
        int32_t value = parts[p] < 0 ? 0 : parts[p];
        do {
            digits[d++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (d > 0) out.text[n++] = digits[--d];
    }
    out.text[n] = '\0';
    return out;
}

}  // namespace host::vst3binding
