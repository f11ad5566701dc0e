// The per-sample controls of a sub-block: each glide (one-pole, one fused multiply-add per
// sample) or crossfade ramp written out as a track of values after each sample's step. A value
// already at its fixed point (the step leaves it unchanged) stays there for the whole block, so
// its track is filled without stepping (once, while it rests: resting_track.h), and the function
// says so.
#pragma once

#include <cstdint>

#include "effect/resting_track.h"
#include "effect/smoothing.h"

template <class F, int32_t kLength>
bool glideTrack(float& value, float target, float a, RestingTrack<kLength>& track, int32_t n) {
    float m = value;
    if (F::fma(a, target - m, m) == m) {
        track.fill(m, n);
        return true;
    }
    float* values = track.overwrite();
    for (int32_t i = 0; i < n; ++i) {
        m = F::fma(a, target - m, m);
        values[i] = m;
    }
    value = m;
    return false;
}

template <class F, int32_t kLength>
bool rampTrack(float& value, float target, float step, RestingTrack<kLength>& track, int32_t n) {
    float m = value;
    if (m == target) {
        track.fill(m, n);
        return true;
    }
    float* values = track.overwrite();
    for (int32_t i = 0; i < n; ++i) {
        m = rampToward(m, target, step);
        values[i] = m;
    }
    value = m;
    return false;
}

// The samples [begin, end) of a monotonic ramp track for which `runs` holds: a ramp moves one
// way within a block, so the samples where an engine runs are one contiguous stretch.
template <class Predicate>
void runningStretch(const float* track, int32_t n, Predicate runs, int32_t& begin, int32_t& end) {
    if (track[0] == track[n - 1]) {  // a settled (or unmoved) ramp: all samples alike
        begin = 0;
        end = runs(track[0]) ? n : 0;
        return;
    }
    begin = 0;
    while (begin < n && !runs(track[begin])) ++begin;
    end = begin;
    while (end < n && runs(track[end])) ++end;
}
