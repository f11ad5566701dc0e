/*
 * Runs a whole interleaved stereo signal through one fresh effect, splitting each block into two
 * channel buffers and interleaving the result again. Settings, rate and block size go in before
 * resume, and the delay used for alignment is read after it.
 */
#include "tools/effect_pass.h"

#include <algorithm>
#include <memory>

#include "effect/velvetron.h"

std::vector<float> passThroughVelvetron(const std::vector<float>& interleaved, int rate,
                                        std::initializer_list<PlainSetting> settings) {
    auto effect = std::make_unique<Velvetron>();
    for (const PlainSetting& setting : settings) effect->setParameterPlain(setting.index, setting.plain);
    effect->sampleRate = rate;
    // Has to agree with the buffer sizes and the loop step below.
    effect->maxBlockSize = 512;
    effect->resume();
    const int64_t frames = static_cast<int64_t>(interleaved.size() / 2);
    const int64_t latency = effect->initialDelay;
    std::vector<float> out(interleaved.size());
    std::vector<float> in[2], result[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(512, 0.0f);
        result[c].assign(512, 0.0f);
    }
    for (int64_t start = 0; start < frames + latency; start += 512) {
        // The last block may be short: 1000 frames with a latency of 100 run as 512, 512 and 76.
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(512, frames + latency - start));
        for (int32_t i = 0; i < n; ++i) {
            const int64_t f = start + i;
            for (int c = 0; c < 2; ++c) in[c][i] = f < frames ? interleaved[static_cast<size_t>(2 * f + c)] : 0.0f;
        }
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {result[0].data(), result[1].data()};
        effect->processBlock(inputs, outputs, n);
        for (int32_t i = 0; i < n; ++i) {
            // Negative for the first latency frames, which are dropped; it ends at frames - 1,
            // within out.
            const int64_t f = start + i - latency;
            if (f < 0) continue;
            for (int c = 0; c < 2; ++c) out[static_cast<size_t>(2 * f + c)] = result[c][i];
        }
    }
    return out;
}
