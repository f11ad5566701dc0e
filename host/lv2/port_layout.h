// Port numbers of the two LV2 plug-ins, shared by the binding and the generator of their
// descriptions. Audio inputs come first, then audio outputs, then one control port per parameter
// of the effect's first set in parameter order, then the latency output, then the parameters
// added after the first set (so the ports a saved session knows keep their numbers):
//
//   stereo: 0 in_l, 1 in_r, 2 out_l, 3 out_r, 4.. the first set, latency, the later parameters
//   mono:   0 in,   1 out,                    2.. the first set, latency, the later parameters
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
// firstSet: the number of parameters in the effect's first set (zar::Plugin::firstSetSize).
constexpr uint32_t latencyPort(Variant variant, int32_t firstSet) {
    return firstControlPort(variant) + static_cast<uint32_t>(firstSet);
}
constexpr uint32_t controlPort(Variant variant, int32_t index, int32_t firstSet) {
    return index < firstSet ? firstControlPort(variant) + static_cast<uint32_t>(index)
                            : latencyPort(variant, firstSet) + 1 + static_cast<uint32_t>(index - firstSet);
}
// The parameter a control port stands for, or -1 for the latency port and any other.
// A host may pass any port number, so the offsets are compared unsigned before they become an
// index: a number near the top of the range must not wrap into a parameter.
constexpr int32_t parameterOfPort(Variant variant, uint32_t port, int32_t numParameters, int32_t firstSet) {
    const uint32_t latency = latencyPort(variant, firstSet);
    if (port < firstControlPort(variant) || port == latency) return -1;
    const uint32_t first = static_cast<uint32_t>(firstSet < numParameters ? firstSet : numParameters);
    if (port < latency) {
        const uint32_t index = port - firstControlPort(variant);
        return index < first ? static_cast<int32_t>(index) : -1;
    }
    const uint32_t later = port - latency - 1;
    const uint32_t laterCount = static_cast<uint32_t>(numParameters) - first;
    return later < laterCount ? firstSet + static_cast<int32_t>(later) : -1;
}
constexpr uint32_t portCount(Variant variant, int32_t numParameters) {
    return firstControlPort(variant) + static_cast<uint32_t>(numParameters) + 1;
}

inline const AudioPortName& audioInput(Variant variant, uint32_t channel) {
    return variant == Variant::Stereo ? kStereoInputs[channel] : kMonoInputs[0];
}
inline const AudioPortName& audioOutput(Variant variant, uint32_t channel) {
    return variant == Variant::Stereo ? kStereoOutputs[channel] : kMonoOutputs[0];
}

}  // namespace host::lv2
