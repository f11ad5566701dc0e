// Texts of parameter values: the generic text every spec can give, the display text that prefers
// the effect's own, and host text turned back into a value.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/plugin.h"

namespace zar {
namespace {

constexpr size_t kGenericTextSize = 64;

// "-0.00" and the like: a value that rounds to zero must not show a sign.
bool isNegativeZeroText(const char* text) {
    if (text[0] != '-' || text[1] == '\0') return false;
    for (const char* c = text + 1; *c != '\0'; ++c)
        if (*c != '0' && *c != '.') return false;
    return true;
}

}  // namespace

std::string ParameterSpec::formatValue(float plain) const {
    char text[kGenericTextSize] = {};
    switch (kind) {
        case ParameterKind::Integer:
            std::snprintf(text, sizeof text, "%ld", std::lround(plain));
            return text;
        case ParameterKind::Choice: {
            if (choices.empty()) return {};
            const float last = static_cast<float>(choices.size() - 1);
            const float index = std::round(plain);
            if (!(index > 0.0f)) return choices.front();  // also NaN
            if (index >= last) return choices.back();
            return choices[static_cast<size_t>(index)];
        }
        case ParameterKind::Toggle: return plain >= 0.5f ? "On" : "Off";
        case ParameterKind::Continuous: break;
    }
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), static_cast<double>(plain));
    return isNegativeZeroText(text) ? std::string(text + 1) : std::string(text);
}

std::string Plugin::parameterDisplay(int32_t index) {
    const float plain = plainValue(index);
    std::string out;
    if (formatParameter(index, out, plain)) return out;
    return parameters[index].formatValue(plain);
}

bool Plugin::setParameterText(int32_t index, const char* text) {
    if (index < 0 || index >= numParameters() || text == nullptr) return false;
    const ParameterSpec& spec = parameters[index];
    float plain = 0.0f;
    if (spec.kind == ParameterKind::Choice) {
        const auto choice = std::find(spec.choices.begin(), spec.choices.end(), text);
        if (choice == spec.choices.end()) return false;
        plain = static_cast<float>(choice - spec.choices.begin());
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
