// Port numbers of the two LV2 plug-ins, shared by the binding and the generator of their
// descriptions. Audio inputs come first, then audio outputs, then one control port per parameter
// in parameter order, then the latency output:
//
//   stereo: 0 in_l, 1 in_r, 2 out_l, 3 out_r, 4.. the parameters, then latency
//   mono:   0 in,   1 out,                    2.. the parameters, then latency
#pragma once

#include <cstdint>

namespace host::lv2 {

enum class Variant : uint8_t { Stereo, Mono };

struct AudioPortName {
    const char* symbol;
    const char* name;
};
constexpr AudioPortName kStereoInputs[] = {{"in_l", "In L"}, {"in_r", "In R"}};
constexpr AudioPortName kStereoOutputs[] = {{"out_l", "Out L"}, {"out_r", "Out R"}};
constexpr AudioPortName kMonoInputs[] = {{"in", "In"}};
constexpr AudioPortName kMonoOutputs[] = {{"out", "Out"}};

constexpr uint32_t channelCount(Variant variant) { return variant == Variant::Stereo ? 2 : 1; }
constexpr uint32_t firstInputPort(Variant) { return 0; }
constexpr uint32_t firstOutputPort(Variant variant) { return channelCount(variant); }
constexpr uint32_t firstControlPort(Variant variant) { return 2 * channelCount(variant); }
constexpr uint32_t latencyPort(Variant variant, int32_t numParameters) {
    return firstControlPort(variant) + static_cast<uint32_t>(numParameters);
}
constexpr uint32_t portCount(Variant variant, int32_t numParameters) {
    return latencyPort(variant, numParameters) + 1;
}

inline const AudioPortName& audioInput(Variant variant, uint32_t channel) {
    return variant == Variant::Stereo ? kStereoInputs[channel] : kMonoInputs[0];
}
inline const AudioPortName& audioOutput(Variant variant, uint32_t channel) {
    return variant == Variant::Stereo ? kStereoOutputs[channel] : kMonoOutputs[0];
}

}  // namespace host::lv2
