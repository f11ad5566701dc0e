// One parameter's immutable description and its two mappings between the normalised value the
// host sees (0 to 1) and the plain value in the parameter's own units. The texts are constants
// the effect declares; nothing here owns memory.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "framework/display_text.h"

namespace zar {

enum class ParameterKind : int32_t { Continuous = 0, Integer = 1, Toggle = 2, Choice = 3 };

constexpr int32_t kMaxChoices = 8;

// What a parameter is for. A control is set by the user. A readout is measured by the effect and
// reported to the host; hosts show it read-only and nothing the host writes into it changes the
// sound. The enable switch is the effect's own latency-matched bypass (on = processing), which a
// host's bypass button may drive; an effect has at most one.
enum class ParameterRole : uint8_t { Control, Readout, Enable };

struct ParameterSpec {
    ParameterKind kind = ParameterKind::Continuous;
    const char* id = "";
    const char* name = "";
    const char* unit = "";
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;
    float skew = 1.0f;
    bool logarithmic = false;
    int32_t decimals = 2;
    bool automatable = true;
    ParameterRole role = ParameterRole::Control;
    // A choice's texts, the first numChoices in use.
    std::array<const char*, kMaxChoices> choices{};
    int32_t numChoices = 0;

    float toPlain(float normalised) const;
    float toNormalised(float plain) const;
    // Generic display text of a plain value.
    DisplayText formatValue(float plain) const;
};

// A choice of the given texts (at most kMaxChoices are kept), ranging over their indexes.
ParameterSpec makeChoiceParameter(const char* id, const char* name,
                                  std::initializer_list<const char*> choices, int defaultIndex);

// State index of a switch or choice from its normalised cell value:
// trunc(v * n + 0.0001) limited to 0 .. n-1, n = number of choices (Choice) or 2.
int32_t discreteIndex(const ParameterSpec& spec, float normalised);

}  // namespace zar
