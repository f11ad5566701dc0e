// The edit controller: the parameter list, values, texts and conversions, all read from the
// framework's table. Its view is the effect's value cells themselves.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/bypass_switch.h"
#include "host/plain_value.h"
#include "host/text_entry.h"
#include "host/vst3/component.h"
#include "host/vst3/plugin_identity.h"
#include "host/vst3/utf16_text.h"

namespace host::vst3binding {
namespace {

// Hosts address controls by ID and by values from 0 to 1; the code here turns those into the
// effect's own indexes, units, texts and presets. The list is built once the effect exists, and
// later calls look an ID up in it and branch on the entry's kind. Effect entries go straight to
// the framework's table or value cells, the bypass is converted to and from the enable switch, and
// the program change passes through a pair of preset helpers. A preset choice also depends on a
// flag shared with the component's state loading, which tells a new choice from an echo of the
// current one.
constexpr const char* kBypassName = "Bypass";
constexpr const char* kProgramName = "Preset";
constexpr size_t kTextLimit = 128;

// VST 3 counts steps, not states: a toggle has 1, a choice of four entries 3, an integer from 1 to
// 8 has 7, and 0 means continuous. A choice with one entry or none also gives 0, so the count
// cannot go negative there.
int32_t stepCountOf(const zar::ParameterSpec& spec) {
    switch (spec.kind) {
        case zar::ParameterKind::Toggle: return 1;
        case zar::ParameterKind::Choice: return spec.numChoices > 1 ? spec.numChoices - 1 : 0;
        case zar::ParameterKind::Integer: return static_cast<int32_t>(spec.maxValue - spec.minValue);
        case zar::ParameterKind::Continuous: return 0;
    }
    return 0;
}

// Into 0 .. 1; a NaN becomes 0, as a host reads back whatever it is given.
double limitUnit(double x) {
    // Tested first because both comparisons below are false for a NaN, which would otherwise pass
    // through unchanged.
    if (std::isnan(x)) return 0.0;
    return x > 1.0 ? 1.0 : (x < 0.0 ? 0.0 : x);
}

}  // namespace

// The framework's parameters in table order, except the enable switch, which the bypass
// parameter stands for; then the bypass and the program change.
void Component::listParameters() {
    listedCount = 0;
    for (int32_t i = 0; i < effect->numParameters(); ++i) {
        // After the skipped switch, list positions and framework indexes part: with the switch at
        // index 2, position 2 holds index 3. That is why each entry stores its index and callers
        // must not use the position instead.
        if (effect->parameterRole(i) == zar::ParameterRole::Enable) continue;
        // The ID is the framework index itself, which idOfIndex relies on when it turns a report
        // back into an ID.
        listed[static_cast<size_t>(listedCount++)] = {static_cast<vst3::ParamID>(i),
                                                       ListedParameter::Effect, i};
    }
    // Listed only if the effect has an enable switch, so the Bypass cases below can use
    // enableParameter() without testing it. The -1 marks an entry with no framework index of its
    // own.
    if (effect->enableParameter() >= 0)
        listed[static_cast<size_t>(listedCount++)] = {kBypassId, ListedParameter::Bypass, -1};
    // Listed only with at least one preset, so the Program cases below always have a preset 0 and
    // a step count of 0 or more.
    if (effect->numPresets() > 0)
        listed[static_cast<size_t>(listedCount++)] = {kProgramId, ListedParameter::Program, -1};
}

// The result points into the component's own array, so the caller owns nothing. Null means the ID
// is not listed.
const ListedParameter* Component::findParameter(vst3::ParamID id) const {
    for (int32_t i = 0; i < listedCount; ++i)
        if (listed[static_cast<size_t>(i)].id == id) return &listed[static_cast<size_t>(i)];
    return nullptr;
}

// The bypass and the program change give -1 too, as neither is a plain framework parameter.
int32_t Component::effectIndexOf(vst3::ParamID id) const {
    const ListedParameter* parameter = findParameter(id);
    return parameter != nullptr && parameter->kind == ListedParameter::Effect ? parameter->index : -1;
}

vst3::ParamID Component::idOfIndex(int32_t index) const {
    return index == effect->enableParameter() ? kBypassId : static_cast<vst3::ParamID>(index);
}

// The preset a normalised value selects, as hosts step a list: min(count - 1, value x count).
int32_t Component::presetFromNormalised(vst3::ParamValue value) const {
    const int32_t count = effect->numPresets();
    // Written as a negated comparison so that a NaN lands here along with zero and negative
    // values.
    if (count < 1 || !(value > 0.0)) return 0;
    // With 8 presets, 0.5 gives 4, while 1.0 gives 8, one past the end, which the next line brings
    // back to 7.
    const auto index = static_cast<int32_t>(limitUnit(value) * count);
    return index < count ? index : count - 1;
}

// Spaces the presets evenly with the last at 1.0, and presetFromNormalised undoes it: of 8
// presets, number 3 becomes 3/7, about 0.429, and 0.429 x 8 = 3.43 gives 3 again. A single preset
// gives 0.0 rather than a division by zero.
vst3::ParamValue Component::normalisedOfPreset(int32_t preset) const {
    const int32_t steps = effect->numPresets() - 1;
    return steps > 0 ? static_cast<double>(preset) / steps : 0.0;
}

// The stream is left unread: componentSetState loads the state into the same effect that
// getParamNormalized reads.
vst3::tresult Component::setComponentState(vst3::IBStream*) { return vst3::kResultOk; }
vst3::tresult Component::controllerSetState(vst3::IBStream*) { return vst3::kResultOk; }
vst3::tresult Component::controllerGetState(vst3::IBStream*) { return vst3::kResultOk; }

int32_t Component::getParameterCount() { return listedCount; }

vst3::tresult Component::getParameterInfo(int32_t paramIndex, vst3::ParameterInfo& info) {
    // This is a position in the list, not an ID.
    if (paramIndex < 0 || paramIndex >= listedCount) return vst3::kInvalidArgument;
    const ListedParameter& parameter = listed[static_cast<size_t>(paramIndex)];
    // Clears what a case below leaves unset, such as the units of the bypass and the program
    // change.
    std::memset(&info, 0, sizeof info);
    info.id = parameter.id;
    info.unitId = vst3::kRootUnitId;
    switch (parameter.kind) {
        case ListedParameter::Effect: {
            const zar::ParameterSpec& spec = effect->parameterSpec(parameter.index);
            toUtf16(info.title, kTextLimit, spec.name);
            toUtf16(info.shortTitle, kTextLimit, spec.name);
            toUtf16(info.units, kTextLimit, spec.unit);
            info.stepCount = stepCountOf(spec);
            info.defaultNormalizedValue = spec.toNormalised(spec.defaultValue);
            // A readout is shown but never offered for automation, whatever its table entry says.
            if (spec.role == zar::ParameterRole::Readout) {
                info.flags = vst3::ParameterInfo::kIsReadOnly;
            } else {
                info.flags = (spec.automatable ? vst3::ParameterInfo::kCanAutomate : 0) |
                             (spec.kind == zar::ParameterKind::Choice ? vst3::ParameterInfo::kIsList : 0);
            }
            break;
        }
        case ListedParameter::Bypass:
            toUtf16(info.title, kTextLimit, kBypassName);
            toUtf16(info.shortTitle, kTextLimit, kBypassName);
            info.stepCount = 1;
            {
                // The default takes the same conversion as the current value in
                // getParamNormalized, so the two agree. The inner braces keep this reference out
                // of the next case, as a jump past its initialisation would not compile.
                const zar::ParameterSpec& power = effect->parameterSpec(effect->enableParameter());
                info.defaultNormalizedValue =
                    bypassValueForEnable(*effect, power.toNormalised(power.defaultValue));
            }
            info.flags = vst3::ParameterInfo::kCanAutomate | vst3::ParameterInfo::kIsBypass;
            break;
        case ListedParameter::Program:
            toUtf16(info.title, kTextLimit, kProgramName);
            toUtf16(info.shortTitle, kTextLimit, kProgramName);
            info.stepCount = effect->numPresets() - 1;
            info.defaultNormalizedValue = 0.0;
            // Without kCanAutomate, the host is not offered preset changes as an automation lane.
            info.flags = vst3::ParameterInfo::kIsProgramChange | vst3::ParameterInfo::kIsList;
            break;
    }
    return vst3::kResultOk;
}

// The texts are the VST 2.4 display texts of the same value.
vst3::tresult Component::getParamStringByValue(vst3::ParamID id, vst3::ParamValue value,
                                               vst3::String128 string) {
    const ListedParameter* parameter = findParameter(id);
    if (parameter == nullptr || string == nullptr) return vst3::kInvalidArgument;
    switch (parameter->kind) {
        case ListedParameter::Effect:
            toUtf16(string, kTextLimit,
                    effect->parameterDisplayOf(parameter->index, static_cast<float>(value)).c_str());
            break;
        case ListedParameter::Bypass:
            // "On" means the bypass is on, so the effect itself is off.
            toUtf16(string, kTextLimit, isBypassed(value) ? "On" : "Off");
            break;
        case ListedParameter::Program:
            toUtf16(string, kTextLimit, effect->preset(presetFromNormalised(value)).name);
            break;
    }
    return vst3::kResultOk;
}

vst3::tresult Component::getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                               vst3::ParamValue& valueNormalized) {
    const ListedParameter* parameter = findParameter(id);
    char text[kTextLimit];
    // An unknown ID or unconvertible text is an invalid argument; text that converts but matches
    // no value gives kResultFalse below.
    if (parameter == nullptr || !fromUtf16(text, sizeof text, string)) return vst3::kInvalidArgument;
    switch (parameter->kind) {
        case ListedParameter::Effect: {
            float normalised = 0.0f;
            if (!parseShownText(*effect, parameter->index, text, normalised)) return vst3::kResultFalse;
            valueNormalized = normalised;
            return vst3::kResultOk;
        }
        case ListedParameter::Bypass:
            return parseBypassText(text, valueNormalized) ? vst3::kResultOk : vst3::kResultFalse;
        case ListedParameter::Program:
            // If two presets share a name, the first one wins.
            for (int32_t p = 0; p < effect->numPresets(); ++p)
                if (text_entry_detail::sameWords(text_entry_detail::trimmed(text), effect->preset(p).name)) {
                    valueNormalized = normalisedOfPreset(p);
                    return vst3::kResultOk;
                }
            return vst3::kResultFalse;
    }
    return vst3::kResultFalse;
}

// The plain value of the program change is the preset's number from 0, and that of the bypass is 0
// or 1. An unknown ID gets its value back unchanged.
vst3::ParamValue Component::normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue value) {
    const ListedParameter* parameter = findParameter(id);
    if (parameter == nullptr) return value;
    switch (parameter->kind) {
        case ListedParameter::Effect:
            return tidyPlain(effect->parameterSpec(parameter->index), static_cast<float>(value));
        case ListedParameter::Bypass: return isBypassed(value) ? 1.0 : 0.0;
        case ListedParameter::Program: return presetFromNormalised(value);
    }
    return value;
}

vst3::ParamValue Component::plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plain) {
    const ListedParameter* parameter = findParameter(id);
    if (parameter == nullptr) return limitUnit(plain);
    switch (parameter->kind) {
        case ListedParameter::Effect:
            // A plain value beyond the parameter's range is held at the nearest end.
            return limitUnit(effect->parameterSpec(parameter->index).toNormalised(static_cast<float>(plain)));
        case ListedParameter::Bypass: return plain >= 0.5 ? 1.0 : 0.0;
        case ListedParameter::Program: {
            const double steps = effect->numPresets() - 1;
            // Rounds to a whole preset first: of 8, a plain 2.6 becomes 3 and then 3/7. Numbers
            // outside the list end at 0 or 1.
            return steps > 0.0 ? limitUnit(std::round(plain) / steps) : 0.0;
        }
    }
    return limitUnit(plain);
}

vst3::ParamValue Component::getParamNormalized(vst3::ParamID id) {
    const ListedParameter* parameter = findParameter(id);
    if (parameter == nullptr) return 0.0;
    switch (parameter->kind) {
        case ListedParameter::Effect: return effect->getParameter(parameter->index);
        case ListedParameter::Bypass:
            return bypassValueForEnable(*effect, effect->getParameter(effect->enableParameter()));
        case ListedParameter::Program:
            return normalisedOfPreset(effect->currentProgram.load(std::memory_order_relaxed));
    }
    return 0.0;
}

// A preset chosen here applies at once, as effSetProgram does, whether or not audio runs: the
// controller's values and the state the host saves are the preset's. Once the values stand for
// the current program or a restored state, the current program's own value is the host restoring
// its view, which must not undo that state.
//
// The host hears of the new values from the first block, which reports every control after the
// preset's reset. It is not asked to restart its values from here: a host may hold its processing
// lock around the program change (Ardour 7 does), and the restart would wait for that lock.
vst3::tresult Component::setParamNormalized(vst3::ParamID id, vst3::ParamValue value) {
    const ListedParameter* parameter = findParameter(id);
    if (parameter == nullptr) return vst3::kInvalidArgument;
    switch (parameter->kind) {
        case ListedParameter::Effect:
            // A write to a readout is dropped, yet the host still gets kResultOk.
            if (!effect->isReadout(parameter->index))
                effect->setParameter(parameter->index, static_cast<float>(value));
            break;
        case ListedParameter::Bypass:
            effect->setParameter(effect->enableParameter(), enableValueForBypass(value));
            break;
        case ListedParameter::Program: {
            // Without this, presetFromNormalised would turn a NaN into 0 and load the first
            // preset.
            if (std::isnan(value)) break;
            const int32_t preset = presetFromNormalised(value);
            // On a new object the flag is false, so even the current program's number loads that
            // preset; once the flag is set, the same number does nothing and edited values
            // survive.
            if (valuesSettled && preset == effect->currentProgram.load(std::memory_order_relaxed)) break;
            effect->setProgram(preset);
            valuesSettled = true;
            break;
        }
    }
    return vst3::kResultOk;
}

// Holds one reference to the handler, which the destructor gives back. Setting the same handler
// again leaves the count alone, and null only drops the old one. The new handler is retained
// before the old is released, in case that release would end the last hold on it.
vst3::tresult Component::setComponentHandler(vst3::IComponentHandler* handler) {
    if (handler == componentHandler) return vst3::kResultOk;
    if (handler != nullptr) handler->addRef();
    if (componentHandler != nullptr) componentHandler->release();
    componentHandler = handler;
    return vst3::kResultOk;
}

}  // namespace host::vst3binding
