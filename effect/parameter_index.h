// Velvetron's parameter indexes, in table order.
#pragma once

#include <cstdint>

enum ParameterIndex : int32_t {
    kOutput = 0,
    kDrive = 1,
    kFlair = 2,
    kDeess = 3,
    kPower = 4,
    kGlow = 5,
    kVu = 6,
    kEngine = 7,
    // The first set ends here: a format that keeps the effect's first surface shows kEngine last.
    kFirstSetParameters = 8,
    kMix = 8,
    kAutoOutput = 9,
    kNumParameters = 10,
};
