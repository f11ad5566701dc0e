// --match-level: the Output that makes a render as loud as its input (ITU-R BS.1770 integrated
// loudness). Output acts after the tube stage, so the loudness follows it dB for dB; the search
// steps by the measured miss and stops at the ends of Output's range.
#pragma once

#include <functional>
#include <string>

class AudioReader;

// Integrated loudness (LUFS) of what is left to read; -HUGE_VAL for a signal too quiet to pass
// the gate.
double loudnessOf(AudioReader& input);

struct LevelMatch {
    double output = 0.0;    // dB, the Output the render is to use
    double loudness = 0.0;  // LUFS of the render with that Output
    bool reached = false;   // within the tolerance of the target
};

// `renderAt` renders with an Output in dB and returns the loudness; it is called from `start`
// on, at most a few times. The tolerance is half of the promised 0.1 LU, so that the output
// file's encoding cannot take the result out of it.
constexpr double kLevelTolerance = 0.05;
LevelMatch matchLevel(double target, double start, double lowest, double highest,
                      const std::function<double(double)>& renderAt);

// "input -20.31 LUFS, Output -3.42 dB, result -20.30 LUFS" and, when Output's range does not
// reach, by how much the result misses.
std::string describeMatch(double target, const LevelMatch& match);
