// Level in decibels to a gain factor: 10^(dB/20), written as 10^(0.05 dB).
#pragma once

#include "math/portable_math.h"

inline float decibelsToGain(float db) { return math::powf(10.0f, 0.05f * db); }
