// Integrated loudness (ITU-R BS.1770: K-weighted, gated) of a stereo or mono signal, through
// libebur128. Tools and tests only: the plug-in measures nothing of the kind.
#pragma once

#include <cstdint>

// Interleaved frames; -HUGE_VAL for a signal too quiet to pass the gate, NaN when the library
// refuses the signal.
double integratedLoudness(const float* interleaved, int64_t frames, int channels, int sampleRate);
