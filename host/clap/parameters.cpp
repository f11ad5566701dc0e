// The params extension: the list, values, texts and flush, all read from the framework's table,
// and the translation of parameter events both ways. Values at this boundary are plain (dB, VU,
// 0 or 1, a choice's number), the framework's cells normalised: the table's mappings convert.
#include <cmath>
#include <cstring>

#include "host/bypass_switch.h"
#include "host/clap/instance.h"
#include "host/clap/plugin_identity.h"
#include "host/host_block.h"
#include "host/plain_value.h"
#include "host/text_entry.h"

namespace host::clapbinding {
namespace {

constexpr const char* kBypassName = "Bypass";

Instance* self(const clap::Plugin* plugin) { return Instance::of(plugin); }

uint32_t paramsCount(const clap::Plugin* p) { return self(p)->parameterCount(); }
bool paramsInfo(const clap::Plugin* p, uint32_t index, clap::ParamInfo* info) {
    return info != nullptr && self(p)->parameterInfo(index, *info);
}
bool paramsValue(const clap::Plugin* p, clap::Id id, double* value) {
    return value != nullptr && self(p)->parameterValue(id, *value);
}
bool paramsValueToText(const clap::Plugin* p, clap::Id id, double value, char* out, uint32_t size) {
    return out != nullptr && size > 0 && self(p)->valueToText(id, value, out, size);
}
bool paramsTextToValue(const clap::Plugin* p, clap::Id id, const char* text, double* value) {
    return text != nullptr && value != nullptr && self(p)->textToValue(id, text, *value);
}
void paramsFlush(const clap::Plugin* p, const clap::InputEvents* in, const clap::OutputEvents* out) {
    self(p)->flush(in, out);
}

void copyText(char* out, size_t capacity, const char* text) {
    std::strncpy(out, text != nullptr ? text : "", capacity - 1);
    out[capacity - 1] = '\0';
}

bool isStepped(const zar::ParameterSpec& spec) { return spec.kind != zar::ParameterKind::Continuous; }

// The cell's value for a plain value from the host; NaN stays NaN, which every writer ignores.
float normalisedOf(const zar::ParameterSpec& spec, double plain) {
    return spec.toNormalised(static_cast<float>(plain));
}

}  // namespace

extern const clap::PluginParams kParams = {paramsCount,       paramsInfo,        paramsValue,
                                           paramsValueToText, paramsTextToValue, paramsFlush};

// The framework's parameters in table order, the enable switch listed as the host's bypass.
void Instance::listParameters() {
    listedCount = 0;
    for (int32_t i = 0; i < effect->numParameters(); ++i) {
        const bool isEnable = effect->parameterRole(i) == zar::ParameterRole::Enable;
        listed[static_cast<size_t>(listedCount++)] = {
            isEnable ? kBypassId : static_cast<clap::Id>(i),
            isEnable ? ListedParameter::Bypass : ListedParameter::Effect, i};
    }
}

const ListedParameter* Instance::findParameter(clap::Id id) const {
    for (int32_t i = 0; i < listedCount; ++i)
        if (listed[static_cast<size_t>(i)].id == id) return &listed[static_cast<size_t>(i)];
    return nullptr;
}

clap::Id Instance::idOfIndex(int32_t index) const {
    return index == effect->enableParameter() ? kBypassId : static_cast<clap::Id>(index);
}

bool Instance::parameterInfo(uint32_t index, clap::ParamInfo& info) const {
    if (index >= static_cast<uint32_t>(listedCount)) return false;
    const ListedParameter& parameter = listed[index];
    const zar::ParameterSpec& spec = effect->parameterSpec(parameter.index);
    std::memset(&info, 0, sizeof info);
    info.id = parameter.id;
    if (parameter.kind == ListedParameter::Bypass) {
        copyText(info.name, sizeof info.name, kBypassName);
        info.flags = clap::kParamIsBypass | clap::kParamIsStepped | clap::kParamIsAutomatable;
        info.min_value = 0.0;
        info.max_value = 1.0;
        info.default_value = bypassValueForEnable(*effect, spec.toNormalised(spec.defaultValue));
        return true;
    }
    copyText(info.name, sizeof info.name, spec.name);
    if (spec.role == zar::ParameterRole::Readout) {
        info.flags = clap::kParamIsReadonly;
    } else {
        info.flags = (spec.automatable ? clap::kParamIsAutomatable : 0u) |
                     (isStepped(spec) ? clap::kParamIsStepped : 0u) |
                     (spec.kind == zar::ParameterKind::Choice ? clap::kParamIsEnum : 0u);
    }
    info.min_value = spec.toPlain(0.0f);
    info.max_value = spec.toPlain(1.0f);
    info.default_value = spec.defaultValue;
    return true;
}

bool Instance::parameterValue(clap::Id id, double& value) const {
    const ListedParameter* parameter = findParameter(id);
    if (parameter == nullptr) return false;
    const float cell = effect->getParameter(parameter->index);
    value = parameter->kind == ListedParameter::Bypass
                ? bypassValueForEnable(*effect, cell)
                : tidyPlain(effect->parameterSpec(parameter->index), cell);
    return true;
}

// The texts are the VST 2.4 display texts of the same value.
bool Instance::valueToText(clap::Id id, double value, char* out, uint32_t capacity) {
    const ListedParameter* parameter = findParameter(id);
    if (parameter == nullptr) return false;
    if (parameter->kind == ListedParameter::Bypass) {
        copyText(out, capacity, isBypassed(value) ? "On" : "Off");
        return true;
    }
    const float normalised = normalisedOf(effect->parameterSpec(parameter->index), value);
    if (std::isnan(normalised)) return false;
    copyText(out, capacity, effect->parameterDisplayOf(parameter->index, normalised).c_str());
    return true;
}

bool Instance::textToValue(clap::Id id, const char* text, double& value) {
    const ListedParameter* parameter = findParameter(id);
    if (parameter == nullptr) return false;
    if (parameter->kind == ListedParameter::Bypass) return parseBypassText(text, value);
    // A readout's value is the effect's own: nothing a host types can set it.
    if (effect->isReadout(parameter->index)) return false;
    float normalised = 0.0f;
    if (!parseShownText(*effect, parameter->index, text, normalised)) return false;
    value = tidyPlain(effect->parameterSpec(parameter->index), normalised);
    return true;
}

// Changes while not processing apply at once, in order; the editor's edits go out.
void Instance::flush(const clap::InputEvents* in, const clap::OutputEvents* out) {
    collectChanges(in, 0, flushed);
    applyChanges(*effect, flushed);
    deliverEditorEdits(out);
}

void Instance::collectChanges(const clap::InputEvents* in, uint32_t numFrames,
                              TimedChanges& list) const {
    list.clear();
    if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
    const uint32_t count = in->size(in);
    for (uint32_t i = 0; i < count; ++i) {
        const clap::EventHeader* header = in->get(in, i);
        if (header == nullptr || header->space_id != clap::kCoreEventSpaceId ||
            header->type != clap::kEventParamValue || header->size < sizeof(clap::EventParamValue))
            continue;
        const auto* event = reinterpret_cast<const clap::EventParamValue*>(header);
        const ListedParameter* parameter = findParameter(event->param_id);
        if (parameter == nullptr) continue;
        const auto frame = static_cast<int32_t>(header->time < numFrames ? header->time : numFrames);
        const float normalised =
            parameter->kind == ListedParameter::Bypass
                ? enableValueForBypass(event->value)
                : normalisedOf(effect->parameterSpec(parameter->index), event->value);
        list.keep(frame, parameter->index, normalised);
    }
}

// Only the readouts go out as value events. What else the effect reports from a block is a
// control's own value after a reset, which the host already holds: sent without a gesture it
// would read as the plug-in moving the control. The one thing that does move the controls, a
// preset, is loaded on the main thread, which asks the host to rescan the values instead.
void Instance::sendReports(const clap::OutputEvents* out) const {
    if (out == nullptr || out->try_push == nullptr) return;
    for (int32_t i = 0; i < reports.size(); ++i) {
        const ParameterReportEntry& report = reports[i];
        if (!effect->isReadout(report.index)) continue;
        clap::EventParamValue event{};
        event.header = {sizeof event, static_cast<uint32_t>(report.frame), clap::kCoreEventSpaceId,
                        clap::kEventParamValue, 0};
        event.param_id = idOfIndex(report.index);
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = static_cast<double>(effect->parameterSpec(report.index).toPlain(report.normalised));
        out->try_push(out, &event.header);
    }
}

}  // namespace host::clapbinding
