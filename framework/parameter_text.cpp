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

DisplayText Plugin::parameterDisplay(int32_t index) {
    const float plain = plainValue(index);
    DisplayText out;
    if (formatParameter(index, out, plain)) return out;
    return parameters[index].formatValue(plain);
}

bool Plugin::setParameterText(int32_t index, const char* text) {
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
    setParameterPlain(index, plain);
    return true;
}

}  // namespace zar
