// Rounding a more precise approximation to float exactly once, so that the float math
// functions are correctly rounded.
#pragma once

#include "math/double_double.h"

namespace math {

// If every value within the relative distance `bound` of y rounds to the same float, stores that
// float and returns true: the exact value, known to lie in that interval, rounds to it too.
inline bool roundsUnambiguously(double y, double bound, float& result) {
    const double margin = (y < 0.0 ? -y : y) * bound;
    const float below = static_cast<float>(y - margin);
    const float above = static_cast<float>(y + margin);
    if (below != above) {
        return false;
    }
    result = below;
    return true;
}

// The float nearest to hi + lo (ties to even), for a normalised double-double.
float roundToFloat(dd::Double2 v);

// As roundToFloat, but a value within relative `tolerance` of a halfway point between two floats
// is taken to be exactly halfway and rounds to even. For functions with exact halfway results
// (powf(4097, 2)) whose approximation cannot tell which side of the tie it is on.
float roundToFloatNearTies(dd::Double2 v, double tolerance);

}  // namespace math
