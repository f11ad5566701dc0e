// Deterministic stereo pink noise (independent channels): white noise from a linear congruential
// generator through Paul Kellet's economy pink filter (three one-poles, within 0.5 dB of -3 dB per
// octave from 40 Hz to the top of the audio band at 44.1 and 48 kHz).
#pragma once

#include <cstdint>
#include <vector>

// Interleaved stereo, `frames` frames, scaled so that its peak is about `peak`.
std::vector<float> pinkNoise(int64_t frames, float peak, uint32_t seed = 0x9e3779b9u);
