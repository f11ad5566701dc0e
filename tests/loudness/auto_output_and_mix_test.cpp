// Auto Output and Mix measured on the chain's own output: loudness (ITU-R BS.1770, integrated)
// with Auto Output On against the dry signal, Mix's ends and middle, and the glides of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "effect/parameter_index.h"
#include "effect/velvetron.h"
#include "tools/audio_file.h"
#include "tools/effect_pass.h"
#include "tools/loudness.h"
#include "tools/pink_noise.h"

namespace {

constexpr int kRate = 48000;

double loudnessOf(const std::vector<float>& interleaved) {
    return integratedLoudness(interleaved.data(), static_cast<int64_t>(interleaved.size() / 2), 2, kRate);
}

std::vector<float> atLufs(std::vector<float> samples, double lufs) {
    const auto gain = static_cast<float>(std::pow(10.0, (lufs - loudnessOf(samples)) / 20.0));
    for (float& x : samples) x *= gain;
    return samples;
}

// The demo's material (velvetron-demo-material), cut into its voice (0 to 5 s), its voice with
// sibilants (5 to 9 s) and its strings and drums (9 to 14 s).
struct DemoPart {
    const char* name;
    std::vector<float> samples;
};
const std::vector<DemoPart>& demoParts() {
    static const std::vector<DemoPart> parts = [] {
        const std::string path = testing::TempDir() + "velvetron-demo-loudness.wav";
        const std::string command = std::string(VELVETRON_DEMO_MATERIAL) + " '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        AudioReader reader(path);
        std::vector<float> all(static_cast<size_t>(2 * reader.frames()));
        reader.read(all.data(), reader.frames());
        std::remove(path.c_str());
        const auto cut = [&all](double from, double to) {
            return std::vector<float>(all.begin() + 2 * static_cast<int64_t>(from * kRate),
                                      all.begin() + 2 * static_cast<int64_t>(to * kRate));
        };
        return std::vector<DemoPart>{{"voice", cut(0.0, 5.0)}, {"sibilants", cut(5.0, 9.0)},
                                     {"strings and drums", cut(9.0, 14.0)}};
    }();
    return parts;
}

// Auto Output On keeps the loudness of the dry signal: within 1 LU on pink noise, within 2 LU on
// the demo's music, at every Drive from 0 to 30 dB, both engines, all at -18 LUFS. (A fixed
// compensation can hold for one level only: a saturator takes more off a louder signal. The
// demo's parts lie between -32 and -15 LUFS as written, where the losses at Drive 30 dB differ by
// 9 dB between them.)
TEST(AutoOutput, KeepsTheDryLoudnessAcrossDrive) {
    struct Material {
        std::string name;
        std::vector<float> samples;
        double tolerance;
    };
    std::vector<Material> materials{{"pink noise", atLufs(pinkNoise(int64_t{kRate} * 10, 0.5f), -18.0), 1.0}};
    for (const DemoPart& part : demoParts()) materials.push_back({part.name, atLufs(part.samples, -18.0), 2.0});
    for (const Material& material : materials) {
        const double dry = loudnessOf(material.samples);
        for (int engine = 0; engine < 2; ++engine) {
            for (int drive = 0; drive <= 30; drive += 3) {
                const std::vector<float> wet = passThroughVelvetron(
                    material.samples, kRate,
                    {{kEngine, static_cast<float>(engine)}, {kDrive, static_cast<float>(drive)}, {kAutoOutput, 1.0f}});
                EXPECT_NEAR(loudnessOf(wet), dry, material.tolerance)
                    << material.name << ", engine " << engine << ", drive " << drive;
            }
        }
    }
}

// Mix 0 % is the dry path as Power Off gives it, sample for sample; at 100 % Auto Output Off
// leaves the output as it is without either (the formats' tests hold every default bit for bit).
TEST(Mix, NoneIsTheDryPathAndAllIsTheTube) {
    const std::vector<float> music = demoParts()[0].samples;
    const std::vector<float> powerOff = passThroughVelvetron(music, kRate, {{kDrive, 24.0f}, {kPower, 0.0f}});
    const std::vector<float> mixNone = passThroughVelvetron(music, kRate, {{kDrive, 24.0f}, {kMix, 0.0f}});
    ASSERT_EQ(powerOff.size(), mixNone.size());
    for (size_t i = 0; i < music.size(); ++i) ASSERT_EQ(mixNone[i], powerOff[i]) << i;
    // The dry path at Output -6 dB: Output applies after the blend.
    const std::vector<float> quieter =
        passThroughVelvetron(music, kRate, {{kDrive, 24.0f}, {kMix, 0.0f}, {kOutput, -6.0f}});
    const auto gain = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    for (size_t i = 0; i < music.size(); ++i) ASSERT_NEAR(quieter[i], powerOff[i] * gain, 1e-6f) << i;
}

// Half tube, half dry: the two are in phase (the dry path is delayed by the filters' latency),
// so through a setting that changes the signal little the blend's response is as flat as each
// path's: no comb. Steady sines from 40 Hz to 16 kHz at -30 dBFS, Drive 0, both engines.
TEST(Mix, HalfAndHalfDoesNotComb) {
    for (int engine = 0; engine < 2; ++engine) {
        double lowest = 1e9, highest = -1e9;
        for (double frequency = 40.0; frequency <= 16000.0; frequency *= std::pow(2.0, 1.0 / 6.0)) {
            const int frames = kRate / 2;
            std::vector<float> sine(2 * static_cast<size_t>(frames));
            const double amplitude = std::pow(10.0, -30.0 / 20.0);
            for (int i = 0; i < frames; ++i)
                sine[2 * i] = sine[2 * i + 1] = static_cast<float>(
                    amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / kRate));
            const std::vector<float> out = passThroughVelvetron(
                sine, kRate, {{kEngine, static_cast<float>(engine)}, {kDrive, 0.0f}, {kMix, 50.0f}});
            double in = 0.0, blended = 0.0;
            for (int i = frames / 2; i < frames; ++i) {  // after the filters settled
                in += static_cast<double>(sine[2 * i]) * sine[2 * i];
                blended += static_cast<double>(out[2 * i]) * out[2 * i];
            }
            const double db = 10.0 * std::log10(blended / in);
            lowest = std::min(lowest, db);
            highest = std::max(highest, db);
        }
        EXPECT_LE(highest - lowest, 0.5) << "engine " << engine;
    }
}

// A full-scale 1 kHz sine while Mix jumps from 100 % to 0 % and back, and while Auto Output is
// switched on and off at Drive 30 dB (its largest compensation): no sample-to-sample step is
// larger than the largest step of the steady output on either side, plus 0.01. A click is a
// step the signal does not make by itself; a glide, by contrast, adds per sample at most the
// weight's change (1/960 of the span at 48 kHz for Mix, a/(1-a) of the gain's change for the
// 20 ms one-pole) times the signal, well under 0.01 at full scale.
TEST(MixAndAutoOutput, GlideWithoutClicks) {
    const struct {
        const char* name;
        int32_t index;
        float from, to;
        float drive;
    } moves[] = {
        {"Mix 100 -> 0 %", kMix, 100.0f, 0.0f, 30.0f}, {"Mix 0 -> 100 %", kMix, 0.0f, 100.0f, 30.0f},
        {"Mix 100 -> 50 %", kMix, 100.0f, 50.0f, 12.0f}, {"Auto Output On", kAutoOutput, 0.0f, 1.0f, 30.0f},
        {"Auto Output Off", kAutoOutput, 1.0f, 0.0f, 30.0f},
    };
    for (const auto& move : moves) {
        for (int engine = 0; engine < 2; ++engine) {
            auto effect = std::make_unique<Velvetron>();
            effect->setParameterPlain(kEngine, static_cast<float>(engine));
            effect->setParameterPlain(kDrive, move.drive);
            effect->setParameterPlain(move.index, move.from);
            effect->sampleRate = kRate;
            effect->resume();
            const int32_t block = 256;
            std::vector<float> in(block), left(block), right(block), out;
            int64_t t = 0;
            const auto run = [&](int blocks) {
                for (int b = 0; b < blocks; ++b) {
                    for (int32_t i = 0; i < block; ++i, ++t)
                        in[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * t / kRate));
                    float* inputs[2] = {in.data(), in.data()};
                    float* outputs[2] = {left.data(), right.data()};
                    effect->processBlock(inputs, outputs, block);
                    out.insert(out.end(), left.begin(), left.end());
                }
            };
            const auto largestStep = [&out](size_t from, size_t to) {
                float largest = 0.0f;
                for (size_t i = from + 1; i < to; ++i) largest = std::max(largest, std::fabs(out[i] - out[i - 1]));
                return largest;
            };
            run(40);
            const float before = largestStep(out.size() - 20 * block, out.size());
            const size_t change = out.size();
            effect->setParameterPlain(move.index, move.to);
            run(60);
            const float after = largestStep(out.size() - 20 * block, out.size());
            const float during = largestStep(change - 1, out.size());
            EXPECT_LE(during, std::max(before, after) + 0.01f) << move.name << ", engine " << engine;
        }
    }
}

}  // namespace
