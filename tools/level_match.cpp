/*
 * Measures loudness and searches for the output level that brings a render to a target loudness.
 * matchLevel renders once at the start value, then corrects by the measured miss and renders again
 * until the miss is within tolerance, the range stops it or the steps run out. The LevelMatch it
 * returns holds the last setting tried with the loudness measured there, and describeMatch turns
 * it into one line of text.
 */
#include "tools/level_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/audio_file.h"
#include "tools/loudness.h"

double loudnessOf(AudioReader& input) {
    // integratedLoudness takes the whole signal in one call, so memory grows with the length of
    // the input.
    std::vector<float> samples;
    std::vector<float> block(static_cast<size_t>(1 << 14) * input.channels());
    for (;;) {
        const int64_t got = input.read(block.data(), 1 << 14);
        if (got <= 0) break;
        samples.insert(samples.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(got * input.channels()));
    }
    return integratedLoudness(samples.data(), static_cast<int64_t>(samples.size()) / input.channels(),
                              input.channels(), input.sampleRate());
}

LevelMatch matchLevel(double target, double start, double lowest, double highest,
                      const std::function<double(double)>& renderAt) {
    LevelMatch match{start, renderAt(start), false};
    // Exactly dB for dB one step would do; the extra ones absorb the float Output's rounding
    // and a clipped peak or two.
    constexpr int kMostSteps = 3;
    for (int step = 0; step < kMostSteps && std::isfinite(match.loudness); ++step) {
        if (std::abs(target - match.loudness) <= kLevelTolerance) break;
        // With target -20, output 0 and a loudness of -17.5 the next output is 0 + (-20 + 17.5) =
        // -2.5, unless the range ends sooner.
        const double next = std::clamp(match.output + (target - match.loudness), lowest, highest);
        if (next == match.output) break;  // at the end of the range, and the miss points past it
        match.output = next;
        match.loudness = renderAt(next);
    }
    match.reached = std::isfinite(match.loudness) &&
                    std::abs(target - match.loudness) <= kLevelTolerance;
    return match;
}

std::string describeMatch(double target, const LevelMatch& match) {
    char text[200];
    std::snprintf(text, sizeof text, "input %.2f LUFS, Output %+.2f dB, result %.2f LUFS", target,
                  match.output, match.loudness);
    std::string said = text;
    if (match.reached) {
        said += " (matched)";
    } else if (std::isfinite(match.loudness)) {
        const double miss = target - match.loudness;
        std::snprintf(text, sizeof text, " (not matched: %.2f LU %s than the input; Output's range does not reach)",
                      std::abs(miss), miss > 0 ? "quieter" : "louder");
        said += text;
    }
    return said;
}
