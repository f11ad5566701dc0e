// Parameter table and value cells: every write limits the value to 0 .. 1, refuses NaN (a cell
// never holds one) and announces the stored value through parameterChanged.
#include <cmath>

#include "framework/plugin.h"

namespace zar {

// Does nothing by default, like the hooks below; the 0 from saveExtraState makes writeChunk record
// an extension length of zero.
void Plugin::prepare(double, int32_t) {}
void Plugin::reset() {}
void Plugin::parameterChanged(int32_t, float) {}
size_t Plugin::saveExtraState(uint8_t*, size_t) { return 0; }
void Plugin::loadExtraState(const uint8_t*, size_t) {}
bool Plugin::formatParameter(int32_t, DisplayText&, float, float) { return false; }

// Returns the new parameter's index, or -1 when the table is full. Indices follow the order of
// addition, which preset values rely on.
int Plugin::addParameter(const ParameterSpec& spec) {
    if (parameterCount == kMaxParameters) return -1;
    parameters[parameterCount] = spec;
    // The default goes straight into the cell, so parameterChanged is not called for it.
    values[parameterCount].store(spec.toNormalised(spec.defaultValue), std::memory_order_relaxed);
    return parameterCount++;
}

ParameterRole Plugin::parameterRole(int32_t index) const {
    if (index < 0 || index >= numParameters()) return ParameterRole::Control;
    return parameters[index].role;
}

// The first match wins; on -1, bypassValueForEnable reports 0, not bypassed.
int32_t Plugin::enableParameter() const {
    for (int32_t i = 0; i < numParameters(); ++i) {
        if (parameters[i].role == ParameterRole::Enable) return i;
    }
    return -1;
}

// Does not check the index: callers must pass one in range.
void Plugin::storeNormalised(int32_t index, float normalised) {
    // Must come before the limiting: NaN fails both comparisons and would be stored unchanged.
    if (std::isnan(normalised)) return;
    const float stored = normalised > 1.0f ? 1.0f : (normalised < 0.0f ? 0.0f : normalised);
    values[index].store(stored, std::memory_order_relaxed);
    // Announces the limited value: a request of 1.3 is reported as the plain value of 1.0.
    parameterChanged(index, parameters[index].toPlain(stored));
}

void Plugin::setParameter(int32_t index, float normalised) {
    if (index < 0 || index >= numParameters()) return;
    storeNormalised(index, normalised);
}

float Plugin::getParameter(int32_t index) const {
    if (index < 0 || index >= numParameters()) return 0.0f;
    return cell(index);
}

void Plugin::setParameterPlain(int32_t index, float plain) {
    if (index < 0 || index >= numParameters()) return;
    storeNormalised(index, parameters[index].toNormalised(plain));
}

// Unlike getParameter, this has no range check, so the index must be valid.
float Plugin::plainValue(int32_t index) const { return parameters[index].toPlain(cell(index)); }

int32_t Plugin::discreteValue(int32_t index) const {
    return discreteIndex(parameters[index], cell(index));
}

}  // namespace zar
