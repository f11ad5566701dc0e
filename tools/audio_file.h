// Sound files through libsndfile: reading any format it knows (WAV, FLAC, AIFF, ...) and writing
// WAV, FLAC or AIFF, chosen by the output file's extension.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tools/float_wav_writer.h"

class AudioReader {
public:
    // Throws RenderError when the file cannot be opened or has more than two channels. `name`
    // is how messages call the file (the path when empty).
    explicit AudioReader(const std::string& path, const std::string& name = {});
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int channels() const { return info.channels; }
    int sampleRate() const { return info.samplerate; }
    int format() const { return info.format; }
    // Frame count, or -1 when the file does not say.
    int64_t frames() const;
    // The frame count the file's header promises, which a cut-short file does not hold; -1 when
    // unknown.
    int64_t promisedFrames() const { return promised; }
    // Reads up to `frames` interleaved frames; returns how many were read (0 at the end). Data
    // that cannot be decoded past the start ends the input; readProblem() then says why.
    int64_t read(float* interleaved, int64_t frames);
    const std::string& readProblem() const { return problem; }

private:
    std::string path;
    int64_t promised = -1;
    int64_t delivered = 0;
    bool ended = false;
    std::string problem;
    SF_INFO info{};
    SNDFILE* file = nullptr;
};

// The output format named ("wav", "flac", "aiff", any case), or else the one of the path's
// extension (.wav, .flac, .aif/.aiff), keeping the input's sample encoding when that format can
// hold it, else 24-bit PCM. Float WAV has the plain IEEE-float format tag and a fact chunk, which
// every reader takes. Throws RenderError for other names and extensions.
int outputFormatFor(const std::string& path, int inputFormat, int channels, int sampleRate,
                    const std::string& named = {});

// The lower-case extension of a path ("wav"), empty when it has none.
std::string lowerExtension(const std::string& path);

// Whether a --format name is one outputFormatFor takes.
bool knownOutputFormat(const std::string& name);

// "WAV, 32 bit float" and the like.
std::string describeFormat(int format);

class AudioWriter {
public:
    // Writes into an open file descriptor (which it does not close); throws RenderError.
    AudioWriter(int descriptor, const std::string& path, int format, int channels, int sampleRate);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void write(const float* interleaved, int64_t frames);
    // Completes the file's headers; throws RenderError.
    void finish();

private:
    std::string path;
    int format = 0;
    int64_t written = 0;
    SNDFILE* file = nullptr;
    std::unique_ptr<FloatWavWriter> floatWav;  // 32-bit float WAV, written without libsndfile
};
