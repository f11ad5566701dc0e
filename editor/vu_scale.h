// Where a VU reading sits on the meter's scale: in proportion to its voltage, as on a moving-coil
// meter, from -20 VU (0) to +3 VU (1). The table holds (10^(v/20) - 10^-1) / (10^(3/20) - 10^-1)
// in 1/65536 at each whole VU; between them the position is interpolated linearly.
#pragma once

#include <algorithm>
#include <cstdint>

namespace editor {

constexpr int32_t kVuLowest = -20;
constexpr int32_t kVuHighest = 3;
constexpr int32_t kVuPositions[] = {0,     609,   1293,  2060,  2920,  3886,  4969,  6185,
                                    7549,  9079,  10796, 12723, 14885, 17310, 20032, 23085,
                                    26511, 30355, 34668, 39508, 44938, 51030, 57866, 65536};

// The position (0 to 65536) of a reading given in 1/256 VU.
constexpr int32_t vuPosition(int32_t vu256) {
    const int32_t v = std::clamp(vu256 - kVuLowest * 256, 0, (kVuHighest - kVuLowest) * 256);
    const int32_t whole = v >> 8;
    if (whole >= kVuHighest - kVuLowest) return kVuPositions[kVuHighest - kVuLowest];
    const int32_t frac = v & 255;
    return kVuPositions[whole] + (((kVuPositions[whole + 1] - kVuPositions[whole]) * frac) >> 8);
}

}  // namespace editor
