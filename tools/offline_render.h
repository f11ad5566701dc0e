// Streams a sound file through a plug-in instance in blocks, the way a host plays it, with the
// plug-in's delay optionally removed so the output lines up sample for sample with the input.
#pragma once

#include <cstdint>

class AudioReader;
class AudioWriter;
class PluginInstance;
class ProgressBar;

struct RenderSettings {
    int32_t blockSize = 512;
    bool latencyCompensation = true;
};

// Returns the number of frames written: the input's length. With compensation the first
// `latency` output frames are dropped and the input is followed by `latency` frames of silence.
int64_t renderThrough(PluginInstance& plugin, AudioReader& input, AudioWriter& output,
                      const RenderSettings& settings, ProgressBar& progress);
