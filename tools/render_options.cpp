/*
 * Turns the command line into a RenderOptions, or throws UsageError with the text to show. One
 * pass over argv separates options from file names and stores each option as it is met. What the
 * names stand for is settled only after the pass, because -o may come before or after them. A
 * value is checked beside its option, combinations at the end. Parameter ids, presets and paths
 * are kept as text and not looked up here.
 */
#include "tools/render_options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "tools/audio_file.h"

// The extern declaration in the header gives this external linkage; a const pointer at namespace
// scope would otherwise be private to this file, and other users would fail to link.
const char* const kRenderVersion = VELVETRON_VERSION;

// The plain and the raw literals are joined at compile time, so VELVETRON_VERSION must be a string
// literal. The raw text ends at the first closing parenthesis followed by a double quote, so the
// help must not contain that pair. Its --block-size limits and default repeat parseBlockSize and
// RenderOptions; change them together.
const char* const kRenderUsage =
    "velvetron-render " VELVETRON_VERSION R"(, the offline host of the Velvetron plug-in

Usage: velvetron-render [OPTIONS] INPUT OUTPUT
       velvetron-render [OPTIONS] -o DIR INPUT...
       velvetron-render [OPTIONS] --list
       velvetron-render [OPTIONS] --save-state FILE

Renders sound files through the Velvetron VST 2.4 plug-in, driving it as a host does.
INPUT is any file libsndfile reads (WAV, FLAC, AIFF, ...), mono or stereo. A mono input gives a
mono output: the stereo plug-in's left output with the file on both inputs, as the "Velvetron
Mono" LV2 plug-in does (--stereo gives both channels). OUTPUT is in the format of --format, else
of its extension (.wav, .flac, .aiff), with the input's sample encoding where that format has it
(else 24-bit PCM). "-" reads standard input or writes standard output (WAV unless --format says).
OUTPUT is written only when complete, never replaces INPUT, and replaces an existing file only
with --force (never a read-only one); a symbolic link is written through to its file.

Several inputs need -o DIR: each is rendered into DIR under its own name, with the extension of
--format or its own. A file that fails is reported and the others are still rendered; the exit
status then is 1. The summary names the files skipped because their output exists, and an
interrupted batch says which files it rendered. An input cut short is rendered as far as it goes
and also gives the exit status 1.

Options:
  -o, --output-dir DIR   render every INPUT into the folder DIR (made if missing)
  --format FORMAT        output format: wav, flac or aiff
  -f, --force, -y        replace existing output files (read-only ones are still refused)
  --stereo               two output channels also for a mono input
  --preset NAME|NUMBER   select a factory preset by its name, its LV2 name (vocal-gold) or its
                         number as --list shows it (1 to 6)
  --set ID=VALUE         set a parameter to a value as --list shows it, in its own units and
                         words, any case: drive=12, output=-3dB, glow=50, engine=beauty,
                         flair=on, deess=off; a choice also by its index (engine=0)
                         (repeatable; applied after --load-state and --preset, in order;
                         a value the parameter cannot take as given is reported with the
                         value it became; readouts such as glow and vu cannot be set)
                         mix=50 (0 to 100 %) and auto=on (Auto Output) render through the
                         CLAP plug-in (Velvetron.clap, beside the VST 2.4 library or where
                         CLAP hosts look), which has them; at mix=100 and auto=off the VST 2.4
                         plug-in renders as ever; --save-state then keeps them, --load-state
                         takes them from a state that has them
  --match-level          set Output, per file, so that the output is as loud as the input
                         (ITU-R BS.1770 integrated loudness, within 0.1 LU): renders with
                         the settings above, measures, sets Output and renders again; the
                         Output used is reported on standard error, also with --quiet. It
                         overrides the Output of --set, --preset and --load-state, which
                         only start the search (--save-state keeps them); where Output's
                         range (-24 to +6 dB) does not reach, the miss is reported
  --load-state FILE      restore a saved plug-in state first
  --save-state FILE      save the plug-in state after the settings above (- writes it to
                         standard output)
  --list                 list the parameters with their ranges and values, the readouts and
                         the presets
  --block-size N         frames per processing block (1 to 65536, default 512)
  --no-latency-compensation
                         keep the plug-in's delay (by default it is trimmed from the start and
                         the tail is flushed, so the output lines up with the input)
  --plugin PATH          the plug-in library; without it Velvetron.so is looked for where
                         hosts look: beside this program (a build folder), the folders in
                         LXVST_PATH (else VST_PATH), ~/.vst, /usr/local/lib/vst,
                         /usr/lib/vst, then ../lib/vst from this program; the one loaded
                         is named in the report
  -q, --quiet            print nothing but errors (no progress display, no report)
  -h, --help             show this help
  --version              show the version

On a terminal a progress display shows the time so far, the time left and the speed.
)";

namespace {

// Accepts what strtol does, so leading blanks and a plus sign pass: "+512" gives 512. "512k" fails
// because parsing stops at the k, and "0" and "65537" are out of range.
int32_t parseBlockSize(const std::string& text) {
    // strtol sets errno on overflow but does not clear it on success, so an older error would make
    // a good number fail the test below.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 65536)
        throw UsageError("--block-size needs a whole number from 1 to 65536, not '" + text + "'");
    return static_cast<int32_t>(value);
}

}  // namespace

// A repeated option overwrites its earlier value, except --set, which adds to the list. An option
// that needs a value takes the next argument whatever it looks like: "--save-state -" works, and
// "--preset --list" asks for a preset called --list.
RenderOptions parseRenderOptions(int argc, char** argv) {
    RenderOptions options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is shorter than two characters and so counts as a name, the one for a
        // standard stream.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            // From here on a name may start with a dash: "-- -take.wav out.wav" gives two names.
            optionsEnded = true;
            continue;
        }
        // --name=value is the same as --name value.
        std::string name = arg;
        // Tells an empty value from none: "--force=" has an inline value, though an empty one, and
        // is refused, while "--force" passes.
        std::optional<std::string> inlineValue;
        // Only long options are split at an equals sign; "-o=DIR" stays whole and ends as an
        // unknown option.
        if (arg.rfind("--", 0) == 0) {
            // The first equals sign splits, so "--set=drive=12" becomes --set with the value
            // "drive=12".
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        // Advances the loop's own i when it takes the next argument, so that argument is not read
        // again as an option or a name. Call it once per option: without an inline value, a second
        // call would take one more argument.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) throw UsageError(name + " needs a value");
            return argv[++i];
        };
        auto noValue = [&] {
            if (inlineValue) throw UsageError(name + " takes no value");
        };
        if (name == "-o" || name == "--output-dir") {
            options.outputDir = value();
            // The checks after the loop read an empty outputDir as no -o at all, so an empty
            // folder name has to be stopped here.
            if (options.outputDir.empty()) throw UsageError(name + " needs a folder");
        } else if (name == "--format") {
            options.format = value();
            if (!knownOutputFormat(options.format))
                throw UsageError("--format takes wav, flac or aiff, not '" + options.format + "'");
        } else if (name == "-f" || name == "--force" || name == "-y" || name == "--yes") {
            noValue();
            options.force = true;
        } else if (name == "--stereo") {
            noValue();
            options.stereo = true;
        } else if (name == "--match-level") {
            noValue();
            options.matchLevel = true;
        } else if (name == "--preset") {
            options.preset = value();
        } else if (name == "--set") {
            const std::string setting = value();
            // The id is required, but the value may be empty or hold more equals signs: "x=1=2"
            // gives the id "x" and the value "1=2".
            const auto eq = setting.find('=');
            if (eq == std::string::npos || eq == 0)
                throw UsageError("--set needs ID=VALUE, not '" + setting + "'");
            options.settings.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
        } else if (name == "--load-state") {
            options.loadState = value();
        } else if (name == "--save-state") {
            options.saveState = value();
        } else if (name == "--block-size") {
            options.blockSize = parseBlockSize(value());
        } else if (name == "--plugin") {
            options.plugin = value();
        } else if (name == "--no-latency-compensation") {
            noValue();
            options.latencyCompensation = false;
        } else if (name == "--list") {
            noValue();
            options.list = true;
        } else if (name == "--quiet" || name == "-q") {
            noValue();
            options.quiet = true;
        } else if (name == "--help" || name == "-h") {
            // The loop goes on, so a bad argument after --help is still reported as an error.
            noValue();
            options.help = true;
        } else if (name == "--version") {
            noValue();
            options.version = true;
        } else {
            // For "--bogus=3" the message names --bogus without its value. Joined short options
            // such as "-qf" end here too.
            throw UsageError("unknown option " + name);
        }
    }
    // Leaves before the names are counted, so --help works alone; inputs and output stay empty
    // even if names were given.
    if (options.help || options.version) return options;
    // This test comes before the count of two, or "-o DIR a.wav b.wav" would take b.wav as the
    // output instead of a second input.
    if (!options.outputDir.empty()) {
        if (positional.empty()) throw UsageError("give the files to render into " + options.outputDir);
        options.inputs = positional;
    } else if (positional.size() == 2) {
        options.inputs = {positional[0]};
        options.output = positional[1];
    } else if (positional.size() == 1) {
        throw UsageError("give both INPUT and OUTPUT (or -o DIR to render into a folder)");
    } else if (positional.size() > 2) {
        // The last name is not taken as the output: with a shell's *.wav it is a recording.
        throw UsageError("several inputs need -o DIR, the folder to render them into");
    } else if (!options.list && options.saveState.empty()) {
        throw UsageError("nothing to do: give INPUT and OUTPUT, -o DIR INPUT..., --list or "
                         "--save-state FILE");
    }
    if (options.saveState == "-" && options.output == "-")
        throw UsageError("--save-state - and the output - would both go to standard output");
    if (!options.outputDir.empty())
        for (const auto& input : options.inputs)
            if (input == "-")
                throw UsageError("standard input (-) has no name to keep in a folder: give "
                                 "- OUTPUT");
    return options;
}
