// The renderer's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/render_error.h"

// A command line that cannot be understood; the renderer adds a pointer to --help.
struct UsageError : RenderError {
    using RenderError::RenderError;
};

struct RenderOptions {
    std::string plugin;  // empty: looked for where hosts look
    std::optional<std::string> preset;
    std::vector<std::pair<std::string, std::string>> settings;  // id, value in its own units
    std::string loadState;
    std::string saveState;
    int32_t blockSize = 512;
    bool latencyCompensation = true;
    bool list = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    bool force = false;   // replace existing output files (never read-only ones)
    bool stereo = false;  // two output channels also for a mono input
    bool matchLevel = false;  // Output set per file so the render is as loud as its input
    std::string format;   // wav, flac, aiff; empty: from the output's extension
    std::string outputDir;  // -o DIR: every input rendered into DIR under its own name
    std::vector<std::string> inputs;  // "-" is standard input
    std::string output;   // without -o: the one output; "-" is standard output
};

// Throws UsageError.
RenderOptions parseRenderOptions(int argc, char** argv);

extern const char* const kRenderUsage;
extern const char* const kRenderVersion;  // "2.1.0"
