// velvetron-render: an offline host. Loads the plug-in, applies a saved state, a preset and
// parameter settings, and renders a sound file through it block by block.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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
#include "tools/parameter_values.h"
#include "tools/plugin_instance.h"
#include "tools/plugin_search.h"
#include "tools/progress_bar.h"
#include "tools/render_error.h"
#include "tools/render_options.h"
#include "tools/state_check.h"

namespace {

constexpr const char* kProgram = "velvetron-render";
constexpr const char* kLibraryName = "Velvetron.so";

std::vector<uint8_t> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RenderError("cannot read state " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) throw RenderError("cannot read state " + path + ": " + std::strerror(errno));
    return bytes;
}

// Said before the format is chosen, so that a folder is not reported as an unknown format.
void refuseDirectory(const std::string& path) {
    struct stat status {};
    if ((stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) ||
        (!path.empty() && path.back() == '/'))
        throw RenderError("cannot write " + path + ": it is a folder; give a file name such as " +
                          (path.back() == '/' ? path : path + "/") + "out.wav");
}

// A cut-short file: its header promises more frames than it holds, or its data ends in
// something that cannot be decoded.
std::string describeShortfall(const std::string& path, int64_t promised, int64_t rendered,
                              int sampleRate, const std::string& problem) {
    auto seconds = [sampleRate](int64_t frames) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / sampleRate);
        return std::string(text);
    };
    std::string text = path + " is cut short: ";
    if (promised > rendered)
        text += "its header promises " + std::to_string(promised) + " frames (" + seconds(promised) +
                ") but only " + std::to_string(rendered) + " are there; rendered those, " +
                std::to_string(promised - rendered) + " frames (" + seconds(promised - rendered) +
                ") are missing";
    else
        text += "rendered the first " + std::to_string(rendered) + " frames (" + seconds(rendered) +
                ")";
    if (!problem.empty()) text += " (" + problem + ")";
    return text;
}

// A switch or choice is moved as a host's generic view moves it; a number goes in as text in
// the plug-in's own units, so it lands on exactly the value a preset with that number holds.
bool applySetting(PluginInstance& plugin, int32_t index, const ParameterSetting& setting) {
    if (!setting.normalised) return plugin.setParameterText(index, setting.plainText);
    plugin.setParameter(index, *setting.normalised);
    return true;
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
        const std::vector<uint8_t> state = readWholeFile(options.loadState);
        const std::string problem = stateProblem(state, plugin.saveState());
        if (!problem.empty())
            throw RenderError("cannot use state " + options.loadState + ": " + problem);
        if (!plugin.loadState(state))
            throw RenderError("cannot use state " + options.loadState +
                              ": the plug-in refused it");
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
        const ParameterValues values = readParameterValues(plugin, *index);
        const auto setting = interpretValue(values, value);
        if (!setting || !applySetting(plugin, *index, *setting))
            throw RenderError("refused " + key + "=" + value + ": " +
                              catalog.entries()[static_cast<size_t>(*index)].name + " takes " +
                              values.accepted());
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
    PluginInstance plugin(options.plugin.empty()
                              ? findPlugin(pluginSearchOfThisProcess(kLibraryName))
                              : options.plugin);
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
        refuseDirectory(options.output);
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
        ProgressBar progress(input->frames(), input->sampleRate(), !options.quiet);
        const RenderSettings render{options.blockSize, options.latencyCompensation};
        const int64_t frames = renderThrough(plugin, *input, writer, render, progress);
        writer.finish();
        if (!options.saveState.empty()) writeWholeFile(options.saveState, state.data(), state.size());
        file.commit();
        if (input->promisedFrames() > frames || !input->readProblem().empty())
            std::fprintf(stderr, "%s: warning: %s\n", kProgram,
                         describeShortfall(options.input, input->promisedFrames(), frames,
                                           input->sampleRate(), input->readProblem())
                             .c_str());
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
        if (options.version) {
            std::printf("%s %s\n", kProgram, kRenderVersion);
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
