// Golden output: fixed stimuli rendered through the built plug-in as a host drives it, each
// scenario reduced to one 64-bit hash of the output samples and of the readouts the plug-in
// reported. Every build (x86-64, 64-bit ARM, 32-bit ARM) must reproduce these bits exactly.
// Set VELVETRON_PRINT_GOLDEN=1 to print every scenario's hash.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "effect/parameter_index.h"
#include "stimuli.h"
#include "test_host.h"

namespace {

using stimuli::Fnv1a;
using stimuli::Noise;

// Binds one scenario's host to a running hash. The hash is not reset between play calls, so a
// scenario that calls play several times still ends in one value that depends on the order of all
// its blocks.
struct Render {
    testhost::TestHost& host;
    Fnv1a hash;

    // Plays left/right in blocks whose sizes come from `blockSize`, calling `beforeBlock` with the
    // block's first frame before each one; hashes outputs and every automation report.
    void play(const std::vector<float>& left, const std::vector<float>& right,
              const std::function<int32_t()>& blockSize,
              const std::function<void(size_t)>& beforeBlock = {}) {
        // The loop advances only by the n frames just played, so blockSize must not return 0,
        // which would repeat the same start forever. The length is taken from left, so right needs
        // at least as many frames.
        for (size_t start = 0; start < left.size();) {
            // The last block shrinks to what is left: 88200 frames in blocks of 512 give 172 full
            // blocks and a final one of 136.
            const size_t n = std::min<size_t>(static_cast<size_t>(blockSize()), left.size() - start);
            if (beforeBlock) beforeBlock(start);
            // The host processes in place, so each block is a fresh copy. Writing into the
            // stimulus itself would spoil it for callers that pass the same vector as left and
            // right.
            std::vector<float> l(left.begin() + start, left.begin() + start + n);
            std::vector<float> r(right.begin() + start, right.begin() + start + n);
            // Cleared after beforeBlock has run, so calls the plug-in makes in answer to a
            // parameter or program change there stay out of the hash. Only reports made during
            // processReplacing count.
            host.calls.clear();
            host.process(l, r);
            hash.add(l);
            hash.add(r);
            for (const testhost::HostCall& call : host.calls) {
                if (call.opcode != vst::audioMasterAutomate) continue;
                // The cast picks the 32-bit word overload of add; a plain int32_t would be
                // ambiguous between that one and the float overload.
                hash.add(static_cast<uint32_t>(call.index));
                hash.add(call.opt);
            }
            start += n;
        }
    }
};

std::function<int32_t()> fixed(int32_t n) {
    return [n] { return n; };
}

std::vector<float> noise(size_t n, float amplitude, uint32_t seed) {
    Noise gen(seed);
    std::vector<float> out(n);
    for (float& x : out) x = gen.next(amplitude);
    return out;
}

// Noise bursts of rising level separated by silence long enough to fall asleep.
std::vector<float> bursts(double rate, uint32_t seed) {
    // At 48 kHz a round is 14400 frames of noise and 81600 of silence, so the three rounds make
    // 288000 frames, or six seconds.
    const size_t burst = static_cast<size_t>(rate * 0.3);
    const size_t gap = static_cast<size_t>(rate * 1.7);
    std::vector<float> out;
    Noise gen(seed);
    float amplitude = 0.05f;
    for (int i = 0; i < 3; ++i) {
        for (size_t k = 0; k < burst; ++k) out.push_back(gen.next(amplitude));
        out.insert(out.end(), gap, 0.0f);
        // The bursts play at 0.05, 0.2 and 0.8. The generator is not reseeded between them, so
        // they differ in content as well as level.
        amplitude *= 4.0f;
    }
    return out;
}

// The expected hash belongs to the exact steps in run: another stimulus, block size, seed or order
// of parameter changes gives another hash even when the plug-in is unchanged.
struct Scenario {
    const char* name;
    uint64_t expected;
    std::function<void(Render&)> run;
};

const Scenario kScenarios[] = {
    {"sweep, defaults, 44.1 kHz, 512-frame blocks", 0x9d96f820d57bf8dbull,
     [](Render& r) {
         r.host.start(44100.0f, 512);
         const auto s = stimuli::sweep(44100.0, 20.0, 20000.0, 88200, 0.5f);
         r.play(s, s, fixed(512));
     }},
    {"sweep, Beast at 30 dB, 48 kHz, 300-frame blocks", 0x6de023824da374d3ull,
     [](Render& r) {
         r.host.setParameter(kEngine, 0.0f);
         r.host.setParameter(kDrive, 1.0f);
         r.host.start(48000.0f, 300);
         const auto s = stimuli::sweep(48000.0, 30.0, 22000.0, 96000, 0.9f);
         // The right channel falls while the left rises, at a different level, so swapped or
         // mixed-up channels would change the hash.
         r.play(s, stimuli::sweep(48000.0, 22000.0, 30.0, 96000, 0.7f), fixed(300));
     }},
    {"noise bursts and silence, de-esser and Flair, 48 kHz", 0xfb149c231e5564dbull,
     [](Render& r) {
         r.host.setParameter(kDeess, 0.6f);
         r.host.setParameter(kFlair, 1.0f);
         r.host.start(48000.0f, 256);
         // Different seeds give the channels different noise, but the timing is the same, so both
         // are silent together.
         r.play(bursts(48000.0, 7), bursts(48000.0, 8), fixed(256));
     }},
    {"automation of every control, 44.1 kHz, random block sizes", 0xba41fcac29024002ull,
     [](Render& r) {
         r.host.start(44100.0f, 1024);
         const size_t n = 44100 * 3;
         auto left = noise(n, 0.4f, 11);
         const auto tone = stimuli::sweep(44100.0, 100.0, 8000.0, n, 0.4f);
         for (size_t i = 0; i < n; ++i) left[i] += tone[i];
         const auto right = stimuli::sweep(44100.0, 8000.0, 100.0, n, 0.6f);
         // Block sizes and parameter values come from separate generators, so drawing more from
         // one does not shift the sequence of the other.
         Noise sizes(5), moves(6);
         const int32_t controls[] = {kOutput, kDrive, kFlair, kDeess, kPower, kEngine, kGlow, kVu};
         int step = 0;
         // The range is 1 to 1024: not 0, which would stall play, and not above the block size
         // announced in start.
         r.play(left, right, [&] { return static_cast<int32_t>(1 + sizes.nextInt() % 1024); },
                [&](size_t) {
                    // One control moves per block, in table order, and the ninth block starts
                    // again with the first. Values run from 0 to 1 in steps of 0.001.
                    const int32_t index = controls[step++ % 8];
                    r.host.setParameter(index, static_cast<float>(moves.nextInt() % 1001) / 1000.0f);
                });
     }},
    {"preset changes, 96 kHz, 480-frame blocks", 0x285cfb2b3f4a87adull,
     [](Render& r) {
         r.host.start(96000.0f, 480);
         const size_t n = 96000 * 2;
         const auto left = stimuli::sweep(96000.0, 40.0, 30000.0, n, 0.7f);
         const auto right = noise(n, 0.3f, 21);
         int program = 0;
         r.play(left, right, fixed(480), [&](size_t start) {
             // 24000 is 50 blocks of 480, so the test is met exactly on block starts. Over 192000
             // frames that makes eight changes: programs 0 to 5, then 0 and 1.
             if (start % 24000 == 0) r.host.dispatch(vst::effSetProgram, 0, program++ % 6);
         });
     }},
    {"Power and Engine toggles, 48 kHz, 128-frame blocks", 0xc3342f545f5e8b2cull,
     [](Render& r) {
         r.host.start(48000.0f, 128);
         const auto left = noise(96000, 0.5f, 31);
         const auto right = stimuli::sweep(48000.0, 200.0, 2000.0, 96000, 0.5f);
         int toggles = 0;
         r.play(left, right, fixed(128), [&](size_t start) {
             // 4864 is 38 blocks of 128. An interval that is not a multiple of the block size
             // would match fewer block starts.
             if (start % 4864 != 0) return;
             ++toggles;
             // The pattern repeats after four toggles: Power to 0, Engine to 1, Power to 1, Engine
             // to 0.
             r.host.setParameter(toggles % 2 ? kPower : kEngine, (toggles / 2) % 2 ? 1.0f : 0.0f);
         });
     }},
    {"sample-rate changes 44.1 -> 88.2 -> (unusable 0) -> 8 kHz", 0xf576d2601a278bddull,
     [](Render& r) {
         r.host.setParameter(kDeess, 0.3f);
         r.host.start(44100.0f, 512);
         const auto a = stimuli::sweep(44100.0, 50.0, 15000.0, 44100, 0.6f);
         r.play(a, a, fixed(512));
         for (const float rate : {88200.0f, 0.0f, 8000.0f}) {
             r.host.dispatch(vst::effMainsChanged, 0, 0);
             r.host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
             r.host.dispatch(vst::effMainsChanged, 0, 1);
             // For the rate of 0 the stimulus is computed at 88200, the rate set just before. The
             // upper sweep limit of 0.45 times the rate stays below half of it, for instance 3600
             // Hz at 8 kHz.
             const double used = rate == 8000.0f ? 8000.0 : 88200.0;
             const auto s = stimuli::sweep(used, 50.0, used * 0.45, static_cast<size_t>(used / 2),
                                           0.6f);
             r.play(s, noise(s.size(), 0.2f, 41), fixed(512));
         }
     }},
};

TEST(GoldenOutput, EveryScenarioReproducesItsHash) {
    const bool print = std::getenv("VELVETRON_PRINT_GOLDEN") != nullptr;
    for (const Scenario& scenario : kScenarios) {
        // A new host for each scenario means a new plug-in instance, so parameters and audio state
        // do not carry over and the table order does not affect the hashes.
        testhost::TestHost host;
        ASSERT_NE(host.open(), nullptr);
        Render render{host, {}};
        scenario.run(render);
        const uint64_t actual = render.hash.hash;
        if (print) std::printf("%s: 0x%016" PRIx64 "\n", scenario.name, actual);
        // A mismatch does not stop the loop, so one run reports each scenario that changed. A
        // failed open above does end the test.
        EXPECT_EQ(actual, scenario.expected)
            << "golden output changed for \"" << scenario.name << "\": actual hash 0x" << std::hex
            << actual << ", expected 0x" << scenario.expected;
    }
}

}  // namespace
