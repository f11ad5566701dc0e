// The two mappings between normalised and plain values, and the discrete index rule for switches
// and choices. Every product of a normalised value with the span plus the offset is one fused
// multiply-add, so the plain values are the same bits on every build.
#include "framework/parameter_spec.h"

#include <cmath>

#include "math/portable_math.h"

namespace zar {
namespace {

// Limits to 0 .. 1. A NaN stays a NaN, so the callers that store values can refuse it.
float limitUnit(float x) {
    if (x > 1.0f) return 1.0f;
    if (x < 0.0f) return 0.0f;
    return x;
}

float limitRange(float x, float lo, float hi) {
    if (x > hi) return hi;
    if (x < lo) return lo;
    return x;
}

int32_t choiceCount(const ParameterSpec& spec) { return spec.numChoices; }

bool usesLogarithm(const ParameterSpec& spec) {
    return spec.kind == ParameterKind::Continuous && spec.logarithmic && spec.minValue > 0.0f &&
           spec.maxValue > 0.0f;
}

}  // namespace

float ParameterSpec::toPlain(float normalised) const {
    const float n = std::isnan(normalised) ? 0.0f : limitUnit(normalised);
    const float span = maxValue - minValue;
    switch (kind) {
        case ParameterKind::Integer: return std::round(std::fma(n, span, minValue));
        case ParameterKind::Choice: {
            const int32_t count = choiceCount(*this);
            if (count < 2) return 0.0f;
            const float index = std::round(n * static_cast<float>(count - 1));
            return limitRange(index, 0.0f, static_cast<float>(count - 1));
        }
        case ParameterKind::Toggle: return n >= 0.5f ? 1.0f : 0.0f;
        case ParameterKind::Continuous: break;
    }
    if (usesLogarithm(*this)) return minValue * math::powf(maxValue / minValue, n);
    if (skew == 1.0f) return std::fma(n, span, minValue);
    return std::fma(span, math::powf(n, 1.0f / skew), minValue);
}

float ParameterSpec::toNormalised(float plain) const {
    // NaN has no normalised value; it is handed back so that writers can ignore it.
    if (std::isnan(plain)) return plain;
    switch (kind) {
        case ParameterKind::Choice: {
            const int32_t count = choiceCount(*this);
            if (count < 2) return 0.0f;
            return limitUnit(plain / static_cast<float>(count - 1));
        }
        case ParameterKind::Toggle: return plain >= 0.5f ? 1.0f : 0.0f;
        case ParameterKind::Integer:
        case ParameterKind::Continuous: break;
    }
    if (maxValue == minValue) return 0.0f;
    const float x = limitRange(plain, std::fmin(minValue, maxValue), std::fmax(minValue, maxValue));
    if (usesLogarithm(*this))
        return limitUnit(math::logf(x / minValue) / math::logf(maxValue / minValue));
    const float r = (x - minValue) / (maxValue - minValue);
    if (kind == ParameterKind::Integer || skew == 1.0f) return limitUnit(r);
    return limitUnit(math::powf(r, skew));
}

ParameterSpec makeChoiceParameter(const char* id, const char* name,
                                  std::initializer_list<const char*> choices, int defaultIndex) {
    ParameterSpec spec;
    spec.kind = ParameterKind::Choice;
    spec.id = id != nullptr ? id : "";
    spec.name = name != nullptr ? name : "";
    for (const char* choice : choices) {
        if (spec.numChoices == kMaxChoices) break;
        spec.choices[spec.numChoices++] = choice != nullptr ? choice : "";
    }
    spec.minValue = 0.0f;
    spec.maxValue = spec.numChoices == 0 ? 0.0f : static_cast<float>(spec.numChoices - 1);
    spec.defaultValue = static_cast<float>(defaultIndex);
    return spec;
}

int32_t discreteIndex(const ParameterSpec& spec, float normalised) {
    const int32_t count = spec.kind == ParameterKind::Choice ? choiceCount(spec) : 2;
    if (count < 1) return 0;
    const float scaled = std::trunc(std::fma(normalised, static_cast<float>(count), 0.0001f));
    if (!(scaled >= 0.0f)) return 0;  // also NaN
    if (scaled >= static_cast<float>(count - 1)) return count - 1;
    return static_cast<int32_t>(scaled);
}

}  // namespace zar
