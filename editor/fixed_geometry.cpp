// CORDIC in 32-bit fractions of a turn: atan(2^-i) / (2 pi) * 2^32, rounded; the gain of the 24
// rotations is 0.6072529350 (2^30 times it below).
#include "editor/fixed_geometry.h"

namespace editor {
namespace {

constexpr int kIterations = 24;
constexpr int64_t kArcTangents[kIterations] = {
    536870912, 316933406, 167458907, 85004756, 42667331, 21354465, 10679838, 5340245,
    2670163,   1335087,   667544,    333772,   166886,   83443,    41722,    20861,
    10430,     5215,      2608,      1304,     652,      326,      163,      81};
constexpr int64_t kGain = 652032874;  // 2^30 / prod(sqrt(1 + 2^-2i))

}  // namespace

uint32_t squareRoot(uint64_t n) {
    uint64_t result = 0;
    uint64_t bit = uint64_t{1} << 62;
    while (bit > n) bit >>= 2;
    while (bit != 0) {
        if (n >= result + bit) {
            n -= result + bit;
            result = (result >> 1) + bit;
        } else {
            result >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<uint32_t>(result);
}

Direction direction(Angle a) {
    // Rotation mode from straight up (x along "up", y along "right"), within a quarter turn.
    const bool back = a - 0x40000000u < 0x80000000u;  // in the lower half: turned by half a turn
    int64_t z = static_cast<int32_t>(back ? a + 0x80000000u : a);
    int64_t x = kGain;
    int64_t y = 0;
    for (int i = 0; i < kIterations; ++i) {
        const int64_t dx = y >> i;
        const int64_t dy = x >> i;
        if (z >= 0) {
            x -= dx;
            y += dy;
            z -= kArcTangents[i];
        } else {
            x += dx;
            y -= dy;
            z += kArcTangents[i];
        }
    }
    if (back) {
        x = -x;
        y = -y;
    }
    // y: along "right" = sin, x: along "up" = cos; 2^30 to 2^16.
    return {static_cast<int32_t>(y >> 14), static_cast<int32_t>(x >> 14)};
}

Angle angleOf(int64_t dx, int64_t dy) {
    // Vectoring mode on (up, right) = (-dy, dx), first turned into the upper half-plane.
    int64_t x = -dy;
    int64_t y = dx;
    uint32_t z = 0;
    if (x < 0) {
        x = -x;
        y = -y;
        z = 0x80000000u;
    }
    // Room for the shifts' precision.
    x <<= 16;
    y <<= 16;
    for (int i = 0; i < kIterations; ++i) {
        const int64_t dx2 = y >> i;
        const int64_t dy2 = x >> i;
        if (y > 0) {
            x += dx2;
            y -= dy2;
            z += static_cast<uint32_t>(kArcTangents[i]);
        } else {
            x -= dx2;
            y += dy2;
            z -= static_cast<uint32_t>(kArcTangents[i]);
        }
    }
    return z;
}

}  // namespace editor
