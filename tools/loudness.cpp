/*
 * Feeds a complete signal to a fresh libebur128 state, asks for its gated loudness and frees the
 * state again, with NaN standing for every failure.
 */
#include "tools/loudness.h"

#include <ebur128.h>

#include <cmath>

double integratedLoudness(const float* interleaved, int64_t frames, int channels, int sampleRate) {
    if (channels < 1 || sampleRate < 1 || frames < 0) return std::nan("");
    ebur128_state* state = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate),
                                        EBUR128_MODE_I);
    if (state == nullptr) return std::nan("");
    // A mono signal is heard on both sides: BS.1770 weighs it as a dual mono pair.
    if (channels == 1) ebur128_set_channel(state, 0, EBUR128_DUAL_MONO);
    double loudness = std::nan("");
    // If adding the frames fails, the && skips the query and loudness keeps its initial NaN.
    if (ebur128_add_frames_float(state, interleaved, static_cast<size_t>(frames)) == EBUR128_SUCCESS &&
        ebur128_loudness_global(state, &loudness) != EBUR128_SUCCESS)
        loudness = std::nan("");
    ebur128_destroy(&state);
    return loudness;
}
