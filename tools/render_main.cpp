// velvetron-render: an offline host. Loads the plug-in, applies a saved state, a preset and
// parameter settings, and renders a sound file through it block by block.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/audio_file.h"
#include "tools/offline_render.h"
#include "tools/output_file.h"
#include "tools/parameter_catalog.h"
#include "tools/parameter_listing.h"
#include "tools/plugin_instance.h"
#include "tools/progress_bar.h"
#include "tools/render_error.h"
#include "tools/render_options.h"

namespace {

constexpr const char* kProgram = "velvetron-render";
constexpr const char* kLibraryName = "Velvetron.so";
constexpr int kProgressFromSeconds = 20;

std::string executableDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    path[length] = '\0';
    std::string text = path;
    return text.substr(0, text.find_last_of('/'));
}

// Next to the program in a build tree, in ../lib/vst of an installed prefix, else where the
// build that made this program put the library.
std::string defaultPluginPath() {
    std::vector<std::string> candidates;
    const std::string dir = executableDirectory();
    if (!dir.empty()) {
        candidates.push_back(dir + "/" + kLibraryName);
        candidates.push_back(dir + "/../lib/vst/" + kLibraryName);
    }
#ifdef VELVETRON_BUILT_LIBRARY
    candidates.push_back(VELVETRON_BUILT_LIBRARY);
#endif
    for (const auto& path : candidates) {
        if (access(path.c_str(), R_OK) != 0) continue;
        char resolved[PATH_MAX];
        return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
    }
    throw RenderError(std::string("no ") + kLibraryName +
                      " found next to this program; give one with --plugin PATH");
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RenderError("cannot read state " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) throw RenderError("cannot read state " + path);
    return bytes;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

int32_t findPreset(PluginInstance& plugin, const std::string& key) {
    const int32_t count = plugin.numPresets();
    std::string names;
    if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos) {
        const long number = key.size() < 6 ? std::stol(key) : -1;
        if (number >= 0 && number < count) return static_cast<int32_t>(number);
    }
    for (int32_t i = 0; i < count; ++i)
        if (plugin.presetName(i) == key) return i;
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = plugin.presetName(i);
        if (name.size() == key.size() &&
            std::equal(name.begin(), name.end(), key.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return i;
        names += (i > 0 ? ", " : "") + std::to_string(i) + " " + name;
    }
    throw RenderError("unknown preset " + quoted(key) + " (presets: " + names + ")");
}

// Applies --load-state, --preset and --set in that order; returns what was done, for the report.
std::string applySettings(PluginInstance& plugin, const ParameterCatalog& catalog,
                          const RenderOptions& options) {
    std::string done;
    auto note = [&done](const std::string& what) { done += (done.empty() ? "" : "; ") + what; };
    if (!options.loadState.empty()) {
        if (!plugin.loadState(readWholeFile(options.loadState)))
            throw RenderError("the plug-in refused the state in " + options.loadState);
        note("state from " + options.loadState);
    }
    if (options.preset) {
        const int32_t index = findPreset(plugin, *options.preset);
        plugin.selectPreset(index);
        note("preset " + std::to_string(index) + " \"" + plugin.presetName(index) + "\"");
    }
    for (const auto& [key, value] : options.settings) {
        const auto index = catalog.find(key);
        if (!index)
            throw RenderError("unknown parameter " + quoted(key) + " (parameters: " +
                              catalog.keys() + ")");
        if (!plugin.setParameterText(*index, value))
            throw RenderError("the plug-in refused " + key + "=" + value +
                              " (see --list for its values)");
        note(key + " = " + plugin.parameterDisplay(*index));
    }
    return done.empty() ? "plug-in defaults" : done;
}

std::string describeInput(const AudioReader& input) {
    char length[64] = "unknown length";
    if (input.frames() >= 0)
        std::snprintf(length, sizeof length, "%.2f s",
                      static_cast<double>(input.frames()) / input.sampleRate());
    return describeFormat(input.format()) + ", " + (input.channels() == 1 ? "mono" : "stereo") +
           ", " + std::to_string(input.sampleRate()) + " Hz, " + length;
}

int run(const RenderOptions& options) {
    auto say = [&options](const std::string& line) {
        if (!options.quiet) std::printf("%s\n", line.c_str());
    };
    PluginInstance plugin(options.plugin.empty() ? defaultPluginPath() : options.plugin);
    const ParameterCatalog catalog(plugin);
    const std::string settings = applySettings(plugin, catalog, options);

    if (options.list) {
        std::printf("%s", listParametersAndPresets(plugin, catalog).c_str());
        if (options.input.empty() && options.saveState.empty()) return 0;
        std::printf("\n");
    }

    std::unique_ptr<AudioReader> input;
    int outputFormat = 0;
    if (!options.input.empty()) {
        input = std::make_unique<AudioReader>(options.input);
        outputFormat = outputFormatFor(options.output, input->format(), 2, input->sampleRate());
        refuseToOverwrite(options.input, options.output, "output");
    }
    if (!options.saveState.empty() && !options.input.empty())
        refuseToOverwrite(options.input, options.saveState, "state");
    // The state as set up, before any audio moves the meters.
    const std::vector<uint8_t> state =
        options.saveState.empty() ? std::vector<uint8_t>{} : plugin.saveState();

    say("plug-in: " + describePlugin(plugin));
    say("settings: " + settings);

    if (input) {
        OutputFile file(options.output);
        AudioWriter writer(file.descriptor(), options.output, outputFormat, 2,
                           input->sampleRate());
        ProgressBar progress(input->frames(),
                             input->frames() > int64_t{kProgressFromSeconds} * input->sampleRate());
        const RenderSettings render{options.blockSize, options.latencyCompensation};
        const int64_t frames = renderThrough(plugin, *input, writer, render, progress);
        writer.finish();
        if (!options.saveState.empty()) writeWholeFile(options.saveState, state.data(), state.size());
        file.commit();
        say("rendered: " + options.input + " (" + describeInput(*input) + ")");
        say("      to: " + options.output + " (" + describeFormat(outputFormat) + ", stereo, " +
            std::to_string(frames) + " frames, block size " + std::to_string(options.blockSize) +
            ", " +
            (options.latencyCompensation
                 ? "latency of " + std::to_string(plugin.latency()) + " samples compensated"
                 : "latency kept") +
            ")");
    } else if (!options.saveState.empty()) {
        writeWholeFile(options.saveState, state.data(), state.size());
    }
    if (!options.saveState.empty())
        say("state: " + options.saveState + " (" + std::to_string(state.size()) + " bytes)");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file size limit a write should fail and be reported, not end the program with the
    // partial file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        const RenderOptions options = parseRenderOptions(argc, argv);
        if (options.help) {
            std::printf("%s", kRenderUsage);
            return 0;
        }
        return run(options);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s (see --help)\n", kProgram, e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 1;
    }
}
