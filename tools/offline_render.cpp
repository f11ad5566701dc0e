/*
 * Pulls blocks from an audio reader, runs them through a plug-in and writes the result, shifting
 * the output back by the plug-in's latency when asked. Two counters do the shift: toDrop removes
 * the leading delayed frames and toFlush feeds the same number of silent ones after the input, so
 * the written length equals the length read. The plug-in is started before the first block and
 * stopped after the last.
 */
#include "tools/offline_render.h"

#include <algorithm>
#include <vector>

#include "tools/audio_file.h"
#include "tools/render_target.h"
#include "tools/progress_bar.h"

int64_t renderThrough(RenderTarget& plugin, AudioReader& input, AudioWriter& output,
                      const RenderSettings& settings, ProgressBar& progress) {
    const int32_t block = settings.blockSize;
    const int inChannels = input.channels();
    std::vector<float> readBuffer(static_cast<size_t>(block) * inChannels);
    std::vector<float> left(block), right(block), outLeft(block), outRight(block);
    const int outChannels = settings.outputChannels;
    std::vector<float> writeBuffer(static_cast<size_t>(block) * outChannels);
    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};

    // With a latency of 100, blocks of 512 and 1000 input frames, the blocks write 412, 512 and 76
    // frames: the second takes 488 input frames and 24 silent ones, the third the remaining 76
    // silent ones.
    const int64_t latency = settings.latencyCompensation ? std::max(plugin.latency(), 0) : 0;
    int64_t toDrop = latency;   // leading output frames that are only the plug-in's delay
    int64_t toFlush = latency;  // silent frames after the input that push its end out
    int64_t read = 0, written = 0;
    bool inputDone = false;

    plugin.start(input.sampleRate(), block);
    for (;;) {
        int32_t frames = 0;
        // Fill the block; only a read that brings nothing means the input has ended.
        while (!inputDone && frames < block) {
            const int64_t got =
                input.read(readBuffer.data() + static_cast<size_t>(frames) * inChannels,
                           block - frames);
            frames += static_cast<int32_t>(got);
            inputDone = got == 0;
        }
        read += frames;
        // A mono file feeds both channels.
        for (int32_t i = 0; i < frames; ++i) {
            left[i] = readBuffer[static_cast<size_t>(i) * inChannels];
            // Index inChannels - 1 is 0 for mono and 1 for stereo.
            right[i] = readBuffer[static_cast<size_t>(i) * inChannels + inChannels - 1];
        }
        // Silence after the input, for the delayed tail.
        const auto silence = static_cast<int32_t>(std::min<int64_t>(block - frames, toFlush));
        std::fill_n(left.begin() + frames, silence, 0.0f);
        std::fill_n(right.begin() + frames, silence, 0.0f);
        toFlush -= silence;
        frames += silence;
        // Nothing read and no silence left: the delayed end is out.
        if (frames == 0) break;

        plugin.process(inputs, outputs, frames);

        const auto skip = static_cast<int32_t>(std::min<int64_t>(frames, toDrop));
        toDrop -= skip;
        const int32_t keep = frames - skip;
        for (int32_t i = 0; i < keep; ++i) {
            writeBuffer[outChannels * static_cast<size_t>(i)] = outLeft[skip + i];
            if (outChannels == 2) writeBuffer[2 * static_cast<size_t>(i) + 1] = outRight[skip + i];
        }
        output.write(writeBuffer.data(), keep);
        written += keep;
        // Counts input frames, so the flushing blocks do not push it past the input's length.
        progress.update(read);
    }
    plugin.stop();
    return written;
}
