#include "math/float_rounding.h"

#include <bit>
#include <cstdint>

namespace math {
namespace {

double magnitude(double x) { return x < 0.0 ? -x : x; }

// The neighbour of f on the side where hi lies (hi rounded to f).
float neighbourTowards(float f, double hi) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const bool hiAbove = magnitude(hi) > magnitude(static_cast<double>(f));
    return std::bit_cast<float>(hiAbove ? bits + 1 : bits - 1);
}

bool hasEvenSignificand(float f) { return (std::bit_cast<std::uint32_t>(f) & 1u) == 0; }

}  // namespace

float roundToFloat(dd::Double2 v) {
    const float f = static_cast<float>(v.hi);
    const double d = f;
    if (d == v.hi || v.lo == 0.0 || f - f != 0.0f) {
        return f;  // exact in float, no low part, or overflowed
    }
    // Only when hi is exactly halfway between two floats can the low part change the result.
    const float g = neighbourTowards(f, v.hi);
    const double halfway = d + (static_cast<double>(g) - d) * 0.5;
    if (v.hi != halfway) {
        return f;
    }
    const bool hiAbove = magnitude(v.hi) > magnitude(d);
    const bool loAway = (v.lo > 0.0) == (v.hi > 0.0);
    return loAway == hiAbove ? g : f;
}

float roundToFloatNearTies(dd::Double2 v, double tolerance) {
    const float f = static_cast<float>(v.hi);
    const double d = f;
    if (d != v.hi && f - f == 0.0f) {
        const float g = neighbourTowards(f, v.hi);
        const double halfway = d + (static_cast<double>(g) - d) * 0.5;
        const double distance = (v.hi - halfway) + v.lo;
        if (magnitude(distance) <= magnitude(halfway) * tolerance) {
            return hasEvenSignificand(f) ? f : g;
        }
    }
    return roundToFloat(v);
}

}  // namespace math
