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
    kNumParameters = 8,
};
