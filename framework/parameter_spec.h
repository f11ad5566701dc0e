// One parameter's immutable description and its two mappings between the normalised value the
// host sees (0 to 1) and the plain value in the parameter's own units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zar {

enum class ParameterKind : int32_t { Continuous = 0, Integer = 1, Toggle = 2, Choice = 3 };

struct ParameterSpec {
    ParameterKind kind = ParameterKind::Continuous;
    std::string id;
    std::string name;
    std::string unit;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;
    float skew = 1.0f;
    bool logarithmic = false;
    int32_t decimals = 2;
    bool automatable = true;
    std::vector<std::string> choices;

    float toPlain(float normalised) const;
    float toNormalised(float plain) const;
    // Generic display text of a plain value.
    std::string formatValue(float plain) const;
};

ParameterSpec makeChoiceParameter(const char* id, const char* name,
                                  std::vector<std::string> choices, int defaultIndex);

// State index of a switch or choice from its normalised cell value:
// trunc(v * n + 0.0001) limited to 0 .. n-1, n = number of choices (Choice) or 2.
int32_t discreteIndex(const ParameterSpec& spec, float normalised);

}  // namespace zar
