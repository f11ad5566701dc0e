// Text entry as hosts use it with the texts they were shown, one entry for every format: what
// the framework's text entry reads (a number in the parameter's units, a choice's name), and
// otherwise, in any case, any text the parameter shows at one of its steps or at either end of
// its range ("On", "off", "beauty"), and a switch's or choice's position by its number as
// listings give it ("0", "1"), so that a display text always reads back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/plugin.h"

namespace host {

namespace text_entry_detail {

inline std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// ASCII letters only, so that no locale decides.
inline char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool sameWords(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowered(a[i]) != lowered(b[i])) return false;
    return true;
}

// Plain decimal digits and nothing else; -1 otherwise.
inline int32_t positionNumber(std::string_view text) {
    if (text.empty() || text.size() > 6) return -1;
    int32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace text_entry_detail

inline bool parseShownText(zar::Plugin& effect, int32_t index, const char* text, float& normalised) {
    using namespace text_entry_detail;
    if (effect.parseParameterText(index, text, normalised)) return true;
    if (index < 0 || index >= effect.numParameters() || text == nullptr) return false;
    const std::string_view wanted = trimmed(text);
    const zar::ParameterSpec& spec = effect.parameterSpec(index);
    const bool stepped = spec.kind != zar::ParameterKind::Continuous;
    const int32_t steps = stepped ? static_cast<int32_t>(spec.toPlain(1.0f) - spec.toPlain(0.0f)) : 1;
    const auto at = [steps](int32_t step) {
        return steps > 0 ? static_cast<float>(step) / static_cast<float>(steps) : 0.0f;
    };
    for (int32_t step = 0; step <= steps && step <= 1024; ++step) {
        if (sameWords(effect.parameterDisplayOf(index, at(step)).c_str(), wanted)) {
            normalised = at(step);
            return true;
        }
    }
    const int32_t position = stepped ? positionNumber(wanted) : -1;
    if (position < 0 || position > steps) return false;
    normalised = at(position);
    return true;
}

// A host's bypass as text: its words in any case ("On" is bypassed), or 1 and 0.
inline bool parseBypassText(const char* text, double& bypassValue) {
    using namespace text_entry_detail;
    if (text == nullptr) return false;
    const std::string_view wanted = trimmed(text);
    if (sameWords(wanted, "On") || wanted == "1") {
        bypassValue = 1.0;
    } else if (sameWords(wanted, "Off") || wanted == "0") {
        bypassValue = 0.0;
    } else {
        return false;
    }
    return true;
}

}  // namespace host
