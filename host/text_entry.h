// Text entry as hosts use it with the texts they were shown: what the framework's text entry
// reads (a number in the parameter's units, a choice's name), and otherwise any text the
// parameter shows at one of its steps or at either end of its range ("On", "Off"), so that a
// display text always reads back.
#pragma once

#include <cstring>

#include "framework/plugin.h"

namespace host {

inline bool parseShownText(zar::Plugin& effect, int32_t index, const char* text, float& normalised) {
    if (effect.parseParameterText(index, text, normalised)) return true;
    if (index < 0 || index >= effect.numParameters() || text == nullptr) return false;
    const zar::ParameterSpec& spec = effect.parameterSpec(index);
    const int32_t steps = spec.kind == zar::ParameterKind::Continuous
                              ? 1
                              : static_cast<int32_t>(spec.toPlain(1.0f) - spec.toPlain(0.0f));
    for (int32_t step = 0; step <= steps && step <= 1024; ++step) {
        const float candidate = steps > 0 ? static_cast<float>(step) / static_cast<float>(steps) : 0.0f;
        if (std::strcmp(effect.parameterDisplayOf(index, candidate).c_str(), text) == 0) {
            normalised = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace host
