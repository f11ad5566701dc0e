// 32-bit float WAV as every reader takes it: the plain IEEE-float format tag (3) with the format
// chunk's extension size (0) that some readers insist on, and a fact chunk with the frame count.
// libsndfile leaves that size out, which sox warns about on every file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FloatWavWriter {
public:
    // Writes into an open, seekable file descriptor (which it does not close); throws RenderError.
    FloatWavWriter(int descriptor, const std::string& path, int channels, int sampleRate);

    void write(const float* interleaved, int64_t frames);
    // Fills in the sizes and the frame count; throws RenderError.
    void finish();

private:
    void put(const void* bytes, size_t size);

    int fd;
    std::string path;
    int channels;
    int64_t frames = 0;
    std::vector<unsigned char> buffer;
};
