#include "tools/render_options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

const char* const kRenderUsage =
    R"(Usage: velvetron-render [OPTIONS] INPUT OUTPUT
       velvetron-render [OPTIONS] --list
       velvetron-render [OPTIONS] --save-state FILE

Renders a sound file through the Velvetron VST 2.4 plug-in, driving it as a host does.
INPUT is any file libsndfile reads (WAV, FLAC, AIFF, ...), mono or stereo; a mono file is fed to
both channels. OUTPUT is stereo, in the format of its extension (.wav, .flac, .aiff) and the input's
sample encoding where that format has it (else 24-bit PCM). OUTPUT is written only when complete
and never replaces INPUT.

Options:
  --preset NAME|NUMBER   select a factory preset (see --list)
  --set ID=VALUE         set a parameter in its own units, e.g. --set drive=12 --set engine=Beast
                         (repeatable; applied after --load-state and --preset, in order)
  --load-state FILE      restore a saved plug-in state first
  --save-state FILE      save the plug-in state after the settings above
  --list                 list the parameters with their ranges and values, and the presets
  --block-size N         frames per processing block (1 to 65536, default 512)
  --no-latency-compensation
                         keep the plug-in's delay (by default it is trimmed from the start and
                         the tail is flushed, so the output lines up with the input)
  --plugin PATH          the plug-in library (default: Velvetron.so next to this program or
                         in ../lib/vst, else the one this program was built with)
  -q, --quiet            print nothing but errors
  -h, --help             show this help
)";

namespace {

int32_t parseBlockSize(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 65536)
        throw UsageError("--block-size needs a whole number from 1 to 65536, not '" + text + "'");
    return static_cast<int32_t>(value);
}

}  // namespace

RenderOptions parseRenderOptions(int argc, char** argv) {
    RenderOptions options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value is the same as --name value.
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) throw UsageError(name + " needs a value");
            return argv[++i];
        };
        auto noValue = [&] {
            if (inlineValue) throw UsageError(name + " takes no value");
        };
        if (name == "--preset") {
            options.preset = value();
        } else if (name == "--set") {
            const std::string setting = value();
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
            noValue();
            options.help = true;
        } else {
            throw UsageError("unknown option " + name);
        }
    }
    if (options.help) return options;
    if (positional.size() == 2) {
        options.input = positional[0];
        options.output = positional[1];
    } else if (positional.size() == 1) {
        throw UsageError("give both INPUT and OUTPUT");
    } else if (positional.size() > 2) {
        throw UsageError("too many files: give INPUT and OUTPUT");
    } else if (!options.list && options.saveState.empty()) {
        throw UsageError("nothing to do: give INPUT and OUTPUT, --list or --save-state FILE");
    }
    return options;
}
