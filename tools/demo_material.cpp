// velvetron-demo-material: writes the demo that scripts/render plays through the plug-in when it
// is given no file. Everything is synthesised here, deterministically, so the demo needs nothing
// but this program: a sung vowel phrase (for the tube engines), the same voice with hissing "s"
// and "sh" sounds (for the de-esser and Flair), and plucked strings with kick and clap hits (for
// transients through both engines). 14 seconds, stereo, 48 kHz, 32-bit float WAV.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "tools/audio_file.h"
#include "tools/output_file.h"
#include "tools/render_error.h"

namespace {

constexpr int kRate = 48000;
constexpr double kSeconds = 14.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kPeak = 0.7;  // about -3 dBFS, leaving the plug-in's drive something to push

struct Stereo {
    std::vector<double> left, right;
    explicit Stereo(size_t frames) : left(frames), right(frames) {}
    void add(size_t i, double value, double pan) {  // pan -1 left ... +1 right
        if (i >= left.size()) return;
        left[i] += value * std::sqrt(0.5 * (1.0 - pan));
        right[i] += value * std::sqrt(0.5 * (1.0 + pan));
    }
};

// Small deterministic noise source (linear congruential), uniform in -1 ... 1.
struct Noise {
    uint32_t state = 0x2545f491u;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

// Band-pass biquad (constant peak gain), for the hiss of sibilants and the body of the clap.
struct BandPass {
    double b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    BandPass(double centre, double q) {
        const double w = kTwoPi * centre / kRate, alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double step(double x) {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Rises over `attack` seconds, holds, falls over `release` seconds at the end of `length`.
double envelope(double t, double length, double attack, double release) {
    if (t < 0.0 || t > length) return 0.0;
    return std::min({1.0, t / attack, (length - t) / release});
}

// A sung "ah": harmonics of a glottal-like source shaped by the vowel's formants, with vibrato
// that sets in after the onset and a little breath.
void sing(Stereo& out, double start, double length, double pitch, double level, Noise& noise) {
    struct Formant {
        double frequency, bandwidth, gain;
    };
    constexpr Formant ah[] = {{730, 90, 1.0}, {1090, 110, 0.5}, {2440, 170, 0.25}, {3000, 250, 0.2}};
    auto spectralEnvelope = [&](double f) {
        double sum = 0.0;
        for (const auto& formant : ah) {
            const double d = (f - formant.frequency) / (0.5 * formant.bandwidth);
            sum += formant.gain / (1.0 + d * d);
        }
        return sum + 0.02;
    };
    const int harmonics = static_cast<int>(std::min(60.0, 9000.0 / pitch));
    std::vector<double> amplitude(static_cast<size_t>(harmonics) + 1);
    for (int k = 1; k <= harmonics; ++k)
        amplitude[k] = spectralEnvelope(k * pitch) / std::pow(k, 0.7);
    const auto first = static_cast<size_t>(start * kRate);
    const auto frames = static_cast<size_t>(length * kRate);
    double phase = 0.0;
    for (size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / kRate;
        const double vibrato = 1.0 + 0.006 * std::min(1.0, std::max(0.0, t - 0.3) / 0.4) *
                                         std::sin(kTwoPi * 5.5 * t);
        phase += kTwoPi * pitch * vibrato / kRate;
        double voice = 0.0;
        for (int k = 1; k <= harmonics; ++k) voice += amplitude[k] * std::sin(k * phase);
        const double value = level * envelope(t, length, 0.06, 0.12) * (voice + 0.02 * noise.next());
        out.add(first + n, value, 0.0);
    }
}

// A hissing consonant: band-passed noise around `centre` Hz with a soft attack and decay.
void hiss(Stereo& out, double start, double length, double centre, double level, Noise& noise) {
    BandPass left(centre, 1.4), right(centre * 1.03, 1.4);
    const auto first = static_cast<size_t>(start * kRate);
    const auto frames = static_cast<size_t>(length * kRate);
    for (size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / kRate;
        const double e = level * envelope(t, length, 0.03, 0.06);
        out.add(first + n, e * left.step(noise.next()), -0.3);
        out.add(first + n, e * right.step(noise.next()), 0.3);
    }
}

// A plucked string (Karplus-Strong: a noise burst circulating through a damped delay line).
void pluck(Stereo& out, double start, double pitch, double level, double pan, Noise& noise) {
    const auto period = static_cast<size_t>(std::lround(kRate / pitch));
    std::vector<double> line(period);
    double mean = 0.0;
    for (auto& s : line) mean += (s = noise.next()) / static_cast<double>(period);
    for (auto& s : line) s -= mean;  // no offset to ring on
    const auto first = static_cast<size_t>(start * kRate);
    const auto frames = static_cast<size_t>(2.5 * kRate);
    double previous = 0.0;
    for (size_t n = 0; n < frames; ++n) {
        const size_t i = n % period;
        const double value = line[i];
        line[i] = 0.996 * 0.5 * (value + previous);
        previous = value;
        out.add(first + n, level * value, pan);
    }
}

// A kick: a sine sweeping from 150 Hz down to 50 Hz under a fast decay, with a click on top.
void kick(Stereo& out, double start, double level) {
    const auto first = static_cast<size_t>(start * kRate);
    double phase = 0.0;
    for (size_t n = 0; n < static_cast<size_t>(0.4 * kRate); ++n) {
        const double t = static_cast<double>(n) / kRate;
        phase += kTwoPi * (50.0 + 100.0 * std::exp(-t / 0.03)) / kRate;
        const double click = t < 0.002 ? 0.5 * (1.0 - t / 0.002) : 0.0;
        out.add(first + n, level * (std::exp(-t / 0.12) * std::sin(phase) + click), 0.0);
    }
}

// A clap: a few quick noise bursts through a band-pass, then a short decaying tail.
void clap(Stereo& out, double start, double level, Noise& noise) {
    BandPass body(1400.0, 0.9);
    const auto first = static_cast<size_t>(start * kRate);
    for (size_t n = 0; n < static_cast<size_t>(0.25 * kRate); ++n) {
        const double t = static_cast<double>(n) / kRate;
        const double bursts = t < 0.03 ? std::exp(-std::fmod(t, 0.01) / 0.002) : 0.0;
        const double e = std::max(bursts, 0.6 * std::exp(-(t - 0.03) / 0.06) * (t >= 0.03));
        out.add(first + n, level * e * body.step(noise.next()), 0.2);
    }
}

Stereo compose() {
    Stereo out(static_cast<size_t>(kSeconds * kRate));
    Noise noise;
    // 0 to 5 s: a sung phrase.
    const double phrase[] = {220.0, 261.63, 329.63, 293.66};
    for (int i = 0; i < 4; ++i) sing(out, 0.1 + i * 1.2, 1.1, phrase[i], 0.5, noise);
    // 5 to 9 s: the voice with sibilants: "sa", "si", "sha", "sass".
    sing(out, 5.2, 0.6, 246.94, 0.45, noise);
    hiss(out, 5.0, 0.22, 6500.0, 1.6, noise);
    sing(out, 6.1, 0.6, 261.63, 0.45, noise);
    hiss(out, 5.9, 0.22, 7500.0, 1.6, noise);
    sing(out, 7.0, 0.6, 220.0, 0.45, noise);
    hiss(out, 6.8, 0.25, 3800.0, 1.4, noise);
    hiss(out, 7.7, 0.18, 6800.0, 1.8, noise);
    sing(out, 7.85, 0.5, 196.0, 0.45, noise);
    hiss(out, 8.35, 0.3, 7000.0, 1.8, noise);
    // 9 to 14 s: a strummed chord, single notes, kick and clap at 120 beats per minute.
    const double strings[] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
    for (int i = 0; i < 6; ++i) pluck(out, 9.0 + i * 0.018, strings[i], 0.35, -0.6 + 0.24 * i, noise);
    const double melody[] = {329.63, 392.0, 440.0, 392.0, 329.63, 293.66, 329.63};
    for (int i = 0; i < 7; ++i) pluck(out, 10.5 + i * 0.375, melody[i], 0.4, i % 2 ? 0.5 : -0.5, noise);
    for (int beat = 0; beat < 9; ++beat) {
        const double t = 9.5 + beat * 0.5;
        if (beat % 2 == 0) kick(out, t, 0.8);
        else clap(out, t, 1.2, noise);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velvetron-demo-material OUTPUT.wav\n");
        return 2;
    }
    try {
        const Stereo music = compose();
        double peak = 1e-9;
        for (size_t i = 0; i < music.left.size(); ++i)
            peak = std::max({peak, std::abs(music.left[i]), std::abs(music.right[i])});
        std::vector<float> interleaved(2 * music.left.size());
        for (size_t i = 0; i < music.left.size(); ++i) {
            interleaved[2 * i] = static_cast<float>(music.left[i] * kPeak / peak);
            interleaved[2 * i + 1] = static_cast<float>(music.right[i] * kPeak / peak);
        }
        const std::string path = argv[1];
        const int format = outputFormatFor(path, SF_FORMAT_FLOAT, 2, kRate);
        // The demo is remade on every run of the scripts that call for it.
        OutputFile file(path, OutputFile::Existing::Replace);
        AudioWriter writer(file.descriptor(), path, format, 2, kRate);
        writer.write(interleaved.data(), static_cast<int64_t>(music.left.size()));
        writer.finish();
        file.commit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velvetron-demo-material: %s\n", e.what());
        return 1;
    }
    return 0;
}
