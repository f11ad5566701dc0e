// velvetron-render: an offline host. Loads the plug-in, applies a saved state, a preset and
// parameter settings, and renders a sound file through it block by block.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/audio_file.h"
#include "tools/blend_controls.h"
#include "tools/clap_instance.h"
#include "tools/interruption.h"
#include "tools/level_match.h"
#include "tools/offline_render.h"
#include "tools/output_file.h"
#include "tools/parameter_catalog.h"
#include "tools/parameter_listing.h"
#include "tools/parameter_values.h"
#include "tools/plugin_instance.h"
#include "tools/plugin_search.h"
#include "tools/preset_slug.h"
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

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A preset by its number as listed (1 to the count), its name in any case, or its LV2 name.
int32_t findPreset(PluginInstance& plugin, const std::string& key) {
    const int32_t count = plugin.numPresets();
    if (!key.empty() && key.size() < 6 && key.find_first_not_of("0123456789") == std::string::npos) {
        const long number = std::stol(key);
        if (number >= 1 && number <= count) return static_cast<int32_t>(number - 1);
    }
    std::string names;
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = plugin.presetName(i);
        if (lowered(name) == lowered(key) || presetSlug(name) == lowered(key)) return i;
        names += (i > 0 ? ", " : "") + std::to_string(i + 1) + " " + name;
    }
    throw RenderError("unknown preset " + quoted(key) + " (presets: " + names + ")");
}

float plainValue(PluginInstance& plugin, int32_t index) {
    const auto entries = stateChunkEntries(plugin.saveState());
    if (!entries || index >= static_cast<int32_t>(entries->size())) return 0.0f;
    return (*entries)[static_cast<size_t>(index)].plain;
}

// Whether a number given for a control landed on another value: between its steps, or in a
// stretch of its range it shows as a word ("Off" for a De-Ess of 0.05). The end a word stands
// for (0 for "Off") is that word.
bool landedElsewhere(PluginInstance& plugin, int32_t index, const ParameterValues& values,
                     const ParameterSetting& setting, const std::string& shown) {
    if (setting.normalised) return false;
    const float wanted = std::strtof(setting.plainText.c_str(), nullptr);
    const double span = std::abs(values.plainHighest - values.plainLowest);
    if (std::abs(plainValue(plugin, index) - wanted) > 1e-6 * std::max(span, 1.0)) return true;
    char* numberEnd = nullptr;
    std::strtod(shown.c_str(), &numberEnd);
    if (numberEnd != shown.c_str()) return false;
    for (const auto& [word, atHighest] : values.endWords)
        if (lowered(word) == lowered(shown) &&
            wanted == static_cast<float>(atHighest ? values.plainHighest : values.plainLowest))
            return false;
    return true;
}

// The plug-in as set up for a render: loaded, with --load-state, --preset and --set applied in
// that order; `done` says what was done, for the report, and `changed` the values that did not
// land as given.
struct Setup {
    std::unique_ptr<PluginInstance> plugin;
    std::unique_ptr<ParameterCatalog> catalog;
    BlendControls blend;
    // Only when Mix or Auto Output is away from its default: the VST 2.4 plug-in has neither.
    std::unique_ptr<ClapInstance> clap;
    std::string done;
    std::vector<std::string> changed;

    RenderTarget& target() { return clap ? static_cast<RenderTarget&>(*clap) : *plugin; }
    std::vector<uint8_t> state() { return clap ? clap->saveState() : plugin->saveState(); }
    // The CLAP plug-in takes the VST 2.4 plug-in's state as its own: everything but Mix and
    // Auto Output is set there, and handed over whenever it changes.
    void handOver() {
        if (!clap) return;
        if (!clap->loadState(plugin->saveState()))
            throw RenderError("the CLAP plug-in " + clap->path() + " refused the settings");
        clap->setParameter(kMixClapId, blend.mix);
        clap->setParameter(kAutoOutputClapId, blend.autoOutput ? 1.0 : 0.0);
    }
};

Setup setUp(const RenderOptions& options) {
    Setup setup;
    setup.plugin = std::make_unique<PluginInstance>(
        options.plugin.empty() ? findPlugin(pluginSearchOfThisProcess(kLibraryName)) : options.plugin);
    PluginInstance& plugin = *setup.plugin;
    setup.catalog = std::make_unique<ParameterCatalog>(plugin);
    const ParameterCatalog& catalog = *setup.catalog;
    auto note = [&setup](const std::string& what) {
        setup.done += (setup.done.empty() ? "" : "; ") + what;
    };
    if (!options.loadState.empty()) {
        const std::vector<uint8_t> state = readWholeFile(options.loadState);
        const std::string problem = stateProblem(state, plugin.saveState());
        if (!problem.empty())
            throw RenderError("cannot use state " + options.loadState + ": " + problem);
        if (!plugin.loadState(state))
            throw RenderError("cannot use state " + options.loadState +
                              ": the plug-in refused it");
        readBlendEntries(setup.blend, state);
        note("state from " + options.loadState);
    }
    if (options.preset) {
        const int32_t index = findPreset(plugin, *options.preset);
        plugin.selectPreset(index);
        note("preset " + std::to_string(index + 1) + " \"" + plugin.presetName(index) + "\"");
    }
    for (const auto& [key, value] : options.settings) {
        if (const auto shown = applyBlendSetting(setup.blend, key, value)) {
            note(key + " = " + *shown);
            continue;
        }
        const auto index = catalog.find(key);
        if (!index)
            throw RenderError("unknown parameter " + quoted(key) + " (parameters: " +
                              catalog.keys() + ")");
        const ParameterEntry& entry = catalog.entries()[static_cast<size_t>(*index)];
        if (entry.readout)
            throw RenderError("cannot set " + key + ": " + entry.name +
                              " is a readout, measured by the plug-in while it plays");
        const ParameterValues values = readParameterValues(plugin, *index);
        const auto setting = interpretValue(values, value);
        if (!setting || !applySetting(plugin, *index, *setting))
            throw RenderError("refused " + key + "=" + value + ": " + entry.name + " takes " +
                              values.accepted());
        const std::string shown = plugin.parameterDisplay(*index);
        note(key + " = " + shown);
        if (landedElsewhere(plugin, *index, values, *setting, shown)) {
            const std::string unit = plugin.parameterLabel(*index);
            const bool unitShown = unit.empty() || shown.find(unit) != std::string::npos;
            setup.changed.push_back(key + "=" + value + " became " + shown +
                                    (unitShown ? "" : " " + unit) + " (" + entry.name +
                                    " shows and plays it so)");
        }
    }
    if (setup.done.empty()) setup.done = "plug-in defaults";
    if (!setup.blend.atDefaults()) {
        setup.clap = std::make_unique<ClapInstance>(findClapLibrary(plugin.path()));
        setup.handOver();
        setup.done += "; Mix " + setup.blend.mixText() + " and Auto Output " +
                      setup.blend.autoText() + " through " + setup.clap->path();
    }
    return setup;
}

std::string describeInput(const AudioReader& input) {
    char length[64] = "unknown length";
    if (input.frames() >= 0)
        std::snprintf(length, sizeof length, "%.2f s",
                      static_cast<double>(input.frames()) / input.sampleRate());
    return describeFormat(input.format()) + ", " + (input.channels() == 1 ? "mono" : "stereo") +
           ", " + std::to_string(input.sampleRate()) + " Hz, " + length;
}

void writeAll(int to, const void* data, size_t size, const std::string& what) {
    for (size_t done = 0; done < size;) {
        const ssize_t put = write(to, static_cast<const char*>(data) + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw RenderError("cannot write " + what + ": " + std::strerror(errno));
        done += static_cast<size_t>(put);
    }
}

// An unnamed scratch file, gone when closed: what standard input or another pipe is copied
// into (libsndfile reads most formats only from a file it can seek in) and what standard
// output is written from (a header is completed only once the length is known).
class ScratchFile {
public:
    ScratchFile() : file(std::tmpfile()) {
        if (file == nullptr)
            throw RenderError(std::string("cannot make a scratch file: ") + std::strerror(errno));
    }
    ~ScratchFile() { std::fclose(file); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    int descriptor() const { return fileno(file); }
    // A name that opens the same file anew.
    std::string path() const { return "/dev/fd/" + std::to_string(descriptor()); }

    void copyFrom(int from, const std::string& what) { copy(from, descriptor(), what); }
    void copyFrom(const std::string& path) {
        int from;
        do from = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (from < 0 && errno == EINTR);
        if (from < 0) throw RenderError("cannot read " + path + ": " + std::strerror(errno));
        try {
            copy(from, descriptor(), path);
        } catch (...) {
            close(from);
            throw;
        }
        close(from);
    }
    void copyTo(int to, const std::string& what) {
        if (lseek(descriptor(), 0, SEEK_SET) != 0)
            throw RenderError("cannot write " + what + ": " + std::strerror(errno));
        copy(descriptor(), to, what);
    }

private:
    static void copy(int from, int to, const std::string& what) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t got = read(from, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw RenderError("cannot read " + what + ": " + std::strerror(errno));
            if (got == 0) return;
            writeAll(to, buffer.data(), static_cast<size_t>(got), what);
        }
    }
    FILE* file;
};

// Whether a file can be opened again and read from its start: a regular file or a disk. A
// pipe, a FIFO or a terminal, also by a name (/dev/stdin, <(...)), gives its data only once.
bool readableTwice(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISBLK(status.st_mode);
}

constexpr const char* kStandardInput = "standard input";
constexpr const char* kStandardOutput = "standard output";

struct Job {
    std::string input;
    std::string output;
};

// The output of a batch: the input's name in the folder, with the extension of --format or its
// own.
std::string outputInFolder(const RenderOptions& options, const std::string& input) {
    const auto slash = input.find_last_of('/');
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    if (!options.format.empty()) {
        const auto dot = name.find_last_of('.');
        if (dot != std::string::npos && dot > 0) name.resize(dot);
        name += "." + lowered(options.format);
    }
    return options.outputDir + (options.outputDir.back() == '/' ? "" : "/") + name;
}

void makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            throw RenderError("cannot make the folder " + part + ": " + std::strerror(errno));
        if (slash == std::string::npos) break;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw RenderError("cannot render into " + path + ": it is not a folder");
}

struct Rendered {
    int64_t frames = 0;
    std::string report;
    std::string shortfall;  // what is missing from a cut-short input; empty when it was whole
    std::string levelMatch;  // --match-level's outcome
};

// --match-level for one input: trial renders into a scratch float file, each from a fresh
// plug-in with the user's settings and the Output tried, measured against the input. Sets the
// Output found on `setup`'s plug-in and says what it did.
std::string matchOutputLevel(const RenderOptions& options, Setup& setup, const std::string& input,
                             const std::string& inputName, int channels) {
    AudioReader original(input, inputName);
    const double target = loudnessOf(original);
    if (!std::isfinite(target))
        return "--match-level, " + inputName + ": too quiet to measure; Output left as set";
    const auto output = setup.catalog->find("output");
    if (!output) throw RenderError("the plug-in has no Output to match the level with");
    const ParameterValues range = readParameterValues(*setup.plugin, *output);
    auto setOutput = [&output](PluginInstance& plugin, double decibels) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", decibels);
        plugin.setParameterText(*output, text);
        return static_cast<double>(plainValue(plugin, *output));
    };
    auto renderAt = [&](double decibels) {
        Setup trial = setUp(options);
        setOutput(*trial.plugin, decibels);
        trial.handOver();
        AudioReader from(input, inputName);
        ScratchFile scratch;
        AudioWriter to(scratch.descriptor(), "a scratch file", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                       channels, from.sampleRate());
        ProgressBar silent(-1, from.sampleRate(), false);
        renderThrough(trial.target(), from, to, {options.blockSize, options.latencyCompensation, channels},
                      silent);
        to.finish();
        AudioReader rendered(scratch.path(), "a scratch file");
        return loudnessOf(rendered);
    };
    const LevelMatch match =
        matchLevel(target, plainValue(*setup.plugin, *output),
                   std::min(range.plainLowest, range.plainHighest),
                   std::max(range.plainLowest, range.plainHighest), renderAt);
    if (!std::isfinite(match.loudness))
        return "--match-level, " + inputName +
               ": its render is too quiet to measure; Output left as set";
    setOutput(*setup.plugin, match.output);
    setup.handOver();
    return "--match-level, " + inputName + ": " + describeMatch(target, match);
}

Rendered renderOne(const RenderOptions& options, Setup& setup, const Job& job,
                   ProgressBar& progress) {
    PluginInstance& plugin = *setup.plugin;
    const bool fromPipe = job.input == "-";
    const bool toPipe = job.output == "-";
    const std::string inputName = fromPipe ? kStandardInput : job.input;
    const std::string outputName = toPipe ? kStandardOutput : job.output;
    // libsndfile opens a file more than once; what can be read only once is copied first.
    std::unique_ptr<ScratchFile> inputCopy;
    if (fromPipe || !readableTwice(job.input)) {
        inputCopy = std::make_unique<ScratchFile>();
        if (fromPipe) inputCopy->copyFrom(STDIN_FILENO, kStandardInput);
        else inputCopy->copyFrom(job.input);
    }
    AudioReader input(inputCopy ? inputCopy->path() : job.input, inputName);
    const int channels = input.channels() == 1 && !options.stereo ? 1 : 2;
    if (!toPipe) refuseDirectory(job.output);
    const int format = outputFormatFor(toPipe ? "-" : job.output, input.format(), channels,
                                       input.sampleRate(),
                                       toPipe && options.format.empty() ? "wav" : options.format);
    if (!fromPipe && !toPipe) refuseToOverwrite(job.input, job.output, "output");
    const auto existing = options.force ? OutputFile::Existing::Replace : OutputFile::Existing::Refuse;
    std::unique_ptr<OutputFile> file;
    std::unique_ptr<ScratchFile> outputCopy;
    if (toPipe) outputCopy = std::make_unique<ScratchFile>();
    else file = std::make_unique<OutputFile>(job.output, existing);
    // After the output is claimed, so that a file a batch skips is not measured in vain.
    const std::string levelMatch =
        options.matchLevel
            ? matchOutputLevel(options, setup, inputCopy ? inputCopy->path() : job.input, inputName,
                               channels)
            : std::string();

    AudioWriter writer(toPipe ? outputCopy->descriptor() : file->descriptor(), outputName, format,
                       channels, input.sampleRate());
    const RenderSettings render{options.blockSize, options.latencyCompensation, channels};
    const int64_t frames = renderThrough(setup.target(), input, writer, render, progress);
    writer.finish();
    if (toPipe) outputCopy->copyTo(STDOUT_FILENO, kStandardOutput);
    else file->commit();
    Rendered done{frames, {}, {}, levelMatch};
    if (input.promisedFrames() > frames || !input.readProblem().empty())
        done.shortfall = describeShortfall(inputName, input.promisedFrames(), frames,
                                           input.sampleRate(), input.readProblem());
    done.report = "rendered: " + inputName + " (" + describeInput(input) + ")\n      to: " +
                  outputName + " (" + describeFormat(format) + ", " +
                  (channels == 1 ? "mono" : "stereo") + ", " + std::to_string(frames) +
                  " frames, block size " + std::to_string(options.blockSize) + ", " +
                  (options.latencyCompensation
                       ? "latency of " + std::to_string(plugin.latency()) + " samples compensated"
                       : "latency kept") +
                  ")";
    return done;
}

// Frames and sample rate of a file as its header says, for the progress display; nothing known
// for standard input, a pipe (whose header this would take away) or a file that cannot be read.
SF_INFO headerOf(const std::string& path) {
    SF_INFO info{};
    if (path == "-" || !readableTwice(path)) return info;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return SF_INFO{};
    sf_close(file);
    if (!info.seekable) info.frames = 0;
    return info;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    return text;
}

// How the files of a batch went, by input.
struct BatchTally {
    std::vector<std::string> rendered, skipped, cutShort, failed;

    bool allRendered() const { return skipped.empty() && cutShort.empty() && failed.empty(); }

    std::string summary(size_t total, const std::string& folder) const {
        std::string text = "rendered " + std::to_string(rendered.size() + cutShort.size()) +
                           " of " + std::to_string(total) + " files into " + folder;
        if (!cutShort.empty()) text += "; cut short (what is there rendered): " + joined(cutShort);
        if (!skipped.empty())
            text += skipped.size() == 1
                        ? "; skipped, as its output exists (--force replaces it): "
                        : "; skipped, as their outputs exist (--force replaces them): ";
        text += joined(skipped);
        if (!failed.empty()) text += "; failed: " + joined(failed);
        return text;
    }

    // Said if a signal ends the batch before `next`.
    std::string interrupted(const std::vector<std::string>& inputs, size_t next,
                            const std::string& folder) const {
        std::vector<std::string> done = rendered;
        done.insert(done.end(), cutShort.begin(), cutShort.end());
        // On a terminal the note starts below the progress line and the echoed ^C.
        std::string text = std::string(isatty(STDERR_FILENO) == 1 ? "\n" : "") + kProgram +
                           ": interrupted: rendered " +
                           std::to_string(done.size()) + " of " + std::to_string(inputs.size()) +
                           " files into " + folder + (done.empty() ? "" : ": " + joined(done));
        std::vector<std::string> left;
        for (size_t i = 0; i < inputs.size(); ++i)
            if (i >= next || std::count(skipped.begin(), skipped.end(), inputs[i]) +
                                     std::count(failed.begin(), failed.end(), inputs[i]) > 0)
                left.push_back(inputs[i]);
        if (!left.empty()) text += "; not rendered: " + joined(left);
        return text + "\n";
    }
};

int run(const RenderOptions& options) {
    // With the audio or the state on standard output, the report goes to standard error.
    FILE* const reportTo = options.output == "-" || options.saveState == "-" ? stderr : stdout;
    auto say = [&options, reportTo](const std::string& line) {
        if (!options.quiet) std::fprintf(reportTo, "%s\n", line.c_str());
    };
    Setup setup = setUp(options);
    PluginInstance& plugin = *setup.plugin;
    for (const auto& change : setup.changed)
        std::fprintf(stderr, "%s: note: %s\n", kProgram, change.c_str());
    if (options.matchLevel && !options.inputs.empty())
        for (const auto& [key, value] : options.settings)
            if (setup.catalog->find(key) == setup.catalog->find("output"))
                std::fprintf(stderr, "%s: note: --match-level sets Output for each file; %s=%s is "
                             "only where its search starts\n", kProgram, key.c_str(), value.c_str());

    if (options.list) {
        std::fprintf(reportTo, "%s", listParametersAndPresets(plugin, *setup.catalog, blendListing(setup.blend)).c_str());
        if (options.inputs.empty() && options.saveState.empty()) return 0;
        std::fprintf(reportTo, "\n");
    }
    const auto existing = options.force ? OutputFile::Existing::Replace : OutputFile::Existing::Refuse;
    const bool stateToPipe = options.saveState == "-";
    if (!stateToPipe) {
        for (const auto& input : options.inputs)
            if (!options.saveState.empty() && input != "-")
                refuseToOverwrite(input, options.saveState, "state");
        if (!options.saveState.empty()) checkReplaceable(options.saveState, existing);
    }
    // The state as set up, before any audio moves the meters.
    const std::vector<uint8_t> state =
        options.saveState.empty() ? std::vector<uint8_t>{} : setup.state();

    // A file that will not be replaced is said before any work.
    if (options.outputDir.empty() && !options.inputs.empty() && options.output != "-") {
        refuseDirectory(options.output);
        if (options.inputs[0] != "-") refuseToOverwrite(options.inputs[0], options.output, "output");
        checkReplaceable(options.output, existing);
    }
    say("plug-in: " + describePlugin(plugin));
    say("settings: " + setup.done);

    std::vector<Job> jobs;
    if (options.outputDir.empty()) {
        if (!options.inputs.empty()) jobs.push_back({options.inputs[0], options.output});
    } else {
        makeFolders(options.outputDir);
        for (const auto& input : options.inputs) jobs.push_back({input, outputInFolder(options, input)});
    }
    const bool batch = !options.outputDir.empty();
    // One progress display for all the files; its speed is reckoned at the first one's rate.
    int64_t total = 0;
    int rate = 0;
    for (const auto& job : jobs) {
        const SF_INFO header = headerOf(job.input);
        total += header.frames;
        if (rate == 0) rate = header.samplerate;
    }
    ProgressBar progress(total > 0 ? total : -1, rate, !options.quiet);
    BatchTally tally;
    bool whole = true;
    std::set<std::string> written;
    if (batch) handleInterruptions();
    for (size_t j = 0; j < jobs.size(); ++j) {
        const Job& job = jobs[j];
        if (batch) setInterruptionNote(tally.interrupted(options.inputs, j, options.outputDir));
        try {
            // Two inputs of the same name would land on one output.
            if (batch && !written.insert(followLinks(job.output)).second)
                throw RenderError("not rendering " + job.input + ": " + job.output +
                                  " is the output of an earlier file of this batch");
            // Every file starts from the same settings and a clean plug-in.
            Setup fresh = setUp(options);
            const Rendered done = renderOne(options, fresh, job, progress);
            progress.nextFile(done.frames);
            if (!done.levelMatch.empty()) {
                progress.finish();
                std::fprintf(stderr, "%s: %s\n", kProgram, done.levelMatch.c_str());
            }
            if (!batch) {
                progress.finish();
                say(done.report);
            }
            if (!done.shortfall.empty()) {
                progress.finish();
                std::fprintf(stderr, "%s: %s\n", kProgram, done.shortfall.c_str());
                whole = false;
            }
            (done.shortfall.empty() ? tally.rendered : tally.cutShort).push_back(job.input);
        } catch (const std::exception& e) {
            if (!batch) throw;
            progress.finish();
            std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
            (dynamic_cast<const OutputExists*>(&e) ? tally.skipped : tally.failed).push_back(job.input);
        }
    }
    setInterruptionNote({});
    if (stateToPipe) {
        writeAll(STDOUT_FILENO, state.data(), state.size(), kStandardOutput);
        say("state: standard output (" + std::to_string(state.size()) + " bytes)");
    } else if (!options.saveState.empty()) {
        writeWholeFile(options.saveState, state.data(), state.size(), existing);
        say("state: " + options.saveState + " (" + std::to_string(state.size()) + " bytes)");
    }
    progress.finish();
    if (batch) {
        const std::string summary = tally.summary(jobs.size(), options.outputDir);
        if (!tally.allRendered()) {
            std::fprintf(stderr, "%s: %s\n", kProgram, summary.c_str());
            return 1;
        }
        say(summary);
    }
    return whole ? 0 : 1;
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
