// Streams a sound file through a plug-in instance in blocks, the way a host plays it, with the
// plug-in's delay optionally removed so the output lines up sample for sample with the input.
#pragma once

#include <cstdint>

class AudioReader;
class AudioWriter;
class RenderTarget;
class ProgressBar;

struct RenderSettings {
    int32_t blockSize = 512;
    bool latencyCompensation = true;
    // 1: the left output alone (a mono input's mono output), 2: both.
    int outputChannels = 2;
};

// Returns the number of frames written: the input's length. With compensation the first
// `latency` output frames are dropped and the input is followed by `latency` frames of silence.
// A mono input is fed to both of the plug-in's inputs. The progress display is updated, not
// finished.
int64_t renderThrough(RenderTarget& plugin, AudioReader& input, AudioWriter& output,
                      const RenderSettings& settings, ProgressBar& progress);
