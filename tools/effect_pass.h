// A signal through a Velvetron of its own, in the process: the chain itself, for the tools that
// measure what it does to loudness (and their tests). Hosts and the renderer load the built
// libraries instead.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct PlainSetting {
    int32_t index;  // effect/parameter_index.h
    float plain;
};

// Interleaved stereo through a new instance at `rate` with these plain values (the others at
// their defaults), in blocks of 512 frames. The output is aligned with the input: the chain's
// latency is taken off its start and the input's tail is run out with silence.
std::vector<float> passThroughVelvetron(const std::vector<float>& interleaved, int rate,
                                        std::initializer_list<PlainSetting> settings);
