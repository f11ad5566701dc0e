// Texts of parameter values: the generic text every spec can give, the display text that prefers
// the effect's own, and host text turned back into a value.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/plugin.h"

namespace zar {
namespace {

// "-0.00" and the like: a value that rounds to zero must not show a sign.
bool isNegativeZeroText(const char* text) {
    if (text[0] != '-' || text[1] == '\0') return false;
    for (const char* c = text + 1; *c != '\0'; ++c)
        if (*c != '0' && *c != '.') return false;
    return true;
}

}  // namespace

DisplayText ParameterSpec::formatValue(float plain) const {
    DisplayText text;
    switch (kind) {
        case ParameterKind::Integer: text.format("%ld", std::lround(plain)); return text;
        case ParameterKind::Choice: {
            if (numChoices == 0) return text;
            const float last = static_cast<float>(numChoices - 1);
            const float index = std::round(plain);
            if (!(index > 0.0f)) {  // also NaN
                text.assign(choices[0]);
            } else if (index >= last) {
                text.assign(choices[numChoices - 1]);
            } else {
                text.assign(choices[static_cast<size_t>(index)]);
            }
            return text;
        }
        case ParameterKind::Toggle: text.assign(plain >= 0.5f ? "On" : "Off"); return text;
        case ParameterKind::Continuous: break;
    }
    text.format("%.*f", static_cast<int>(decimals), static_cast<double>(plain));
    if (isNegativeZeroText(text.c_str())) text.assign(DisplayText(text).c_str() + 1);
    return text;
}

DisplayText Plugin::parameterDisplay(int32_t index) { return parameterDisplayOf(index, cell(index)); }

DisplayText Plugin::parameterDisplayOf(int32_t index, float normalised) {
    const ParameterSpec& spec = parameters[index];
    // What the cell would hold after a write of this value.
    const float held = std::isnan(normalised) ? cell(index) : std::clamp(normalised, 0.0f, 1.0f);
    const float plain = spec.toPlain(held);
    DisplayText out;
    if (formatParameter(index, out, plain, held)) return out;
    return spec.formatValue(plain);
}

bool Plugin::parseParameterText(int32_t index, const char* text, float& normalised) const {
    if (index < 0 || index >= numParameters() || text == nullptr) return false;
    const ParameterSpec& spec = parameters[index];
    float plain = 0.0f;
    if (spec.kind == ParameterKind::Choice) {
        const auto* first = spec.choices.begin();
        const auto* last = first + spec.numChoices;
        const auto* choice = std::find_if(
            first, last, [text](const char* candidate) { return std::strcmp(candidate, text) == 0; });
        if (choice == last) return false;
        plain = static_cast<float>(choice - first);
    } else {
        char* end = nullptr;
        const double number = std::strtod(text, &end);
        // No number, or "nan": nothing meaningful to store.
        if (end == text || std::isnan(number)) return false;
        plain = static_cast<float>(number);
    }
    const float mapped = spec.toNormalised(plain);
    if (std::isnan(mapped)) return false;
    normalised = std::clamp(mapped, 0.0f, 1.0f);
    return true;
}

bool Plugin::setParameterText(int32_t index, const char* text) {
    float normalised = 0.0f;
    if (!parseParameterText(index, text, normalised)) return false;
    storeNormalised(index, normalised);
    return true;
}

}  // namespace zar
