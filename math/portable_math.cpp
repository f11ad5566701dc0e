// expf, logf, log10f, powf and tanhf: evaluated in double, rounded to float once, and evaluated
// again in double-double in the rare case that the double result is too close to a rounding
// boundary to decide.
#include "math/portable_math.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "math/exp_log_kernels.h"
#include "math/float_rounding.h"
#include "math/lanes_scalar.h"

namespace math {
namespace {

using dd::Double2;
using OneDouble = ScalarDoubleLanes<StdFma>;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr Double2 inverseLn10{kernels::inverseLn10Hi, 0x1.95355baaafad3p-57};

bool isNaN(float x) { return x != x; }

// A powf result within this relative distance of a tie between two floats is taken as the tie.
constexpr double powTieTolerance = 0x1p-90;

// 0 when y is not an integer, 1 for an odd integer, 2 for an even one.
int integerKind(float y) {
    const float magnitude = y < 0.0f ? -y : y;
    if (magnitude >= 0x1p24f) {
        return 2;  // every float this large is an even integer
    }
    const auto n = static_cast<std::int32_t>(y);
    if (static_cast<float>(n) != y) {
        return 0;
    }
    return (n & 1) != 0 ? 1 : 2;
}

// The logarithm of a NaN, a negative number, zero or infinity, in any base: true with the
// answer in `result`; false for a positive finite x, which needs computing.
bool logOfSpecialValue(float x, float& result) {
    if (isNaN(x) || x < 0.0f) {
        result = notANumber;
    } else if (x == 0.0f) {
        result = -infinity;
    } else if (x == infinity) {
        result = infinity;
    } else {
        return false;
    }
    return true;
}

// x^y for a positive finite x other than 1 and a finite y.
float positivePower(float x, float y) {
    const double yd = y;
    const double t = yd * kernels::logApprox(x);
    if (t > 89.5) {
        return infinity;  // above ln(FLT_MAX) = 88.72
    }
    if (t < -104.5) {
        return 0.0f;  // below ln of half the smallest denormal, -103.97
    }
    float result;
    const double bound = kernels::exponentialBound<OneDouble>(t);
    if (roundsUnambiguously(kernels::expApprox(t), bound, result)) {
        return result;
    }
    const Double2 accurateT = dd::multiply(kernels::logAccurate(x), yd);
    return roundToFloatNearTies(kernels::expAccurate(accurateT), powTieTolerance);
}

}  // namespace

float expf(float x) {
    if (isNaN(x)) {
        return x;
    }
    if (x > 100.0f) {
        return infinity;
    }
    if (x < -110.0f) {
        return 0.0f;
    }
    float result;
    if (roundsUnambiguously(kernels::expApprox(x), kernels::fastBound, result)) {
        return result;
    }
    return roundToFloat(kernels::expAccurate({x, 0.0}));
}

float logf(float x) {
    float result;
    if (logOfSpecialValue(x, result)) {
        return result;
    }
    if (roundsUnambiguously(kernels::logApprox(x), kernels::fastBound, result)) {
        return result;
    }
    return roundToFloat(kernels::logAccurate(x));
}

float log10f(float x) {
    float result;
    if (logOfSpecialValue(x, result)) {
        return result;
    }
    // The product adds at most two roundings of 2^-53 to the logarithm's error.
    if (roundsUnambiguously(kernels::logApprox(x) * kernels::inverseLn10Hi, kernels::fastBound, result)) {
        return result;
    }
    return roundToFloat(dd::multiply(kernels::logAccurate(x), inverseLn10));
}

float powf(float x, float y) {
    if (y == 0.0f || x == 1.0f) {
        return 1.0f;
    }
    if (isNaN(x) || isNaN(y)) {
        return x + y;
    }
    const int kind = integerKind(y);
    const float sign = (kind == 1 && std::bit_cast<std::int32_t>(x) < 0) ? -1.0f : 1.0f;
    const float magnitude = x < 0.0f ? -x : x;
    if (x < 0.0f && kind == 0 && magnitude != infinity) {
        return notANumber;
    }
    if (magnitude == 0.0f) {
        return y < 0.0f ? sign * infinity : sign * 0.0f;
    }
    if (magnitude == infinity) {
        return y < 0.0f ? sign * 0.0f : sign * infinity;
    }
    if (y == infinity || y == -infinity) {
        if (magnitude == 1.0f) {
            return 1.0f;
        }
        return (magnitude < 1.0f) == (y < 0.0f) ? infinity : 0.0f;
    }
    return sign * positivePower(magnitude, y);
}

float exp10f(float y) {
    // For these y powf goes straight to positivePower(10, y); this is its fast path with the
    // logarithm as a constant, and powf itself where that path cannot decide.
    if (!kernels::onExp10FastPath(y)) {
        return powf(10.0f, y);
    }
    const double t = static_cast<double>(y) * kernels::logApproxOfTen;
    const double bound = kernels::exponentialBound<OneDouble>(t);
    float result;
    if (roundsUnambiguously(kernels::expApprox(t), bound, result)) {
        return result;
    }
    return powf(10.0f, y);
}

float tanhf(float x) {
    if (isNaN(x) || x == 0.0f) {
        return x;
    }
    const float magnitude = x < 0.0f ? -x : x;
    if (magnitude > 10.0f) {
        return x < 0.0f ? -1.0f : 1.0f;  // 1 - tanh(10) is far below half a unit of float below 1
    }
    // tanh |x| = E / (E + 2) with E = e^(2|x|) - 1, free of cancellation for small x.
    const Double2 e = kernels::expm1Accurate(2.0 * static_cast<double>(magnitude));
    const float t = roundToFloat(dd::divide(e, dd::add(e, 2.0)));
    return x < 0.0f ? -t : t;
}

}  // namespace math
