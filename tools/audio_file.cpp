#include "tools/audio_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/render_error.h"

std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

namespace {

// The major format of an output format's name or extension; 0 for none.
int majorFormatOf(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "wav") return SF_FORMAT_WAV;
    if (lower == "flac") return SF_FORMAT_FLAC;
    if (lower == "aif" || lower == "aiff") return SF_FORMAT_AIFF;
    return 0;
}

std::string formatName(int format) {
    SF_FORMAT_INFO formatInfo{};
    formatInfo.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &formatInfo, sizeof formatInfo) != 0 ||
        formatInfo.name == nullptr)
        return "unknown";
    return formatInfo.name;
}

uint32_t littleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

int bytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
    }
}

// A writer that cannot seek back (into a pipe) leaves the data size it did not know as 0, as
// all ones, or (sox) as 0x7ffff000: the data then runs to the end of the file.
bool unwrittenLength(uint32_t size) { return size == 0 || size == 0xffffffffu || size == 0x7ffff000u; }

// libsndfile quietly shortens the frame count of a cut-short WAV or AIFF file to what it holds;
// the header's own promise comes from its data chunk (WAV) or COMM chunk (AIFF). Other formats
// keep their promise in libsndfile's count. -1 when the header cannot be read.
int64_t headerFrames(const std::string& path, const SF_INFO& info) {
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_AIFF)
        return info.frames;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return -1;
    unsigned char header[12];
    int64_t frames = -1;
    const bool wav = major != SF_FORMAT_AIFF;
    if (std::fread(header, 1, sizeof header, file) == sizeof header) {
        unsigned char chunk[8];
        // Chunks are walked by their stated sizes; the fields wanted sit in the first bytes.
        while (std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk) {
            const uint32_t size = wav ? littleEndian32(chunk + 4) : bigEndian32(chunk + 4);
            if (wav && std::memcmp(chunk, "data", 4) == 0) {
                const int frameBytes = bytesPerSample(info.format) * info.channels;
                if (frameBytes > 0 && !unwrittenLength(size)) frames = size / frameBytes;
                break;
            }
            if (!wav && std::memcmp(chunk, "COMM", 4) == 0) {
                unsigned char comm[6];
                if (std::fread(comm, 1, sizeof comm, file) == sizeof comm) frames = bigEndian32(comm + 2);
                break;
            }
            if (std::fseek(file, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) break;
        }
    }
    std::fclose(file);
    return frames;
}

}  // namespace

AudioReader::AudioReader(const std::string& filePath, const std::string& name)
    : path(name.empty() ? filePath : name) {
    // The system's words for a missing or unreadable file are clearer than libsndfile's.
    if (access(filePath.c_str(), R_OK) != 0)
        throw RenderError("cannot read " + path + ": " + std::strerror(errno));
    file = sf_open(filePath.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw RenderError("cannot read " + path + ": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.channels > 2) {
        const int count = info.channels;
        sf_close(file);
        file = nullptr;
        throw RenderError("cannot render " + path + ": it has " + std::to_string(count) +
                          " channels; mono and stereo files are supported");
    }
    if (info.seekable) promised = headerFrames(filePath, info);
}

AudioReader::~AudioReader() {
    if (file != nullptr) sf_close(file);
}

int64_t AudioReader::frames() const { return info.seekable ? info.frames : -1; }

int64_t AudioReader::read(float* interleaved, int64_t count) {
    if (ended) return 0;
    const sf_count_t got = sf_readf_float(file, interleaved, count);
    if (got < count && sf_error(file) != SF_ERR_NO_ERROR) {
        if (delivered + got == 0) throw RenderError("cannot read " + path + ": " + sf_strerror(file));
        problem = sf_strerror(file);
        ended = true;
    }
    delivered += got;
    return got;
}

bool knownOutputFormat(const std::string& name) { return majorFormatOf(name) != 0; }

int outputFormatFor(const std::string& path, int inputFormat, int channels, int sampleRate,
                    const std::string& named) {
    const std::string ext = lowerExtension(path);
    const int major = majorFormatOf(named.empty() ? ext : named);
    // AIFF-C is not what libsndfile writes for every encoding: refused rather than mislabelled.
    if (major == 0 && named.empty() && ext == "aifc")
        throw RenderError("cannot write " + path +
                          ": AIFF-C is not written (use .aiff, or --format aiff)");
    if (major == 0 && named.empty() && ext.empty())
        throw RenderError("cannot write " + path +
                          ": its name has no extension to tell the format by (end it in .wav, "
                          ".flac or .aiff, or use --format wav|flac|aiff)");
    if (major == 0)
        throw RenderError("cannot write " + path + ": unknown output format " +
                          (named.empty() ? "'." + ext + "'" : "'" + named + "'") +
                          " (use .wav, .flac or .aiff, or --format wav|flac|aiff)");
    SF_INFO probe{};
    probe.channels = channels;
    probe.samplerate = sampleRate;
    probe.format = major | (inputFormat & SF_FORMAT_SUBMASK);
    if (sf_format_check(&probe)) return probe.format;
    probe.format = major | SF_FORMAT_PCM_24;
    if (sf_format_check(&probe)) return probe.format;
    throw RenderError("cannot write " + path + ": the format does not take " +
                      std::to_string(channels) + " channels at " + std::to_string(sampleRate) +
                      " Hz");
}

std::string describeFormat(int format) {
    std::string major = formatName(format & SF_FORMAT_TYPEMASK);
    major = major.substr(0, major.find(' '));  // "WAV (Microsoft)" -> "WAV"
    if (major == "WAVEX") major = "WAV (extensible)";
    return major + ", " + formatName(format & SF_FORMAT_SUBMASK);
}

AudioWriter::AudioWriter(int descriptor, const std::string& filePath, int format, int channels,
                         int sampleRate)
    : path(filePath), format(format) {
    if (format == (SF_FORMAT_WAV | SF_FORMAT_FLOAT)) {
        floatWav = std::make_unique<FloatWavWriter>(descriptor, path, channels, sampleRate);
        return;
    }
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format;
    file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (file == nullptr)
        throw RenderError("cannot write " + path + ": " + sf_strerror(nullptr));
    // Overs clip instead of wrapping around, and full scale maps to the integer range exactly
    // as on reading, so PCM in gives the same PCM out where the plug-in passes audio unchanged.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioWriter::~AudioWriter() {
    if (file != nullptr) sf_close(file);
}

void AudioWriter::write(const float* interleaved, int64_t frames) {
    written += frames;
    if (floatWav) return floatWav->write(interleaved, frames);
    if (sf_writef_float(file, interleaved, frames) != frames)
        throw RenderError("cannot write " + path + ": " + sf_strerror(file));
}

void AudioWriter::finish() {
    if (floatWav) return floatWav->finish();
    // Without frames libsndfile writes no FLAC file at all, not even the stream header.
    if (written == 0 && (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        throw RenderError("cannot write " + path +
                          ": the input has no audio, and FLAC is not written without any (.wav "
                          "or .aiff hold an empty recording)");
    sf_write_sync(file);
    const int error = sf_close(file);
    file = nullptr;
    if (error != 0) throw RenderError("cannot write " + path + ": " + sf_error_number(error));
}
