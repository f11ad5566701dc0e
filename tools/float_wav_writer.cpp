/*
 * Writes the header with its sizes left at zero, appends samples as little-endian bytes, and goes
 * back at the end to fill in what is then known. The calls go constructor, write() any number of
 * times, then finish() once; the running frame count links them. Every byte goes out through
 * put(), which turns a failed write into a RenderError.
 */
#include "tools/float_wav_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/render_error.h"

namespace {

// RIFF header, format chunk, fact chunk and data chunk header: 12 + 26 + 12 + 8 = 58 bytes, so
// samples start at offset 58.
constexpr uint32_t kHeaderBytes = 12 + (8 + 18) + (8 + 4) + 8;
// The RIFF size counts everything after its first 8 bytes, so 50 plus the data must still fit in
// 32 bits.
constexpr uint32_t kLargestData = 0xffffffffu - kHeaderBytes + 8;

void littleEndian16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void littleEndian32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

FloatWavWriter::FloatWavWriter(int descriptor, const std::string& filePath, int channelCount,
                               int sampleRate)
    : fd(descriptor), path(filePath), channels(channelCount) {
    unsigned char header[kHeaderBytes] = {};
    const uint32_t blockAlign = 4u * static_cast<uint32_t>(channels);
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    littleEndian32(header + 16, 18);
    littleEndian16(header + 20, 3);  // IEEE float
    littleEndian16(header + 22, static_cast<uint32_t>(channels));
    littleEndian32(header + 24, static_cast<uint32_t>(sampleRate));
    littleEndian32(header + 28, static_cast<uint32_t>(sampleRate) * blockAlign);
    littleEndian16(header + 32, blockAlign);
    littleEndian16(header + 34, 32);
    littleEndian16(header + 36, 0);  // no extension
    std::memcpy(header + 38, "fact", 4);
    littleEndian32(header + 42, 4);
    std::memcpy(header + 50, "data", 4);
    // The sizes and the frame count are filled in by finish().
    put(header, sizeof header);
}

void FloatWavWriter::put(const void* bytes, size_t size) {
    const auto* p = static_cast<const char*>(bytes);
    // A write may take only part of the bytes, so the loop carries on from where it stopped; an
    // interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t written = ::write(fd, p, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw RenderError("cannot write " + path + ": " + std::strerror(errno));
        p += written;
        size -= static_cast<size_t>(written);
    }
}

void FloatWavWriter::write(const float* interleaved, int64_t count) {
    const size_t samples = static_cast<size_t>(count) * static_cast<size_t>(channels);
    // Checked before anything is written, so a refused call leaves the file and the count
    // unchanged. Stereo takes 8 bytes a frame, which allows 536870905 frames.
    if ((static_cast<uint64_t>(frames) + static_cast<uint64_t>(count)) * 4u * channels > kLargestData)
        throw RenderError("cannot write " + path + ": more than a WAV file holds (4 GiB); use .flac");
    buffer.resize(samples * 4);
    for (size_t i = 0; i < samples; ++i) {
        uint32_t bits;
        // Copies the float's bit pattern, so the byte order in the file does not depend on the
        // machine's.
        std::memcpy(&bits, &interleaved[i], 4);
        littleEndian32(buffer.data() + 4 * i, bits);
    }
    put(buffer.data(), buffer.size());
    frames += count;
}

void FloatWavWriter::finish() {
    const uint32_t dataBytes = static_cast<uint32_t>(frames) * 4u * static_cast<uint32_t>(channels);
    unsigned char field[4];
    auto fill = [&](off_t offset, uint32_t value) {
        littleEndian32(field, value);
        if (lseek(fd, offset, SEEK_SET) != offset)
            throw RenderError("cannot write " + path + ": " + std::strerror(errno));
        put(field, sizeof field);
    };
    // These offsets follow the constructor's layout: RIFF size at 4, frame count at 46, data size
    // at 54.
    fill(4, kHeaderBytes - 8 + dataBytes);
    fill(46, static_cast<uint32_t>(frames));
    fill(54, dataBytes);
    // Leaves the descriptor at the end of the file rather than inside the header.
    if (lseek(fd, 0, SEEK_END) < 0)
        throw RenderError("cannot write " + path + ": " + std::strerror(errno));
}
