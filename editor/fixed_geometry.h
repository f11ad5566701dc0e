// Integer geometry for the painter, so that a state draws the same pixels on every processor:
// lengths in 1/256 pixel, angles as fractions of a turn in 32 bits (clockwise from 12 o'clock,
// wrapping as a turn does), square roots and trigonometry without floating point (CORDIC).
#pragma once

#include <cstdint>

namespace editor {

// 1/256 pixel.
using Fixed = int32_t;
constexpr Fixed kOne = 256;
constexpr Fixed fixed(int32_t pixels) { return pixels * kOne; }

// Fractions of a turn: 1 << 32 is a whole turn.
using Angle = uint32_t;
constexpr Angle degrees(int32_t d) {
    return static_cast<Angle>(static_cast<int64_t>(d) * 4294967296LL / 360);
}

// floor(sqrt(n)).
uint32_t squareRoot(uint64_t n);

// Sine and cosine of an angle, scaled by 1 << 16.
struct Direction {
    int32_t sin;
    int32_t cos;
};
Direction direction(Angle a);

// The angle of the point (dx, dy) from the centre, on a screen whose y grows downwards:
// 0 straight up, a quarter turn to the right.
Angle angleOf(int64_t dx, int64_t dy);

}  // namespace editor
