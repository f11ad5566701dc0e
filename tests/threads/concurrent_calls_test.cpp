// A host's threads at once, through the loaded library: an audio thread processes block after
// block while two control threads set and read parameters, ask for and enter texts, switch
// programs and save and restore the state. Under ThreadSanitizer (the tsan build) any unguarded
// shared state shows up as a race; in every build the answers must stay sane.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "test_host.h"

namespace {

// Control threads draw parameter indexes as random() % 8, so only 0 to 7 are ever asked for.
constexpr int32_t kParameters = 8;
// Bounds both sides of the program check: the threads select programs 0 to 5, and an effGetProgram
// answer outside that range counts as a finding.
constexpr int32_t kPrograms = 6;

// How long the threads run, VELVETRON_THREADS_SECONDS or 3 s.
std::chrono::milliseconds runTime() {
    // Fractions work: "0.25" gives 250 ms. Text that atof cannot read gives 0, and the stop flag
    // is then set as soon as the threads have been started.
    const char* seconds = std::getenv("VELVETRON_THREADS_SECONDS");
    const double value = seconds != nullptr ? std::atof(seconds) : 3.0;
    return std::chrono::milliseconds(static_cast<int64_t>(value * 1000.0));
}

// Only the playing and tempo flags are set. The remaining fields stay zero and are not marked
// valid.
vst::VstTimeInfo playingTime() {
    vst::VstTimeInfo time{};
    time.sampleRate = 48000.0;
    time.tempo = 120.0;
    time.flags = vst::kVstTransportPlaying | vst::kVstTempoValid;
    return time;
}

// Built before the test starts and never written afterwards, so the audio thread can read it
// through the returned pointer without a lock.
const vst::VstTimeInfo hostTime = playingTime();

// Answers from any thread without recording, unlike TestHost's callback.
intptr_t threadSafeHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
    if (opcode == vst::audioMasterGetTime) return reinterpret_cast<intptr_t>(&hostTime);
    return 0;
}

// What the threads found wrong; the first finding is described, read after the threads end.
struct Findings {
    // fetch_add returns the old value, so exactly one thread sees 0 and writes `first`. That is
    // why the string itself needs no lock, provided it is read only after the joins.
    std::atomic<int64_t> count{0};
    std::string first;

    void add(const std::string& what) {
        if (count.fetch_add(1) == 0) first = what;
    }
};

// Text opcodes write at most the published limit and a NUL; the rest of the buffer stays as set.
bool textEndsWithin(const char* buffer, size_t limit) {
    // Looks at limit + 1 bytes: with a limit of 8, bytes 0 to 8, where a full-length text has its
    // NUL last. The buffer must be at least that long.
    return std::memchr(buffer, '\0', limit + 1) != nullptr;
}

void audioThread(vst::AEffect* effect, const std::atomic<bool>& stop, Findings& findings,
                 std::atomic<int64_t>& blocks) {
    // The largest size must not exceed the 512 samples of the buffers below or the block size
    // announced to the effect. Changing sizes from block to block, down to a single frame,
    // exercises the block splitting too.
    const int32_t sizes[] = {256, 1, 64, 31, 512, 128};
    std::vector<float> inL(512), inR(512), outL(512), outR(512);
    for (size_t i = 0; i < inL.size(); ++i) {
        inL[i] = 0.5f * std::sin(0.03f * static_cast<float>(i));
        inR[i] = 0.4f * std::cos(0.05f * static_cast<float>(i));
    }
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    // Relaxed order is enough, because the flag only ends the loop and publishes no other data.
    for (int64_t block = 0; !stop.load(std::memory_order_relaxed); ++block) {
        const int32_t frames = sizes[block % 6];
        effect->processReplacing(effect, inputs, outputs, frames);
        for (int32_t i = 0; i < frames; ++i)
            if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) {
                // One finding per block is enough; the break keeps a bad block from adding one for
                // every sample.
                findings.add("non-finite output at block " + std::to_string(block));
                break;
            }
        blocks.fetch_add(1, std::memory_order_relaxed);
    }
}

// One control thread: a random mix of every call a host's interface or automation thread makes.
void controlThread(vst::AEffect* effect, unsigned seed, const std::atomic<bool>& stop,
                   Findings& findings, std::atomic<int64_t>& calls) {
    // A fixed seed makes this thread's random sequence repeatable, though not how it interleaves
    // with the other threads.
    std::mt19937 random(seed);
    auto dispatch = [effect](int32_t opcode, int32_t index, intptr_t value, void* ptr,
                             float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    };
    const char* texts[] = {"-3.5", "12 dB", "0", "1", "Beauty", "Beast", "abc", "  7.25"};
    // Each control thread keeps its own copy, so it restores only what it saved itself, possibly
    // many parameter changes ago.
    std::vector<uint8_t> saved;
    while (!stop.load(std::memory_order_relaxed)) {
        const int32_t index = static_cast<int32_t>(random() % kParameters);
        // Nine draws for eight actions: cases 6 and 7 share the save, which makes it about twice
        // as frequent as any other call.
        switch (random() % 9) {
            case 0:
                // Gives 0.000 to 1.000 in steps of 0.001, with both ends included.
                effect->setParameter(effect, index, static_cast<float>(random() % 1001) / 1000.0f);
                break;
            case 1: {
                const float value = effect->getParameter(effect, index);
                // Written as a negated range so that NaN, which fails both comparisons, is
                // reported as well.
                if (!(value >= 0.0f && value <= 1.0f))
                    findings.add("getParameter(" + std::to_string(index) + ") = " +
                                 std::to_string(value));
                break;
            }
            case 2: {
                const int32_t opcodes[] = {vst::effGetParamDisplay, vst::effGetParamName,
                                           vst::effGetParamLabel};
                char text[64];
                // The filler is not zero, so a NUL found later must have been written by the
                // plug-in.
                std::memset(text, 'x', sizeof text);
                dispatch(opcodes[random() % 3], index, 0, text);
                if (!textEndsWithin(text, vst::kVstMaxParamStrLen))
                    findings.add("parameter text without its NUL");
                break;
            }
            case 3:
                dispatch(vst::effString2Parameter, index, 0,
                         const_cast<char*>(texts[random() % 8]));
                break;
            case 4:
                dispatch(vst::effSetProgram, 0, static_cast<intptr_t>(random() % kPrograms),
                         nullptr);
                break;
            case 5: {
                const intptr_t program = dispatch(vst::effGetProgram, 0, 0, nullptr);
                if (program < 0 || program >= kPrograms)
                    findings.add("effGetProgram = " + std::to_string(program));
                char name[64];
                std::memset(name, 'x', sizeof name);
                dispatch(vst::effGetProgramName, 0, 0, name);
                if (!textEndsWithin(name, vst::kVstMaxProgNameLen))
                    findings.add("program name without its NUL");
                break;
            }
            case 6:
            case 7: {
                // Saves as a host does: take the pointer, copy the bytes out.
                void* data = nullptr;
                const intptr_t size = dispatch(vst::effGetChunk, random() % 2, 0, &data);
                // A chunk's header alone takes 12 bytes: the magic, the version and the count,
                // four bytes each. The break leaves only the switch, so `saved` keeps its earlier
                // contents and the call is still counted.
                if (size < 12 || data == nullptr) {
                    findings.add("effGetChunk gave " + std::to_string(size) + " bytes");
                    break;
                }
                const auto* bytes = static_cast<const uint8_t*>(data);
                // The copy is made after the dispatcher has returned, while the other control
                // thread may be saving too. The plug-in's bytes have to stay readable and
                // unchanged until then.
                saved.assign(bytes, bytes + size);
                if (std::memcmp(saved.data(), "MPCP", 4) != 0)
                    findings.add("a saved chunk does not start with its magic");
                break;
            }
            case 8:
                // Nothing is restored before the first save. The index is drawn anew, so a chunk
                // saved with index 0 may come back with index 1 and must still be answered 1.
                if (!saved.empty() &&
                    dispatch(vst::effSetChunk, random() % 2, static_cast<intptr_t>(saved.size()),
                             saved.data()) != 1)
                    findings.add("a chunk the plug-in saved was refused");
                break;
        }
        calls.fetch_add(1, std::memory_order_relaxed);
    }
}

TEST(ConcurrentCalls, AudioAndTwoControlThreads) {
    const testhost::EntryPoint entry = testhost::loadEntryPoint();
    ASSERT_NE(entry, nullptr) << dlerror();
    vst::AEffect* effect = entry(&threadSafeHost);
    ASSERT_NE(effect, nullptr);
    // Rate, block size and switching on are settled here, before any thread exists, so they are
    // not part of the concurrent mix.
    effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, vst::effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);

    // These live on the stack and the threads hold references to them, so all three threads must
    // be joined before the test returns.
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0}, calls{0};
    Findings findings;
    std::thread audio(audioThread, effect, std::cref(stop), std::ref(findings), std::ref(blocks));
    std::thread controlA(controlThread, effect, 1u, std::cref(stop), std::ref(findings),
                         std::ref(calls));
    std::thread controlB(controlThread, effect, 2u, std::cref(stop), std::ref(findings),
                         std::ref(calls));
    std::this_thread::sleep_for(runTime());
    stop.store(true);
    // The joins come before effClose, after which no thread may call the effect, and before the
    // findings are read.
    audio.join();
    controlA.join();
    controlB.join();

    effect->dispatcher(effect, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
    std::printf("%lld blocks and %lld control calls\n", static_cast<long long>(blocks.load()),
                static_cast<long long>(calls.load()));
    // A run in which no thread did anything would have no findings either, so both counters must
    // have moved.
    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(calls.load(), 0);
    EXPECT_EQ(findings.count.load(), 0) << findings.first;
}

}  // namespace
