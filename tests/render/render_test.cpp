// velvetron-render driven as a user drives it: real files in a scratch directory, the built
// program started as a separate process, its exit status, messages and files checked.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/loudness.h"

// Checks the renderer from the outside: a test synthesises input files in a scratch directory,
// starts the program as a child process, and compares its exit status, printed text and output
// files with exact expectations. The path through most tests is testSignal to writeAudio to render
// to readAudio, with chunkPlainValue looking inside saved states instead of audio. Parameterised
// tests walk tables of cases, in which "@" stands for the scratch directory. Tests that must
// interrupt or watch a running render start the child themselves, because runProgram returns only
// after the child has ended. The declaration here gives those starts the test process's own
// environment to pass on.
extern char** environ;

namespace {

// The status stays -1 when the program could not be started, is 0 to 255 for a normal exit, and is
// 128 plus the signal number when a signal ended it. A segmentation fault, signal 11, therefore
// reads as 139, which lets a test tell a crash from an orderly refusal.
struct RenderRun {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, so a test that needs the file has to
// check its size or content too. Binary mode and the stream buffer iterators keep each byte, zeros
// and newlines included, which state chunks and raw samples rely on.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One object owns one directory: the constructor makes it and the destructor removes it with
// whatever the test or the renderer left inside. Keep the object alive until the last file has
// been read back, and pass it by reference, since a copy would remove the same directory when it
// goes out of scope.
class ScratchDirectory {
public:
    ScratchDirectory() {
        // A writable array rather than a pointer to a literal, because mkdtemp replaces the six X
        // characters in place and returns the same buffer, which is then copied into the string
        // member.
        char pattern[] = "/tmp/velvetron-render-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ScratchDirectory() { std::system(("rm -rf '" + path + "'").c_str()); }
    // Joins with a slash and does not touch the disk, so the name may be of a file yet to be made.
    // The operator binds tighter than +, so "sox '" + scratch / "out.wav" + "'" builds the path
    // first and then the text around it.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Takes a snapshot that tests compare before and after a run to find leftovers. Hidden names
    // are included, which matters because partial outputs start with a dot. It does not descend: a
    // subdirectory counts as one name whatever it holds. A directory that cannot be opened gives
    // an empty set.
    std::set<std::string> files() const {
        std::set<std::string> names;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.insert(entry->d_name);
            closedir(dir);
        }
        return names;
    }
    std::string path;
};

// Runs `program` with `args` and the environment `env`, stdin from /dev/null, stdout and stderr
// caught in files.
RenderRun runProgram(const std::string& program, const std::vector<std::string>& args,
                     char* const* env) {
    // Files rather than pipes catch the output, so the child can write any amount while the parent
    // sits in waitpid; with a pipe the child could fill it and block for good. The pid keeps test
    // processes that run side by side apart, and calls within one process reuse the names one
    // after another.
    const std::string outPath = "/tmp/" + std::to_string(getpid()) + "-render.out";
    const std::string errPath = "/tmp/" + std::to_string(getpid()) + "-render.err";
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, so that vector must not grow or go away
    // before the child is started. The closing null pointer is how the child finds the end of its
    // arguments.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads standard input without being meant to sees its end at once and the test
    // goes on, where a terminal would keep it waiting. Cases that need input put their own
    // redirection in the shell prefix, which takes effect later and replaces this one.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    RenderRun run;
    if (posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), env) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Folds both ways of ending into one number: exit code 1 stays 1, and SIGTERM, signal 15,
        // becomes 143.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readText(outPath);
    run.err = readText(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return run;
}

// Runs the built renderer with `args`. A shell command given as `shellPrefix` runs first in the
// same shell (to set limits).
RenderRun render(const std::vector<std::string>& args, const std::string& shellPrefix = {}) {
    if (shellPrefix.empty()) return runProgram(VELVETRON_RENDER, args, environ);
    // With sh -c, the first word after the script becomes $0 and the rest "$@", so names with
    // spaces arrive unsplit. The exec replaces the shell, so limits and redirections set by the
    // prefix carry over to the renderer, and its exit status or signal is what runProgram sees. A
    // prefix that ends in exit or in its own exec keeps this last command from being reached.
    std::vector<std::string> all{"-c", shellPrefix + "; exec \"$0\" \"$@\"", VELVETRON_RENDER};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("/bin/sh", all, environ);
}

// `format` holds libsndfile's combined container and encoding bits, so comparing it checks both at
// once. A default-made object, which readAudio returns for a file it cannot open, has 0 channels;
// frames() then answers 0 instead of dividing by zero.
struct Audio {
    int channels = 0, rate = 0, format = 0;
    std::vector<float> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Returns nothing because ASSERT_NE needs a void function. A failure is recorded and ends this
// helper only; the calling test carries on and fails further at its own checks.
void writeAudio(const std::string& path, const Audio& audio) {
    SF_INFO info{};
    info.channels = audio.channels;
    info.samplerate = audio.rate;
    info.format = audio.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // Makes libsndfile clamp a value outside the range of an integer format to its limit when
    // converting from float, rather than let it wrap round to the other sign.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(file, audio.samples.data(), static_cast<sf_count_t>(audio.frames()));
    sf_close(file);
}

Audio readAudio(const std::string& path) {
    SF_INFO info{};
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return audio;
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.format = info.format;
    // The buffer is sized from the frame count the header gives, times the channels, since
    // sf_readf_float counts in frames: 3000 stereo frames need 6000 floats. Integer formats come
    // back scaled to the range from -1 to 1, so one comparison serves all the formats under test.
    audio.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(file, audio.samples.data(), info.frames);
    sf_close(file);
    return audio;
}

// Noise with bursts and a few silent stretches, quantised to 16 bits so that every file
// format under test holds it exactly.
Audio testSignal(int channels, int rate, int format, size_t frames) {
    Audio audio{channels, rate, format, std::vector<float>(frames * channels)};
    // A fixed seed makes the signal the same in each run and each test, so two renders of equally
    // made inputs can be compared sample for sample.
    uint32_t state = 12345;
    for (size_t i = 0; i < audio.samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The upper 16 bits of the state are read as a signed number from -32768 to 32767. Halving
        // gives -16384 to 16383, and dividing by 32768 lands on a 16-bit step between -0.5 and
        // just under 0.5. A state whose upper half is 0x8000 gives -32768, then -16384, then
        // exactly -0.5.
        const int sample = static_cast<int16_t>(state >> 16);
        // Works on frames, so the channels fall silent together: of each 10000 frames, 6000 to
        // 7999 are zero. Frame 6500 gives 6500 / 2000 = 3 and is quiet; frame 8000 gives 4 and
        // sounds again. A signal of 6000 frames or fewer has no silent stretch.
        const bool quiet = (i / channels / 2000) % 5 == 3;
        audio.samples[i] = quiet ? 0.0f : static_cast<float>(sample / 2) / 32768.0f;
    }
    return audio;
}

// The state chunk's plain value for a parameter id.
float chunkPlainValue(const std::string& chunk, const std::string& id) {
    // Skips the header: four bytes of tag, four of version and four of entry count. What follows
    // is a run of entries, each made of a length byte, the id, a 4-byte plain float and a 4-byte
    // normalised one.
    size_t p = 12;
    while (p < chunk.size()) {
        const size_t length = static_cast<uint8_t>(chunk[p]);
        // The id's length is compared as well, so an id counts as found only when it matches
        // whole.
        if (chunk.compare(p + 1, length, id) == 0 && length == id.size()) {
            float value;
            std::memcpy(&value, chunk.data() + p + 1 + length, 4);
            return value;
        }
        // Steps over the length byte, the id and the two floats. An entry for "drive" takes 1 + 5
        // + 8 = 14 bytes, so from offset 12 the next one starts at 26.
        p += 1 + length + 8;
    }
    // Far outside the values the tests expect, so an id absent from the chunk fails the comparison
    // instead of passing for a parameter at 0.
    return -1000.0f;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Puts the lowest byte first whatever the byte order of the machine: 3 becomes the bytes 03 00 00
// 00. The shift binds tighter than the mask, so each turn of the loop takes one whole byte.
std::string littleEndian(uint32_t v) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(v >> shift & 0xff);
    return out;
}

// A state chunk of the given format version holding these ids, each at plain and normalised 0.
std::string stateChunk(uint32_t version, const std::vector<std::string>& ids) {
    // Builds the layout chunkPlainValue walks, with a 4-byte zero closing it. The id length goes
    // into a single byte, so ids must stay under 256 characters. With "output" and "drive" the
    // chunk is 12 + 15 + 14 + 4 = 45 bytes long.
    std::string chunk = "MPCP" + littleEndian(version) + littleEndian(static_cast<uint32_t>(ids.size()));
    for (const auto& id : ids) chunk += static_cast<char>(id.size()) + id + std::string(8, '\0');
    return chunk + littleEndian(0);
}

// Counts newline characters, so a last line without one is not counted. The one-line error checks
// thereby also demand that the message ends its line.
size_t lineCount(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// ---- Power off: the output is the input, sample for sample --------------------------------

struct PassCase {
    const char* file;
    int format;
    int channels;
    int rate;
    int blockSize;
    bool stereo;  // --stereo: a mono input gives two channels
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.file << ", " << c.channels << " channels, " << c.rate << " Hz, block " << c.blockSize
        << (c.stereo ? ", --stereo" : "");
}

class PowerOffRender : public ::testing::TestWithParam<PassCase> {};

// The comparison is exact because the input sits on 16-bit steps that the tested formats hold
// without rounding. Its 12345 frames are no multiple of the larger block sizes, so the last block
// is a partial one: blocks of 512 leave 57 frames and blocks of 31 leave 7.
TEST_P(PowerOffRender, OutputIsTheInputWhenLatencyIsCompensated) {
    const PassCase c = GetParam();
    ScratchDirectory scratch;
    const Audio input = testSignal(c.channels, c.rate, c.format, 12345);
    writeAudio(scratch / c.file, input);
    const std::string output = scratch / (std::string("out-") + c.file);
    std::vector<std::string> args{"--set", "power=0", "--block-size", std::to_string(c.blockSize),
                                  scratch / c.file, output};
    if (c.stereo) args.insert(args.begin(), "--stereo");
    const RenderRun run = render(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio rendered = readAudio(output);
    // Mono stays mono (the stereo plug-in's left output), unless --stereo asks for two.
    const int channels = c.stereo ? 2 : c.channels;
    ASSERT_EQ(rendered.channels, channels);
    EXPECT_EQ(rendered.rate, c.rate);
    // Same container and sample encoding as the input (float WAV with the plain float tag).
    EXPECT_EQ(rendered.format, c.format);
    ASSERT_EQ(rendered.frames(), input.frames());
    size_t mismatches = 0;
    // Output samples are stepped by output channels and input samples by input channels, as the
    // two may differ. For mono with --stereo, frame 10 compares rendered samples 20 and 21 both
    // with input sample 10; for stereo input each side is compared with its own.
    for (size_t i = 0; i < input.frames(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            mismatches += rendered.samples[channels * i + ch] !=
                          input.samples[i * c.channels + (c.channels == 2 ? ch : 0)];
    EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndBlocks, PowerOffRender,
    ::testing::Values(PassCase{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 512, false},
                      PassCase{"mono.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 64, false},
                      PassCase{"mono2.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 64, true},
                      PassCase{"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 96000, 1, false},
                      PassCase{"pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 44100, 31, false},
                      PassCase{"pcm24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 8000, 4096, false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique within the suite. "pcm24.flac" at block size 31 becomes "pcm24_flac_block31"; the
        // extension left in the name tells it from the AIFF case.
        std::string name = info.param.file;
        name[name.find('.')] = '_';
        return name + "_block" + std::to_string(info.param.blockSize);
    });

// The mono output is the stereo plug-in's left output with the file on both inputs, as the
// mono LV2 plug-in gives it.
TEST(RenderProcessing, MonoOutputIsTheLeftOfTheStereoRender) {
    ScratchDirectory scratch;
    writeAudio(scratch / "in.wav", testSignal(1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 9000));
    ASSERT_EQ(render({"--preset", "Vocal Gold", scratch / "in.wav", scratch / "mono.wav"}).status, 0);
    ASSERT_EQ(render({"--preset", "Vocal Gold", "--stereo", scratch / "in.wav", scratch / "two.wav"})
                  .status,
              0);
    const Audio mono = readAudio(scratch / "mono.wav"), two = readAudio(scratch / "two.wav");
    ASSERT_EQ(mono.channels, 1);
    ASSERT_EQ(two.channels, 2);
    ASSERT_EQ(mono.frames(), two.frames());
    size_t mismatches = 0;
    // In the interleaved stereo file the left sample of frame i stands at 2 * i. Exact equality is
    // asked for, so a mono output made by mixing both sides would fail unless both were the same.
    for (size_t i = 0; i < mono.frames(); ++i) mismatches += mono.samples[i] != two.samples[2 * i];
    EXPECT_EQ(mismatches, 0u);
}

TEST(RenderLatency, WithoutCompensationTheOutputIsDelayedBy31Samples) {
    ScratchDirectory scratch;
    const Audio input = testSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 5000);
    writeAudio(scratch / "in.wav", input);
    const RenderRun run = render({"--set", "power=0", "--no-latency-compensation",
                                     scratch / "in.wav", scratch / "out.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio rendered = readAudio(scratch / "out.wav");
    ASSERT_EQ(rendered.frames(), input.frames());
    // Counted in frames, so the interleaved stereo data shifts by twice as much: samples 0 to 61
    // must be zero and sample 62 must equal input sample 0. As the output has the input's length,
    // the last 31 input frames do not appear in it.
    constexpr size_t kDelay = 31;
    size_t mismatches = 0;
    for (size_t i = 0; i < rendered.samples.size(); ++i)
        mismatches += rendered.samples[i] != (i < 2 * kDelay ? 0.0f : input.samples[i - 2 * kDelay]);
    EXPECT_EQ(mismatches, 0u);
}

TEST(RenderProcessing, PowerOnChangesTheSoundAndKeepsTheLength) {
    ScratchDirectory scratch;
    const Audio input = testSignal(2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 20000);
    writeAudio(scratch / "in.wav", input);
    const RenderRun run = render({"--preset", "Hot Tube", scratch / "in.wav", scratch / "out.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio rendered = readAudio(scratch / "out.wav");
    ASSERT_EQ(rendered.frames(), input.frames());
    EXPECT_NE(rendered.samples, input.samples);
    // Energies are summed in double, since adding tens of thousands of small squares in float
    // would lose digits. The factor 0.01 allows the output to be up to 20 dB below the input, a
    // wide margin meant to catch near silence and not to pin the level.
    double inputEnergy = 0.0, outputEnergy = 0.0;
    for (float x : input.samples) inputEnergy += double(x) * x;
    for (float y : rendered.samples) outputEnergy += double(y) * y;
    EXPECT_GT(outputEnergy, 0.01 * inputEnergy) << "the tube stage should not swallow the signal";
}

// ---- Level matching ----------------------------------------------------------------------

double loudnessOfFile(const std::string& path) {
    const Audio audio = readAudio(path);
    return integratedLoudness(audio.samples.data(), static_cast<int64_t>(audio.frames()),
                              audio.channels, audio.rate);
}

// The Output --match-level reports ("Output +3.16 dB"); NaN when it reports none.
double reportedOutput(const std::string& err) {
    const auto at = err.find(" LUFS, Output ");
    // The searched text is 14 characters long, so the number starts right after it. strtod takes
    // the sign and stops at the space before "dB", turning "+3.16 dB" into 3.16. NaN for a missing
    // report makes the caller's isfinite check fail instead of letting a made-up 0 through.
    return at == std::string::npos ? std::nan("") : std::strtod(err.c_str() + at + 14, nullptr);
}

// Mix and Auto Output play through the CLAP plug-in. Mix 0 % is the dry path that Power Off
// gives (the VST 2.4 plug-in's), bit for bit; Auto Output gives back what Drive 24 dB takes.
TEST(RenderProcessing, MixZeroIsPowerOffAndAutoOutputGivesBackTheLoudness) {
    ScratchDirectory scratch;
    // Noise at -18 LUFS, the level Auto Output's table is measured at.
    Audio input = testSignal(2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 96000);
    const double level = integratedLoudness(input.samples.data(), static_cast<int64_t>(input.frames()), 2, 48000);
    // Turns the distance in decibels into a linear gain. Were the noise measured at -12, the
    // exponent would be -6 / 20 and each sample would be multiplied by about 0.50, bringing it
    // down to -18.
    for (float& x : input.samples) x *= static_cast<float>(std::pow(10.0, (-18.0 - level) / 20.0));
    writeAudio(scratch / "in.wav", input);
    // Returns the path of the finished file, so a render can be nested inside a measurement. It
    // checks with EXPECT because the ASSERT macros cannot be used in a lambda that returns a
    // value; after a failure it still returns the path. Each call needs its own name, as the
    // renderer refuses to replace an existing file.
    auto renderTo = [&scratch](const std::string& name, std::vector<std::string> sets) {
        std::vector<std::string> args;
        for (const auto& set : sets) args.insert(args.end(), {"--set", set});
        args.insert(args.end(), {scratch / "in.wav", scratch / name});
        const RenderRun run = render(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return scratch / name;
    };
    EXPECT_EQ(readAudio(renderTo("mix0.wav", {"mix=0"})).samples,
              readAudio(renderTo("off.wav", {"power=off"})).samples);
    const double dry = loudnessOfFile(scratch / "in.wav");
    // The two renders differ only in the Auto setting, so the loudness between them is what Auto
    // Output adds. The checks below ask for more than 1 LU over the plain render and a result
    // within 2 LU of the input.
    const double autoOff = loudnessOfFile(renderTo("auto-off.wav", {"drive=24"}));
    const double autoOn = loudnessOfFile(renderTo("auto-on.wav", {"drive=24", "auto=on"}));
    // The table is balanced over pink noise and music; white noise loses less to the tube, so
    // Auto Output gives it back somewhat more: within the 2 LU music is held to.
    EXPECT_GT(autoOn, autoOff + 1.0) << "dry " << dry;
    EXPECT_NEAR(autoOn, dry, 2.0) << "Auto Off " << autoOff;
}

struct MatchCase {
    const char* what;
    std::vector<std::string> settings;
    // False picks the other set of expectations in the test: Output stops at its upper limit of 6
    // dB, the result stays quieter than the input and the report says so.
    bool reachable;  // Meltdown plays further under the input than Output's +6 dB can lift
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.what; }

class LevelMatch : public ::testing::TestWithParam<MatchCase> {};

// The result is as loud as the input, and the Output reported is the one that did it: the same
// settings rendered at Output 0 dB miss the input by that many dB.
TEST_P(LevelMatch, MatchesTheInputAndReportsTheOutputItUsed) {
    const MatchCase& c = GetParam();
    ScratchDirectory scratch;
    // The input comes from a separate helper program, since the level is to be matched on musical
    // material rather than on the noise the other tests use.
    const RenderRun demo = runProgram(VELVETRON_DEMO_MATERIAL, {scratch / "demo.wav"}, environ);
    ASSERT_EQ(demo.status, 0) << demo.err;
    std::vector<std::string> args = c.settings;
    args.insert(args.end(), {"--match-level", "-q", scratch / "demo.wav", scratch / "matched.wav"});
    const RenderRun matched = render(args);
    ASSERT_EQ(matched.status, 0) << matched.err;
    args = c.settings;
    // "output=0" is appended after the case's own settings so that it decides even where the case
    // gives output=-12. What this render lacks against the input is then the Output that matching
    // should have found.
    args.insert(args.end(), {"--set", "output=0", scratch / "demo.wav", scratch / "plain.wav"});
    ASSERT_EQ(render(args).status, 0);

    const double input = loudnessOfFile(scratch / "demo.wav");
    const double result = loudnessOfFile(scratch / "matched.wav");
    const double output = reportedOutput(matched.err);
    ASSERT_TRUE(std::isfinite(input) && std::isfinite(result) && std::isfinite(output)) << matched.err;
    // If the input measures -18 and the render at Output 0 dB measures -21.16, the reported Output
    // has to be within 0.1 of 3.16. For the case out of reach the report is pinned at 6, so the
    // wider 1.5 says the gain needed may be no more than 7.5 dB.
    EXPECT_NEAR(output, input - loudnessOfFile(scratch / "plain.wav"), c.reachable ? 0.1 : 1.5)
        << matched.err;
    if (c.reachable) {
        EXPECT_NEAR(result, input, 0.1) << matched.err;
        EXPECT_NE(matched.err.find("(matched)"), std::string::npos) << matched.err;
    } else {
        // An exact comparison is right here, because Output rests on its limit rather than on a
        // searched value. The result must then be more than 0.1 below the input, which rules out a
        // match that happened to succeed at the limit.
        EXPECT_EQ(output, 6.0) << matched.err;
        EXPECT_LT(result, input - 0.1);
        EXPECT_NE(matched.err.find("not matched"), std::string::npos) << matched.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelMatch,
    ::testing::Values(MatchCase{"Vocal preset", {"--preset", "2"}, true},
                      // The search starts far from where it ends, and --match-level wins.
                      MatchCase{"Output -12 dB given, Drive 18 dB, Beauty",
                                {"--set", "output=-12", "--set", "drive=18", "--set", "engine=beauty"},
                                true},
                      MatchCase{"Meltdown", {"--preset", "Meltdown"}, false}),
    [](const auto& info) { return std::to_string(info.index); });

// ---- Settings reach the plug-in -----------------------------------------------------------

TEST(RenderSettings, PresetThenSetsReachThePluginAndItsSavedState) {
    ScratchDirectory scratch;
    // No audio files are given: saving a state works without a render. The settings mix an id, a
    // choice by name and a display name, and the preset supplies what they leave alone, so the
    // checks below show both sources and that --set overrides the preset.
    const RenderRun save = render({"--preset", "Hot Tube", "--set", "drive=21.5", "--set",
                                      "engine=Beast", "--set", "De-Ess=4", "--save-state",
                                      scratch / "hot.state"});
    ASSERT_EQ(save.status, 0) << save.err;
    const std::string chunk = readText(scratch / "hot.state");
    // The exact size guards the layout as a whole: an entry added, dropped or renamed to another
    // length changes it. It is asserted first so that the lookups below do not search a chunk that
    // is empty or of another kind.
    ASSERT_EQ(chunk.size(), 134u);
    ASSERT_EQ(chunk.compare(0, 4, "MPCP"), 0);
    EXPECT_FLOAT_EQ(chunkPlainValue(chunk, "output"), -5.0f);  // from the preset
    EXPECT_FLOAT_EQ(chunkPlainValue(chunk, "drive"), 21.5f);   // the preset's 18, then --set
    EXPECT_FLOAT_EQ(chunkPlainValue(chunk, "engine"), 0.0f);   // "Beast"
    EXPECT_FLOAT_EQ(chunkPlainValue(chunk, "deess"), 4.0f);    // found by its display name

    // The saved state restores into a fresh instance, as --list shows.
    const RenderRun list = render({"--load-state", scratch / "hot.state", "--list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("+21.5 dB"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("-5.0 dB"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("Beast, Beauty"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("Meltdown"), std::string::npos) << list.out;

    // A preset by number as listed (1 to 6) or by its LV2 name, and a setting after it, reach
    // the plug-in the same way.
    for (const char* key : {"6", "meltdown"}) {
        const RenderRun byNumber = render({"--preset", key, "--set", "output=-12", "--list"});
        ASSERT_EQ(byNumber.status, 0) << key << ": " << byNumber.err;
        EXPECT_NE(byNumber.out.find("+30.0 dB"), std::string::npos) << key << ": " << byNumber.out;
        EXPECT_NE(byNumber.out.find("-12.0 dB"), std::string::npos) << key << ": " << byNumber.out;
    }
    EXPECT_NE(list.out.find("  6  Meltdown"), std::string::npos) << list.out;
}

TEST(RenderSettings, ASavedStateRendersLikeTheSettingsItCameFrom) {
    ScratchDirectory scratch;
    writeAudio(scratch / "in.wav", testSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000));
    // Saves and renders in the same run, so "a.wav" was made with the very settings the state
    // holds. The second run knows only the state, and its output must agree in each sample.
    ASSERT_EQ(render({"--preset", "Vocal Gold", "--set", "engine=Beast", "--save-state",
                               scratch / "s.state", scratch / "in.wav", scratch / "a.wav"})
                  .status,
              0);
    ASSERT_EQ(render({"--load-state", scratch / "s.state", scratch / "in.wav",
                               scratch / "b.wav"})
                  .status,
              0);
    const Audio a = readAudio(scratch / "a.wav"), b = readAudio(scratch / "b.wav");
    // Checked before the samples, because two unreadable files would both come back empty and
    // compare equal.
    ASSERT_EQ(a.frames(), 8000u);
    EXPECT_EQ(a.samples, b.samples);
}

// ---- Values as --list shows them --------------------------------------------------------

struct ValueCase {
    const char* preset;   // where the setting starts from
    const char* setting;  // as a person types it
    const char* id;
    float plain;          // what the plug-in stores
    const char* note = nullptr;  // what it says when the value is not taken as given
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.setting << " from " << c.preset; }

class AcceptedValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(AcceptedValue, ReachesThePluginInItsOwnUnits) {
    const ValueCase c = GetParam();
    ScratchDirectory scratch;
    const RenderRun run = render({"--preset", c.preset, "--set", c.setting, "--save-state",
                                  scratch / "s.state"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Reads the plain value from the saved state and not from printed text, since display can
    // round: 0.05 for De-Ess is stored as 0.05 although it shows as Off.
    EXPECT_FLOAT_EQ(chunkPlainValue(readText(scratch / "s.state"), c.id), c.plain);
    if (c.note) EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    else EXPECT_EQ(run.err, "");
}

// "Vocal Gold" has Flair on, De-Ess 4, Power on and the Beauty engine; "Clean Warmth" has Flair
// off. Each case moves a parameter away from where the preset puts it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedValue,
    ::testing::Values(ValueCase{"Vocal Gold", "engine=beast", "engine", 0.0f},
                      ValueCase{"Vocal Gold", "engine=BEAST", "engine", 0.0f},
                      ValueCase{"Vocal Gold", "engine=0", "engine", 0.0f},
                      ValueCase{"Hot Tube", "engine=Beauty", "engine", 1.0f},
                      ValueCase{"Clean Warmth", "flair=On", "flair", 1.0f},
                      ValueCase{"Vocal Gold", "flair=off", "flair", 0.0f},
                      ValueCase{"Clean Warmth", "flair=1", "flair", 1.0f},
                      ValueCase{"Vocal Gold", "deess=Off", "deess", 0.0f},
                      ValueCase{"Vocal Gold", "deess=0", "deess", 0.0f},
                      ValueCase{"Vocal Gold", "deess=7.5", "deess", 7.5f},
                      ValueCase{"Vocal Gold", "power=off", "power", 0.0f},
                      ValueCase{"Vocal Gold", "deess=0.05", "deess", 0.05f, "deess=0.05 became Off"},
                      ValueCase{"Vocal Gold", "output=-3dB", "output", -3.0f},
                      ValueCase{"Vocal Gold", "output=+2.5 dB", "output", 2.5f},
                      ValueCase{"Vocal Gold", "drive=30", "drive", 30.0f},
                      // The CLAP plug-in's two more controls: its state carries them.
                      ValueCase{"Vocal Gold", "MIX=30 %", "mix", 30.0f},
                      ValueCase{"Vocal Gold", "auto=On", "auto", 1.0f}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- Bad input: a one-line error, a non-zero exit, nothing written ------------------------

struct BadCase {
    const char* what;
    std::vector<std::string> args;  // "@name" is a file in the scratch directory
    const char* message;            // part of the one-line error
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class BadRender : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadRender, FailsWithOneLineAndWritesNothing) {
    const BadCase c = GetParam();
    ScratchDirectory scratch;
    // All the files are made for each case, whether it uses them or not, so one before-and-after
    // comparison covers the lot. Nothing may be created after `filesBefore` is taken, or the
    // renderer would be blamed for it.
    writeAudio(scratch / "in.wav", testSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3000));
    writeAudio(scratch / "surround.wav", testSignal(3, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 100));
    writeAudio(scratch / "empty.wav", Audio{2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}});
    std::ofstream(scratch / "text.wav") << "not a sound file\n";
    std::ofstream(scratch / "junk.state") << "MPCQ and more bytes";
    // This state is well formed and of a version the renderer reads, so it gets past the format
    // checks and can only be refused for its ids. The next one has a known id but version 3, so
    // there only the version can be the cause.
    writeBytes(scratch / "other.state", stateChunk(2, {"gain", "pan"}));
    writeBytes(scratch / "newer.state", stateChunk(3, {"drive"}));
    std::string cut = stateChunk(2, {"output", "drive"});
    // Takes off the closing 4 bytes and the 8 value bytes of "drive", leaving 33 of 45. The chunk
    // now ends right after an id, while its header still announces two entries.
    cut.resize(cut.size() - 12);
    writeBytes(scratch / "cut.state", cut);
    mkdir((scratch / "folder").c_str(), 0755);
    std::ofstream(scratch / "not-a-plugin.so") << "not a library\n";
    symlink((scratch / "in.wav").c_str(), (scratch / "link.wav").c_str());
    const std::string inputBefore = readText(scratch / "in.wav");
    const auto filesBefore = scratch.files();

    std::vector<std::string> args;
    // Only an "@" in first place is replaced, so options and values pass through untouched.
    // "@nowhere/out.wav" becomes a path below a directory that does not exist.
    for (const auto& a : c.args) args.push_back(a[0] == '@' ? scratch / a.substr(1) : a);
    const RenderRun run = render(args);

    EXPECT_NE(run.status, 0) << c.what;
    // runProgram reports a signal as 128 or more, so this bound separates a refusal from a crash,
    // which would also count as non-zero above.
    EXPECT_LT(run.status, 128) << c.what << ": crashed";
    EXPECT_EQ(lineCount(run.err), 1u) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(scratch.files(), filesBefore) << c.what << ": left a file behind";
    // The file names alone would not show an input overwritten in place, so its bytes are compared
    // as well. This matters most where the output is the input itself or a link to it.
    EXPECT_EQ(readText(scratch / "in.wav"), inputBefore) << c.what << ": input changed";
}

const BadCase kBadCases[] = {
    {"unknown preset", {"--preset", "Nope", "@in.wav", "@out.wav"}, "unknown preset 'Nope'"},
    {"preset number past the last", {"--preset", "7", "@in.wav", "@out.wav"}, "unknown preset '7'"},
    {"preset numbers start at 1", {"--preset", "0", "@in.wav", "@out.wav"}, "1 Clean Warmth"},
    {"readout glow", {"--set", "glow=50", "@in.wav", "@out.wav"}, "Tube Glow is a readout"},
    {"readout vu", {"--set", "vu=0", "@in.wav", "@out.wav"}, "VU is a readout"},
    {"unknown parameter", {"--set", "wobble=1", "@in.wav", "@out.wav"}, "unknown parameter 'wobble'"},
    {"value not a number", {"--set", "drive=loud", "@in.wav", "@out.wav"}, "Drive takes a number from 0 to 30 dB"},
    {"value out of range", {"--set", "output=7", "@in.wav", "@out.wav"}, "Output takes a number from -24 to 6 dB"},
    {"value in another unit", {"--set", "drive=5%", "@in.wav", "@out.wav"}, "Drive takes a number from 0 to 30 dB"},
    {"word a number takes", {"--set", "deess=on", "@in.wav", "@out.wav"}, "De-Ess takes a number from 0 to 10 or Off"},
    {"choice that does not exist", {"--set", "engine=hybrid", "@in.wav", "@out.wav"}, "Engine takes Beast, Beauty (or 0, 1)"},
    {"choice index past the last", {"--set", "engine=2", "@in.wav", "@out.wav"}, "refused engine=2"},
    {"mix past 100 %", {"--set", "mix=101", "@in.wav", "@out.wav"}, "refused mix=101"},
    {"switch word that does not exist", {"--set", "flair=yes", "@in.wav", "@out.wav"}, "Flair takes Off, On (or 0, 1)"},
    {"setting without a value", {"--set", "drive", "@in.wav", "@out.wav"}, "--set needs ID=VALUE"},
    {"missing input", {"@missing.wav", "@out.wav"}, "cannot read"},
    {"input not a sound file", {"@text.wav", "@out.wav"}, "cannot read"},
    {"three channels", {"@surround.wav", "@out.wav"}, "3 channels"},
    {"unknown output format", {"@in.wav", "@out.mp3"}, "unknown output format"},
    {"output name without an extension", {"@in.wav", "@out"}, "its name has no extension to tell the format by"},
    {"empty input to FLAC", {"@empty.wav", "@out.flac"}, "has no audio"},
    {"output directory missing", {"@in.wav", "@nowhere/out.wav"}, "cannot write"},
    {"output is the input", {"@in.wav", "@in.wav"}, "it is the input file"},
    {"output links to the input", {"@in.wav", "@link.wav"}, "it is the input file"},
    {"state file is the input", {"--save-state", "@in.wav", "@in.wav", "@out.wav"}, "it is the input file"},
    {"state of something else", {"--load-state", "@junk.state", "@in.wav", "@out.wav"}, "it is not a Velvetron state"},
    {"state of another plug-in", {"--load-state", "@other.state", "@in.wav", "@out.wav"}, "none of its settings is one of Velvetron's"},
    {"state cut short", {"--load-state", "@cut.state", "@in.wav", "@out.wav"}, "it is damaged"},
    {"state from a newer version", {"--load-state", "@newer.state", "@in.wav", "@out.wav"}, "comes from a newer Velvetron (state format 3; this one reads up to 2)"},
    {"state file missing", {"--load-state", "@none.state", "@in.wav", "@out.wav"}, "cannot read state " /* then the path */},
    {"state file missing says why", {"--load-state", "@none.state", "@in.wav", "@out.wav"}, "none.state: No such file or directory"},
    {"output is a folder", {"@in.wav", "@folder"}, "it is a folder"},
    {"output ends in a slash", {"@in.wav", "@nowhere/"}, "it is a folder"},
    {"plug-in missing", {"--plugin", "@none.so", "@in.wav", "@out.wav"}, "cannot load plug-in"},
    {"plug-in not a library", {"--plugin", "@not-a-plugin.so", "@in.wav", "@out.wav"}, "cannot load plug-in"},
    {"library without the entry point", {"--plugin", "libm.so.6", "@in.wav", "@out.wav"}, "no VSTPluginMain"},
    {"block size zero", {"--block-size", "0", "@in.wav", "@out.wav"}, "--block-size"},
    {"unknown option", {"--louder", "@in.wav", "@out.wav"}, "unknown option --louder"},
    {"output missing", {"@in.wav"}, "give both INPUT and OUTPUT"},
    {"AIFF-C asked for", {"@in.wav", "@out.aifc"}, "AIFF-C is not written"},
    {"unknown --format", {"--format", "mp3", "@in.wav", "-"}, "--format takes wav, flac or aiff"},
    {"several inputs without a folder", {"@in.wav", "@in.wav", "@out.wav"}, "several inputs need -o DIR"},
    {"existing output without --force", {"@in.wav", "@text.wav"}, "not replacing"},
    {"standard input into a folder", {"-o", "@folder", "-"}, "standard input (-) has no name"},
};

// Makes a test name of the description by turning anything but letters and digits into
// underscores: "readout vu" becomes "readout_vu". Descriptions within one table must therefore
// differ in more than punctuation, as GoogleTest refuses duplicate names. The cast is needed
// because isalnum is undefined for negative char values.
std::string caseName(const char* text) {
    std::string name;
    for (const char* c = text; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadRender, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return caseName(info.param.what); });

// ---- Existing files, links, folders of files, pipes and leftovers ---------------------------

// A scratch directory as a user's folder: two recordings, a text file, a read-only render, a
// link to a file yet to be made, and the leftovers of a killed render.
struct Folder {
    ScratchDirectory scratch;
    std::string take1, take2, readOnly;
    pid_t deadWriter = 0;
    Folder() {
        writeAudio(scratch / "take1.wav", testSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3000));
        writeAudio(scratch / "take2.wav", testSignal(1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2000));
        writeAudio(scratch / "take3.flac", testSignal(2, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1000));
        std::ofstream(scratch / "notes.wav") << "not a sound file\n";
        writeAudio(scratch / "kept.wav", testSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 500));
        chmod((scratch / "kept.wav").c_str(), 0444);
        // The target is relative, so it is resolved from the directory of the link, and "real.wav"
        // does not exist yet. Writing through the link has to create it.
        symlink("real.wav", (scratch / "link.wav").c_str());
        // A process that has ended: its pid names a partial file no one writes any more.
        deadWriter = fork();
        // The child leaves with _exit so that it runs no exit handlers and flushes no buffers
        // copied from the test process, which would otherwise print test output twice.
        if (deadWriter == 0) _exit(0);
        // Waiting for the child removes it from the process table. Until then its pid would still
        // be taken by a zombie, and a check for a living process would find it.
        waitpid(deadWriter, nullptr, 0);
        std::ofstream(scratch / (".new.wav.partial-" + std::to_string(deadWriter) + "-Ab12Cd")) << "x";
        // The counterpart of the file above: it carries the pid of this test, which is alive
        // during the render, so the renderer has to take it for the partial output of someone
        // still writing.
        std::ofstream(scratch / (".new.wav.partial-" + std::to_string(getpid()) + "-Ef34Gh")) << "x";
        take1 = readText(scratch / "take1.wav");
        take2 = readText(scratch / "take2.wav");
        readOnly = readText(scratch / "kept.wav");
    }
};

// The renderer is started through a shell only when `shellPrefix` is not empty. An empty `message`
// demands an empty standard error, and a null `check` means the common checks say enough.
struct FileCase {
    const char* what;
    std::vector<std::string> args;  // "@name" is a file in the folder
    std::string shellPrefix;        // run first in the shell that starts the renderer ("@" too)
    int status;
    const char* message;            // part of standard error; "" for nothing there
    void (*check)(const Folder&, const RenderRun&);
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.what; }

class FileHandling : public ::testing::TestWithParam<FileCase> {};

// Unlike the arguments, where "@" counts only in first place, a prefix has each "@" replaced by
// the directory and a slash. The "$@" that render() appends is not touched, because expansion is
// done before the prefix is handed over.
std::string expanded(const std::string& text, const ScratchDirectory& scratch) {
    std::string out;
    for (char c : text) out += c == '@' ? scratch.path + "/" : std::string(1, c);
    return out;
}

TEST_P(FileHandling, KeepsWhatIsNotAskedFor) {
    const FileCase c = GetParam();
    Folder folder;
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(a[0] == '@' ? folder.scratch / a.substr(1) : a);
    const RenderRun run = render(args, expanded(c.shellPrefix, folder.scratch));
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.message == '\0') EXPECT_EQ(run.err, "");
    else EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Whatever happens, the recordings stay as they were.
    EXPECT_EQ(readText(folder.scratch / "take1.wav"), folder.take1);
    EXPECT_EQ(folder.readOnly, readText(folder.scratch / "kept.wav"));
    // Runs while `folder` is still alive, so a check can read the results from disk. The checks
    // are lambdas without captures, which is what lets them be stored as plain function pointers
    // and obliges them to take all they need from the two arguments.
    if (c.check) c.check(folder, run);
}

const FileCase kFileCases[] = {
    {"two recordings: the second is not replaced",
     {"@take1.wav", "@take2.wav"}, "", 1, "not replacing",
     [](const Folder& f, const RenderRun&) {
         EXPECT_EQ(readText(f.scratch / "take2.wav"), f.take2);
     }},
    {"--force replaces an existing file",
     {"--force", "@take2.wav", "@notes.wav"}, "", 0, "",
     [](const Folder& f, const RenderRun&) {
         // The old content was a line of text, which readAudio cannot open and would report as 0
         // frames. The 2000 frames of the second recording prove the replacement.
         EXPECT_EQ(readAudio(f.scratch / "notes.wav").frames(), 2000u);
     }},
    {"a read-only file is kept even with --force",
     {"-f", "@take1.wav", "@kept.wav"}, "", 1, "read-only", nullptr},
    {"a link is written through to its file",
     {"@take1.wav", "@link.wav"}, "", 0, "",
     [](const Folder& f, const RenderRun&) {
         struct stat status {};
         // lstat looks at the link itself, where stat would follow it. This shows that the output
         // was not put in place of the link.
         ASSERT_EQ(lstat((f.scratch / "link.wav").c_str(), &status), 0);
         EXPECT_TRUE(S_ISLNK(status.st_mode));
         EXPECT_EQ(readAudio(f.scratch / "real.wav").frames(), 3000u);
     }},
    {"a folder of files, one of them bad: the others rendered, the bad one named",
     {"-o", "@out", "@take1.wav", "@notes.wav", "@take3.flac"}, "", 1, "notes.wav",
     [](const Folder& f, const RenderRun& run) {
         EXPECT_EQ(readAudio(f.scratch / "out/take1.wav").frames(), 3000u);
         EXPECT_EQ(readAudio(f.scratch / "out/take3.flac").frames(), 1000u);
         EXPECT_NE(run.err.find("rendered 2 of 3 files"), std::string::npos) << run.err;
     }},
    {"a folder of files in the format asked for, mono staying mono",
     {"-o", "@out/flac", "--format", "flac", "@take1.wav", "@take2.wav"}, "", 0, "",
     [](const Folder& f, const RenderRun& run) {
         // Neither "out" nor "out/flac" exists beforehand, so the renderer has to create both
         // levels. The outputs keep the input's base name and take the extension of the format
         // asked for.
         const Audio one = readAudio(f.scratch / "out/flac/take1.flac");
         const Audio two = readAudio(f.scratch / "out/flac/take2.flac");
         EXPECT_EQ(one.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
         EXPECT_EQ(one.channels, 2);
         EXPECT_EQ(two.channels, 1);
         EXPECT_NE(run.out.find("rendered 2 of 2 files"), std::string::npos) << run.out;
     }},
    {"a folder that holds the inputs: nothing replaced",
     {"-o", "@", "@take1.wav", "@take2.wav"}, "", 1, "rendered 0 of 2", nullptr},
    {"standard input to standard output, WAV",
     {"-q", "-", "-"}, "exec <@take1.wav >@piped.wav", 0, "",
     [](const Folder& f, const RenderRun&) {
         // The exec in the prefix has no command, so its redirections change the shell itself and
         // pass to the renderer. They replace the capture file set up by runProgram, which is why
         // the audio is looked for in the folder and not in `run.out`.
         const Audio piped = readAudio(f.scratch / "piped.wav");
         EXPECT_EQ(piped.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
         EXPECT_EQ(piped.frames(), 3000u);
     }},
    {"standard output in the format asked for, the report on standard error",
     {"--format", "flac", "@take2.wav", "-"}, "exec >@piped.flac", 0, "settings:",
     [](const Folder& f, const RenderRun&) {
         const Audio piped = readAudio(f.scratch / "piped.flac");
         EXPECT_EQ(piped.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
         EXPECT_EQ(piped.channels, 1);
         EXPECT_EQ(piped.frames(), 2000u);
     }},
    // A pipe or FIFO given by its name can be read only once: the progress display must not
    // take its header, and a writer that has gone must end the render, not leave it waiting.
    // ("@" in a shell prefix is the folder, so the arguments are passed one by one.)
    {"a pipe given by its name (/dev/stdin) is read once",
     {"-q", "/dev/stdin", "@piped.wav"}, "cat @take1.wav | \"$0\" \"$1\" \"$2\" \"$3\"; exit", 0, "",
     [](const Folder& f, const RenderRun&) {
         // The prefix starts the renderer itself at the end of a pipeline, with $0 to $3 as its
         // name and arguments. The closing exit hands on the pipeline's status, which is the
         // renderer's, and keeps the exec that render() appends from running it a second time.
         const Audio piped = readAudio(f.scratch / "piped.wav");
         EXPECT_EQ(piped.channels, 2);
         EXPECT_EQ(piped.frames(), 3000u);
     }},
    {"a named FIFO is read once",
     {"-q", "@fifo", "@piped.wav"}, "mkfifo @fifo && { cat @take1.wav >@fifo & } && exec timeout 30 \"$0\" \"$1\" \"$2\" \"$3\"", 0, "",
     [](const Folder& f, const RenderRun&) {
         // The writer runs in the background because opening a FIFO blocks until both ends are
         // open. The timeout of 30 seconds turns a renderer that waits for more data into a failed
         // case instead of a test run that hangs.
         EXPECT_EQ(readAudio(f.scratch / "piped.wav").frames(), 3000u);
     }},
    {"a FIFO whose writer has gone after part of the header fails",
     {"-q", "@fifo", "@piped.wav"},
     "mkfifo @fifo && { head -c 30 @take1.wav >@fifo & } && exec timeout 30 \"$0\" \"$1\" \"$2\" \"$3\"", 1,
     "cannot read", nullptr},
    {"an output name of 255 bytes",
     {"-q", "@take1.wav", "@" + std::string(251, 'n') + ".wav"}, "", 0, "",
     [](const Folder& f, const RenderRun&) {
         // 251 letters and ".wav" make 255 bytes, the longest file name common Linux file systems
         // take. A partial file named by adding to the output's name, as the leftovers in the
         // folder are, would be too long, so this case shows that such a name gets shortened.
         EXPECT_EQ(readAudio(f.scratch / (std::string(251, 'n') + ".wav")).frames(), 3000u);
     }},
    {"--save-state - writes to standard output, the report to standard error",
     {"--save-state", "-"}, "cd @ && exec >@piped.state", 0, "state: standard output",
     [](const Folder& f, const RenderRun&) {
         const std::string state = readText(f.scratch / "piped.state");
         EXPECT_EQ(state.size(), 134u);
         EXPECT_EQ(state.compare(0, 4, "MPCP"), 0);
         // The prefix changes into the folder first, so that a renderer taking "-" for a file name
         // would create that file here, where the check can see it.
         EXPECT_EQ(f.scratch.files().count("-"), 0u);
     }},
    {"a batch again without --force: the outputs that exist are named as skipped, not failed",
     {"-o", "@out", "@take1.wav", "@take3.flac"}, "\"$0\" -q -o @out @take1.wav", 1,
     "rendered 1 of 2 files into",
     [](const Folder& f, const RenderRun& run) {
         // The prefix has already rendered the first recording into the folder, so the run under
         // test meets one existing output and one missing one. The status is 1 although nothing
         // failed, because not all that was asked for was done.
         EXPECT_NE(run.err.find("; skipped, as its output exists (--force replaces it): " +
                                f.scratch / "take1.wav"),
                   std::string::npos)
             << run.err;
         EXPECT_EQ(run.err.find("failed"), std::string::npos) << run.err;
         EXPECT_EQ(readAudio(f.scratch / "out/take3.flac").frames(), 1000u);
     }},
    {"the leftover of a killed render is removed, a running one's kept",
     {"@take1.wav", "@new.wav"}, "", 0, "",
     [](const Folder& f, const RenderRun&) {
         const auto files = f.scratch.files();
         // The two leftovers differ in whose pid they carry. The one of the ended process must be
         // gone after the new render, and the one of this living process must still be there.
         EXPECT_EQ(files.count(".new.wav.partial-" + std::to_string(f.deadWriter) + "-Ab12Cd"), 0u);
         EXPECT_EQ(files.count(".new.wav.partial-" + std::to_string(getpid()) + "-Ef34Gh"), 1u);
         EXPECT_EQ(readAudio(f.scratch / "new.wav").frames(), 3000u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, FileHandling, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return caseName(info.param.what); });

// What ecasound and sox make of a 32-bit float WAV: the same samples, without a warning (the
// extensible header made ecasound refuse the file and sox warn).
TEST(RenderFormats, FloatWavReadsBackInSoxAndEcasound) {
    ScratchDirectory scratch;
    writeAudio(scratch / "in.wav", testSignal(2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 7000));
    ASSERT_EQ(render({"--preset", "Vocal Gold", scratch / "in.wav", scratch / "out.wav"}).status, 0);
    const Audio rendered = readAudio(scratch / "out.wav");
    ASSERT_EQ(rendered.frames(), 7000u);
    struct Reader {
        const char* program;
        std::string command;
        float tolerance;
    };
    // sox carries samples as 32-bit integers inside and rounds on the way (within -120 dB);
    // ecasound passes them as they are.
    const Reader readers[] = {
        {"sox", "sox '" + scratch / "out.wav" + "' -t f32 '" + scratch / "sox.raw" + "'", 1e-6f},
        {"ecasound", "ecasound -q -f:f32_le,2,48000 -i '" + scratch / "out.wav" + "' -o '" +
                         scratch / "ecasound.raw" + "'", 0.0f},
    };
    for (const Reader& reader : readers) {
        if (std::system((std::string("command -v ") + reader.program + " >/dev/null").c_str()) != 0) {
            // Records a failure and goes on with the next reader, so a missing program does not
            // pass for a success and the other one is still tried.
            ADD_FAILURE() << reader.program << " is not installed (scripts/test installs it)";
            continue;
        }
        const RenderRun run = runProgram("/bin/sh", {"-c", reader.command}, environ);
        EXPECT_EQ(run.status, 0) << reader.program << ": " << run.err;
        EXPECT_EQ(run.err.find("WARN"), std::string::npos) << reader.program << ": " << run.err;
        EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << reader.program << ": " << run.err;
        EXPECT_EQ(run.out.find("ERROR"), std::string::npos) << reader.program << ": " << run.out;
        const std::string raw = readText(scratch / (std::string(reader.program) + ".raw"));
        // Four bytes per sample: 7000 stereo frames make 56000 bytes. A different size would mean
        // dropped or added frames, or another sample type, and the loop below would then read past
        // the end or compare the wrong samples.
        ASSERT_EQ(raw.size(), rendered.samples.size() * 4) << reader.program;
        size_t mismatches = 0;
        for (size_t i = 0; i < rendered.samples.size(); ++i) {
            float x;
            std::memcpy(&x, raw.data() + 4 * i, 4);
            // Written as "not within the tolerance" so that a NaN, for which each comparison is
            // false, counts as a mismatch. With a tolerance of 0 the values must be equal.
            mismatches += !(std::abs(x - rendered.samples[i]) <= reader.tolerance);
        }
        EXPECT_EQ(mismatches, 0u) << reader.program << " read other samples";
    }
}

TEST(RenderFailure, AWriteFailureMidwayRemovesThePartialOutput) {
    ScratchDirectory scratch;
    // 40000 stereo float frames are 320000 bytes, about twenty times the limit, so the write is
    // sure to fail after some data has gone out.
    writeAudio(scratch / "in.wav", testSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 40000));
    const auto filesBefore = scratch.files();
    // A file size limit of 16 KiB makes a write fail partway, like a full disk.
    const RenderRun run = render({scratch / "in.wav", scratch / "out.wav"}, "ulimit -f 32");
    // Linux sends SIGXFSZ to a process that exceeds the size limit, and by default that kills it,
    // which would show here as 153. Status 1 shows that the renderer lives to report the failed
    // write and clean up.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    EXPECT_EQ(scratch.files(), filesBefore);
}

TEST(RenderFailure, AnInterruptedRenderRemovesThePartialOutput) {
    ScratchDirectory scratch;
    writeAudio(scratch / "in.wav", testSignal(1, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1 << 20));
    const auto filesBefore = scratch.files();
    std::string input = scratch / "in.wav", output = scratch / "out.wav";
    std::string program = VELVETRON_RENDER, quiet = "--quiet", block = "--block-size", one = "1";
    // The child is started directly because runProgram would wait for its end. posix_spawn wants
    // pointers to changeable characters, hence the named strings, which must outlive the call.
    char* argv[] = {program.data(), quiet.data(), block.data(), one.data(), input.data(),
                    output.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VELVETRON_RENDER, nullptr, nullptr, argv, environ), 0);
    // Interrupt once the partial file exists, while one frame at a time is still being written.
    bool started = false;
    for (int i = 0; i < 2000 && !started; ++i) {
        // Any new name in the directory counts, so the test need not know what the partial file is
        // called. The loop gives up after 2000 tries about a millisecond apart.
        started = scratch.files().size() > filesBefore.size();
        if (!started) usleep(1000);
    }
    // Comes before the assertion on `started`, so the child is ended and waited for even when no
    // partial file was seen. Otherwise it would go on writing in a directory that is being
    // removed.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(started);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        GTEST_SKIP() << "the render finished before it could be interrupted";
    // The program must end by the signal itself and not by an exit code, so that a shell or script
    // that started it can tell it was interrupted. Its cleanup therefore has to be done before it
    // lets the signal take effect.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(scratch.files(), filesBefore);
}

// Ctrl-C in a batch: the file being written is removed, and what was done is said before the
// signal ends the program as before.
TEST(RenderFailure, AnInterruptedBatchSaysWhatWasRendered) {
    ScratchDirectory scratch;
    writeAudio(scratch / "short.wav", testSignal(1, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1000));
    writeAudio(scratch / "long.wav", testSignal(1, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1 << 20));
    writeAudio(scratch / "last.wav", testSignal(1, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1000));
    // The error text goes into the scratch directory beside the output folder and not inside it,
    // so it does not add to the number of files that `outputs` counts.
    const std::string out = scratch / "out", errPath = scratch / "err.txt";
    std::vector<std::string> args{VELVETRON_RENDER, "--block-size", "1", "-o", out,
                                  scratch / "short.wav", scratch / "long.wav", scratch / "last.wav"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VELVETRON_RENDER, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Interrupt once the second file's partial output exists beside the first's.
    auto outputs = [&] {
        size_t count = 0;
        if (DIR* dir = opendir(out.c_str())) {
            while (dirent* entry = readdir(dir))
                count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
            closedir(dir);
        }
        return count;
    };
    bool started = false;
    for (int i = 0; i < 4000 && !started; ++i) {
        started = outputs() >= 2;
        if (!started) usleep(1000);
    }
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(started);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        GTEST_SKIP() << "the batch finished before it could be interrupted";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    const std::string err = readText(errPath);
    // Each of the three inputs has its place in the message: the short one finished, the long one
    // cut off and the last one not begun. The interrupted file is listed as not rendered, with the
    // one that was still waiting.
    EXPECT_NE(err.find("interrupted: rendered 1 of 3 files into " + out + ": " +
                       scratch / "short.wav" + "; not rendered: " + scratch / "long.wav" + ", " +
                       scratch / "last.wav"),
              std::string::npos)
        << err;
    EXPECT_EQ(readAudio(out + "/short.wav").frames(), 1000u);
    // No file may stand under the final name, since a half-written one could pass for a finished
    // render.
    EXPECT_EQ(access((out + "/long.wav").c_str(), F_OK), -1);
}

// The README's ecasound line, run as it stands: ecasound counts every control port, the
// readouts too, so the values must be in that order to land where the line's comment says.
TEST(ReadmeExamples, TheEcasoundLineSetsTheControlsItNames) {
    std::string line;
    {
        std::ifstream readme(VELVETRON_README);
        for (std::string text; std::getline(readme, text);)
            if (text.rfind("ecasound -i in.wav -o out.wav ", 0) == 0) line = text;
    }
    ASSERT_FALSE(line.empty()) << "no ecasound line in the README";
    ScratchDirectory scratch;
    writeAudio(scratch / "in.wav", testSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 20000));
    // The README's line names its files without a folder, so the shell first changes into the
    // scratch directory. LV2_PATH is set for that one command and points ecasound at the built
    // plug-in, so an installed copy elsewhere is not picked up.
    const RenderRun ecasound = runProgram(
        "/bin/sh", {"-c", "cd '" + scratch.path + "' && LV2_PATH='" VELVETRON_LV2_DIR "' " + line},
        environ);
    ASSERT_EQ(ecasound.status, 0) << ecasound.err;
    // What the README says the line sets; ecasound keeps the plug-in's delay.
    const RenderRun run = render({"-q", "--no-latency-compensation", "--set", "output=0", "--set",
                                  "drive=14", "--set", "flair=off", "--set", "deess=5", "--set",
                                  "power=on", "--set", "engine=beauty", scratch / "in.wav",
                                  scratch / "expected.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio got = readAudio(scratch / "out.wav"), expected = readAudio(scratch / "expected.wav");
    ASSERT_EQ(got.frames(), expected.frames());
    ASSERT_EQ(got.channels, 2);
    // Both are 16-bit files: ecasound may round a sample the other way.
    size_t mismatches = 0;
    // One 16-bit step, 1 / 32768, is allowed either way. The negated comparison makes a NaN count
    // as a mismatch.
    for (size_t i = 0; i < got.samples.size(); ++i)
        mismatches += !(std::abs(got.samples[i] - expected.samples[i]) <= 1.0f / 32768.0f);
    EXPECT_EQ(mismatches, 0u);
}

TEST(RenderUsage, HelpAndListSucceedWithoutFiles) {
    ScratchDirectory scratch;
    const RenderRun help = render({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--no-latency-compensation"), std::string::npos);
    const RenderRun list = render({"--list"});
    ASSERT_EQ(list.status, 0) << list.err;
    // The two spaces before and the one after tie the match to a whole word in the listing, so a
    // short id such as "vu" is not found inside another word.
    for (const char* id : {"output", "drive", "flair", "deess", "power", "glow", "vu", "engine", "mix", "auto"})
        EXPECT_NE(list.out.find(std::string("  ") + id + " "), std::string::npos) << id;
    EXPECT_NE(list.out.find("Velvetron"), std::string::npos);
    EXPECT_TRUE(scratch.files().empty());
}

// ---- Cut-short input ----------------------------------------------------------------------

TEST(RenderInput, ACutShortFileRendersWhatIsThereSaysWhatIsMissingAndFails) {
    ScratchDirectory scratch;
    writeAudio(scratch / "whole.wav", testSignal(2, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000));
    std::string bytes = readText(scratch / "whole.wav");
    // Only the end of the data is removed, so the header still announces 48000 frames while 36000
    // can be read. At 48000 Hz the missing 12000 are the 0.25 s the message has to give.
    bytes.resize(bytes.size() - 4 * 12000);  // the last 12000 frames of 4 bytes each
    writeBytes(scratch / "cut.wav", bytes);
    const RenderRun run = render({"--quiet", scratch / "cut.wav", scratch / "out.wav"});
    // A short input never passes for a whole one: what is there is kept, the status says so.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(readAudio(scratch / "out.wav").frames(), 36000u);
    EXPECT_NE(run.err.find("cut.wav is cut short: its header promises 48000 frames (1.00 s) but "
                           "only 36000 are there"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("12000 frames (0.25 s) are missing"), std::string::npos) << run.err;

    // The same file uncut serves as the control: it must succeed without a word, so the complaint
    // above can only come from the missing end.
    const RenderRun whole = render({"--quiet", scratch / "whole.wav", scratch / "out2.wav"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, "");
}

// ---- The version a person reads -----------------------------------------------------------

TEST(RenderUsage, VersionReadsAsThreeNumbers) {
    ScratchDirectory scratch;
    writeAudio(scratch / "in.wav", testSignal(2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1000));
    const RenderRun version = render({"--version"});
    const RenderRun help = render({"--help"});
    const RenderRun list = render({"--list"});
    const RenderRun summary = render({scratch / "in.wav", scratch / "out.wav"});
    // Compared as a whole, newline included, so that a script can rely on the output being this
    // one line.
    EXPECT_EQ(version.out, "velvetron-render 2.1.0\n");
    EXPECT_NE(help.out.find("velvetron-render 2.1.0"), std::string::npos) << help.out;
    for (const RenderRun* run : {&list, &summary}) {
        EXPECT_NE(run->out.find("Velvetron 2.1.0 by Orvanti"), std::string::npos) << run->out;
        // Catches the version shown as one run-together number in place of three parts with dots.
        EXPECT_EQ(run->out.find("2100"), std::string::npos) << run->out;
    }
}

// ---- Where the plug-in is found -----------------------------------------------------------

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// The search list contains these two fixed folders, which the test can neither redirect nor empty.
// Cases that expect the search to go past them are skipped when a library is installed there.
bool systemFoldersHoldAPlugin() {
    return access("/usr/local/lib/vst/Velvetron.so", F_OK) == 0 ||
           access("/usr/lib/vst/Velvetron.so", F_OK) == 0;
}

// A null `expected` means that no library may be found and the error has to list the folders
// searched. Cases usually place copies in more than one folder, so that `expected` shows which one
// takes precedence.
struct SearchCase {
    const char* what;
    std::vector<std::string> libraries;  // folders under the scratch folder holding a copy
    std::vector<std::string> env;        // NAME=VALUE, "@" is the scratch folder
    std::vector<std::string> extraArgs;  // "@" is the scratch folder
    const char* expected;                // folder of the library loaded, under scratch
    bool needsEmptySystemFolders;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.what; }

class PluginSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(PluginSearch, LoadsTheFirstWhereHostsLookAndSaysWhich) {
    const SearchCase c = GetParam();
    if (c.needsEmptySystemFolders && systemFoldersHoldAPlugin())
        GTEST_SKIP() << "a Velvetron.so in /usr/local/lib/vst or /usr/lib/vst would be found first";
    ScratchDirectory scratch;
    auto expand = [&](std::string text) {
        // Replaces until no "@" is left, which ends only because the scratch path itself contains
        // none. It can occur several times in one text, as in the list of folders given for
        // LXVST_PATH.
        for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, scratch.path);
        return text;
    };
    // A renderer without the library beside it, in a prefix of its own.
    const std::string built = readText(folderOf(VELVETRON_RENDER) + "/Velvetron.so");
    mkdir((scratch / "prefix").c_str(), 0755);
    mkdir((scratch / "prefix/bin").c_str(), 0755);
    const std::string program = scratch / "prefix/bin/velvetron-render";
    // The program is copied because it looks for the library relative to its own place, and beside
    // the built one there is a library. The copy is created without execute permission, hence the
    // chmod that follows.
    writeBytes(program, readText(VELVETRON_RENDER));
    chmod(program.c_str(), 0755);
    for (const auto& folder : c.libraries) {
        ASSERT_EQ(std::system(("mkdir -p '" + scratch / folder + "'").c_str()), 0);
        writeBytes(scratch / folder + "/Velvetron.so", built);
    }
    mkdir((scratch / "home").c_str(), 0755);
    // The environment is built from nothing instead of being added to the inherited one, so a
    // VST_PATH or LXVST_PATH set on the developer's machine has no effect. HOME points into the
    // scratch folder, so a plug-in in the real home folder is not found.
    std::vector<std::string> env{"HOME=" + scratch / "home", "PATH=/usr/bin:/bin"};
    for (const auto& e : c.env) env.push_back(expand(e));
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args;
    for (const auto& a : c.extraArgs) args.push_back(expand(a));
    args.push_back("--list");

    const RenderRun run = runProgram(program, args, envp.data());
    if (c.expected == nullptr) {
        EXPECT_EQ(run.status, 1);
        // The / operator only joins text, so scratch / "prefix/bin, " gives the folder with the
        // comma already behind it. The order of the folders is part of the expectation, since it
        // is the order of the search.
        EXPECT_NE(run.err.find("no Velvetron.so found (looked in " + scratch / "prefix/bin, " +
                               scratch / "home/.vst, /usr/local/lib/vst, /usr/lib/vst, " +
                               scratch / "prefix/bin/../lib/vst); give one with --plugin PATH"),
                  std::string::npos)
            << run.err;
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string firstLine = run.out.substr(0, run.out.find('\n'));
    // Takes what follows " from ", 6 characters long, up to the end of the first line. The whole
    // path is compared, so loading the same library from another folder fails. A library found
    // through ../lib/vst is expected under its plain path, without the "..".
    EXPECT_EQ(firstLine.substr(firstLine.find(" from ") + 6),
              scratch / std::string(c.expected) + "/Velvetron.so")
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PluginSearch,
    ::testing::Values(
        SearchCase{"beside the program first", {"prefix/bin", "lx"}, {"LXVST_PATH=@/lx"}, {}, "prefix/bin", false},
        SearchCase{"LXVST_PATH folders in order", {"lx2", "lx3", "home/.vst"},
                   {"LXVST_PATH=@/empty:@/lx2:@/lx3", "VST_PATH=@/lx3"}, {}, "lx2", false},
        SearchCase{"VST_PATH without LXVST_PATH", {"v", "home/.vst"}, {"VST_PATH=@/v"}, {}, "v", false},
        SearchCase{"~/.vst", {"home/.vst", "prefix/lib/vst"}, {}, {}, "home/.vst", false},
        SearchCase{"../lib/vst beside the program", {"prefix/lib/vst"}, {}, {}, "prefix/lib/vst", true},
        SearchCase{"an explicit --plugin wins", {"lx", "mine"}, {"LXVST_PATH=@/lx"},
                   {"--plugin", "@/mine/Velvetron.so"}, "mine", false},
        SearchCase{"nowhere: every folder named", {}, {}, {}, nullptr, true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- Progress on a terminal ---------------------------------------------------------------

// What the renderer writes on its stderr, a terminal or a pipe, in its first 1.5 seconds (stdout
// goes to /dev/null); it is stopped then, as a user stops a long render.
std::string firstStderr(bool terminal, const std::vector<std::string>& args) {
    int reader = -1;
    pid_t pid = -1;
    // The argument list is made before the fork, so the child has little left to do but redirect
    // its output and start the program.
    std::vector<std::string> all{VELVETRON_RENDER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (terminal) {
        // Makes a pseudo-terminal and forks in one call. The child gets the terminal as its
        // standard input, output and error, and `reader` is the parent's end of it.
        pid = forkpty(&reader, nullptr, nullptr, nullptr);
    } else if (pipe(pipeEnds) == 0) {
        pid = fork();
        if (pid == 0) dup2(pipeEnds[1], STDERR_FILENO);
        reader = pipeEnds[0];
        // The parent gives up its copy of the writing end. As long as it held one, read would wait
        // instead of reporting the end after the child has gone.
        if (pid != 0) close(pipeEnds[1]);
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        // Both ways of starting meet here. Standard output is turned away, so that what the parent
        // reads is standard error alone, even on the terminal, where the two would otherwise
        // arrive mixed.
        dup2(null, STDOUT_FILENO);
        execv(VELVETRON_RENDER, argv.data());
        // Reached only when execv fails. Without it the child would go on as a second copy of the
        // test program.
        _exit(127);
    }
    std::string seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
        pollfd ready{reader, POLLIN, 0};
        // Waits at most 50 ms at a time, so the deadline is looked at again even when the child
        // writes nothing, as it must in the quiet cases.
        if (poll(&ready, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(reader, buffer, sizeof buffer);
        // Zero is the end of a pipe; on Linux a pseudo-terminal whose child has gone gives an
        // error instead. Both mean that nothing more will come.
        if (got <= 0) break;
        seen.append(buffer, static_cast<size_t>(got));
    }
    kill(pid, SIGTERM);
    // Waiting after the signal leaves no zombie behind, and the renderer has finished cleaning up
    // by the time the caller starts another render with the same output name.
    waitpid(pid, nullptr, 0);
    close(reader);
    return seen;
}

TEST(RenderProgress, ATerminalSeesTimeLeftAndSpeedUnlessQuiet) {
    ScratchDirectory scratch;
    // One frame per block: slow enough on any machine to outlast the display's quiet first half
    // second.
    writeAudio(scratch / "in.wav", testSignal(1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000 * 60));
    const std::vector<std::string> args{"--block-size", "1", scratch / "in.wav", scratch / "out.wav"};
    const std::string shown = firstStderr(true, args);
    EXPECT_NE(shown.find("% "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" elapsed, "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" left, x"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" real time"), std::string::npos) << shown;
    std::vector<std::string> quiet{"-q"};
    quiet.insert(quiet.end(), args.begin(), args.end());
    EXPECT_EQ(firstStderr(true, quiet), "");
    EXPECT_EQ(firstStderr(false, args), "") << "not a terminal: no progress display";
}

}  // namespace
