// Velvetron's controls: its parameters (the eight it was first published with, then Mix and Auto
// Output), six factory presets, its own display texts and the
// mark it puts in its saved states.
#include <cstring>

#include "effect/parameter_index.h"
#include "effect/velvetron.h"

namespace {

zar::ParameterSpec continuous(const char* id, const char* name, const char* unit, float minValue,
                              float maxValue, float defaultValue, int32_t decimals) {
    zar::ParameterSpec spec;
    spec.id = id;
    spec.name = name;
    spec.unit = unit;
    spec.minValue = minValue;
    spec.maxValue = maxValue;
    spec.defaultValue = defaultValue;
    spec.decimals = decimals;
    return spec;
}

zar::ParameterSpec toggle(const char* id, const char* name, float defaultValue) {
    zar::ParameterSpec spec;
    spec.kind = zar::ParameterKind::Toggle;
    spec.id = id;
    spec.name = name;
    spec.defaultValue = defaultValue;
    return spec;
}

zar::ParameterSpec withRole(zar::ParameterSpec spec, zar::ParameterRole role) {
    spec.role = role;
    return spec;
}

// The extension block that marks a state as Velvetron's: tag, then version 1 (little-endian).
constexpr uint8_t kStateTag[4] = {'V', 'L', '2', '0'};
constexpr uint8_t kStateVersion[4] = {1, 0, 0, 0};

}  // namespace

void Velvetron::declareParameters() {
    addParameter(continuous("output", "Output", "dB", -24.0f, 6.0f, 0.0f, 1));
    addParameter(continuous("drive", "Drive", "dB", 0.0f, 30.0f, 9.0f, 1));
    addParameter(toggle("flair", "Flair", 0.0f));
    addParameter(continuous("deess", "De-Ess", "", 0.0f, 10.0f, 0.0f, 1));
    addParameter(withRole(toggle("power", "Power", 1.0f), zar::ParameterRole::Enable));
    addParameter(withRole(continuous("glow", "Tube Glow", "", 0.0f, 1.0f, 0.0f, 2),
                          zar::ParameterRole::Readout));
    addParameter(withRole(continuous("vu", "VU", "VU", -20.0f, 3.0f, -20.0f, 1),
                          zar::ParameterRole::Readout));
    addParameter(zar::makeChoiceParameter("engine", "Engine", {"Beast", "Beauty"}, 1));
    endFirstSet();
    addParameter(continuous("mix", "Mix", "%", 0.0f, 100.0f, 100.0f, 0));
    addParameter(toggle("auto", "Auto Output", 0.0f));
}

void Velvetron::declarePresets() {
    //                            output drive flair deess power glow   vu  engine
    addPreset("Clean Warmth",   {  0.0f,  6.0f, 0.0f, 0.0f, 1.0f, 0.0f, -20.0f, 1.0f});
    addPreset("Vocal Gold",     { -2.0f, 12.0f, 1.0f, 4.0f, 1.0f, 0.0f, -20.0f, 1.0f});
    addPreset("Air & Presence", {  0.0f,  6.0f, 1.0f, 2.0f, 1.0f, 0.0f, -20.0f, 1.0f});
    addPreset("Hot Tube",       { -5.0f, 18.0f, 0.0f, 0.0f, 1.0f, 0.0f, -20.0f, 1.0f});
    addPreset("Tame & Glow",    { -3.0f, 15.0f, 1.0f, 7.0f, 1.0f, 0.0f, -20.0f, 1.0f});
    addPreset("Meltdown",       { -9.0f, 30.0f, 1.0f, 3.0f, 1.0f, 0.0f, -20.0f, 1.0f});
}

bool Velvetron::formatParameter(int32_t index, zar::DisplayText& out, float plain,
                                float normalised) {
    const zar::ParameterSpec& spec = parameterSpec(index);
    // Switches and choices show the state the signal chain uses, from the same index rule.
    if (spec.kind == zar::ParameterKind::Toggle) {
        out.assign(zar::discreteIndex(spec, normalised) < 1 ? "Off" : "On");
        return true;
    }
    if (spec.kind == zar::ParameterKind::Choice) {
        if (spec.numChoices == 0) return false;
        out.assign(spec.choices[zar::discreteIndex(spec, normalised)]);
        return true;
    }
    const double x = plain;
    switch (index) {
        case kOutput: out.format("%+.1f dB", x); break;
        case kDrive: out.format("+%.1f dB", x); break;
        case kDeess:
            if (plain <= DeEsser::kActiveAbove)
                out.assign("Off");
            else
                out.format("%.1f", x);
            break;
        case kGlow: out.format("%.0f %%", static_cast<double>(plain * 100.0f)); break;
        case kVu: out.format("%+.1f VU", x); break;
        case kMix: out.format("%.0f %%", x); break;
        default: return false;
    }
    return true;
}

size_t Velvetron::saveExtraState(uint8_t* out, size_t capacity) {
    if (capacity < sizeof kStateTag + sizeof kStateVersion) return 0;
    std::memcpy(out, kStateTag, sizeof kStateTag);
    std::memcpy(out + sizeof kStateTag, kStateVersion, sizeof kStateVersion);
    return sizeof kStateTag + sizeof kStateVersion;
}

// Only a state carrying Velvetron's mark keeps its engine; any other plays on Beast. The verdict
// belongs to this one restore.
void Velvetron::loadExtraState(const uint8_t* data, size_t size) {
    const bool marked = size >= sizeof kStateTag && std::memcmp(data, kStateTag, sizeof kStateTag) == 0;
    if (!marked) setParameter(kEngine, 0.0f);
}
