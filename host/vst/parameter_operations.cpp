// Parameter names, labels, display texts, text entry and properties.
//
// Names, labels and display texts are cut at the published 8 characters: hosts size their
// buffers by that limit, and a longer copy would write past them. Every text of this plug-in's
// parameters fits except the name "Tube Glow", whose full form the properties' label carries.
#include <cstring>

#include "host/vst/bounded_copy.h"
#include "host/vst/dispatcher_operations.h"

namespace host {
namespace {

constexpr size_t kParameterTextLimit = vst::kVstMaxParamStrLen;
constexpr size_t kPropertiesLabelLimit = sizeof(vst::VstParameterProperties::label) - 1;
constexpr size_t kPropertiesShortLabelLimit = sizeof(vst::VstParameterProperties::shortLabel) - 1;

bool validIndex(const zar::Plugin& effect, int32_t index) {
    return index >= 0 && index < effect.numParameters();
}

// Truncation toward zero; every float in [-2^31, 2^31) fits, anything else (NaN too) gives 0.
int32_t toInteger(float x) {
    if (!(x >= -2147483648.0f && x < 2147483648.0f)) return 0;
    return static_cast<int32_t>(x);
}

}  // namespace

intptr_t parameterLabel(zar::Plugin& effect, int32_t index, char* text) {
    if (validIndex(effect, index) && text != nullptr)
        copyText(text, effect.parameterSpec(index).unit, kParameterTextLimit);
    return 0;
}

intptr_t parameterDisplayText(zar::Plugin& effect, int32_t index, char* text) {
    if (!validIndex(effect, index)) return 0;
    const zar::DisplayText display = effect.parameterDisplay(index);
    if (text != nullptr) copyText(text, display.c_str(), kParameterTextLimit);
    return 0;
}

intptr_t parameterName(zar::Plugin& effect, int32_t index, char* text) {
    if (validIndex(effect, index) && text != nullptr)
        copyText(text, effect.parameterSpec(index).name, kParameterTextLimit);
    return 0;
}

intptr_t canBeAutomated(zar::Plugin& effect, int32_t index) {
    return validIndex(effect, index) && effect.parameterSpec(index).automatable ? 1 : 0;
}

intptr_t stringToParameter(zar::Plugin& effect, int32_t index, const char* text) {
    return effect.setParameterText(index, text) ? 1 : 0;
}

intptr_t parameterProperties(zar::Plugin& effect, int32_t index,
                             vst::VstParameterProperties* properties) {
    if (!validIndex(effect, index) || properties == nullptr) return 0;
    const zar::ParameterSpec& spec = effect.parameterSpec(index);
    std::memset(properties, 0, sizeof *properties);
    copyText(properties->label, spec.name, kPropertiesLabelLimit);
    copyText(properties->shortLabel, spec.name, kPropertiesShortLabelLimit);
    switch (spec.kind) {
        case zar::ParameterKind::Integer:
        case zar::ParameterKind::Choice:
            properties->flags = vst::kVstParameterUsesIntegerMinMax | vst::kVstParameterUsesIntStep;
            properties->minInteger = toInteger(spec.minValue);
            properties->maxInteger = toInteger(spec.maxValue);
            properties->stepInteger = 1;
            properties->largeStepInteger = 1;
            break;
        case zar::ParameterKind::Toggle: properties->flags = vst::kVstParameterIsSwitch; break;
        case zar::ParameterKind::Continuous: break;
    }
    return 1;
}

}  // namespace host
