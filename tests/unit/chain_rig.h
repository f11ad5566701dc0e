// A Velvetron driven directly through process(), with a recording host callback, a view of its
// signal state and deterministic stimuli. Shared by the chain tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "effect/parameter_index.h"
#include "effect/velvetron.h"

// Reads (and, to inject stale or poisoned state, writes) the effect's signal members.
struct VelvetronInspector {
    // Only a reference is held, so the view must not outlive the effect. What the accessors return
    // are the live members: a value written through them is there for the next process() call.
    Velvetron& fx;
    float& sampleRateF() { return fx.sampleRateF; }
    float& engineStep() { return fx.engineStep; }
    float& powerStep() { return fx.powerStep; }
    float& dcBlockCoefficient() { return fx.dcBlockCoefficient; }
    float& driveGain() { return fx.driveGain; }
    float& outputGain() { return fx.outputGain; }
    BeastSet& beast() { return fx.beast; }
    float& powerMix() { return fx.powerMix; }
    float& engineMix() { return fx.engineMix; }
    DeEsser& deEsser() { return fx.deEsser; }
    FlairFilter& flair() { return fx.flairFilter; }
    const SilencePasses& silencePasses() { return fx.silencePasses; }
    Meters& meters() { return fx.meters; }
    IdleSleep& sleep() { return fx.idleSleep; }
    std::array<HalfBandDecimatorLines, 2>& beastDecimators() { return fx.beastDecimators; }
    std::array<HalfBandDecimatorLines, 2>& beautyDecimators() { return fx.beautyDecimators; }
    std::array<BeastDcState, 2>& beastDc() { return fx.beastDcState; }
    std::array<BeautyChannelState, 2>& beautyState() { return fx.beautyState; }
};

// Fixed integer generator: the same stimuli on every build.
struct Noise {
    // Must not be 0: the shifts and xors would keep it there, and every sample would come out as
    // -amplitude.
    uint32_t state = 0x9E3779B9u;
    float next(float amplitude = 0.5f) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top 24 bits fit a float exactly and are scaled to the range from -1 up to but not
        // including 1: 0 gives -1 and 8388608 gives 0.
        return amplitude * (static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
};

// Both channels must have the same length; size() looks at the left one only.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t n = 0) : left(n, 0.0f), right(n, 0.0f) {}
    size_t size() const { return left.size(); }
    static Stereo noise(size_t n, float amplitude = 0.5f, uint32_t seed = 0x9E3779B9u) {
        Stereo s(n);
        Noise gen{seed};
        for (size_t i = 0; i < n; ++i) {
            // Left and right take turns on one generator, so the channels differ, and a shorter
            // buffer equals the start of a longer one with the same seed and amplitude.
            s.left[i] = gen.next(amplitude);
            s.right[i] = gen.next(amplitude);
        }
        return s;
    }
    // Compares bits, not values: 0.0 and -0.0 differ, while identical NaNs are equal.
    bool operator==(const Stereo& other) const {
        return left.size() == other.left.size() &&
               std::memcmp(left.data(), other.left.data(), left.size() * sizeof(float)) == 0 &&
               std::memcmp(right.data(), other.right.data(), right.size() * sizeof(float)) == 0;
    }
};

// Owns one effect, prepared for blocks of up to 512 frames, and collects the parameter reports it
// sends.
struct Rig {
    struct Report {
        int32_t index;
        float value;
    };
    static void report(void* context, int32_t index, float normalised) {
        static_cast<Rig*>(context)->automation.push_back({index, normalised});
    }

    std::unique_ptr<Velvetron> fx = std::make_unique<Velvetron>();
    std::vector<Report> automation;

    explicit Rig(double rate = 48000.0, bool withHost = false) {
        // Attached before prepare, so reports sent during preparation are recorded too.
        if (withHost) attachHost();
        fx->prepare(rate, 512);
    }
    // The effect may hold this object's address from attachHost, so the rig must stay where it is.
    Rig(const Rig&) = delete;

    void attachHost() {
        // Up to 4096 reports are stored without a heap allocation, so recording does not add to a
        // test's allocation count.
        automation.reserve(4096);
        fx->setParameterReport(&Rig::report, this);
    }
    VelvetronInspector state() { return VelvetronInspector{*fx}; }

    void setPlain(int32_t index, float plain) { fx->setParameterPlain(index, plain); }

    // One block from separate buffers (numFrames may be 0 or negative).
    void block(const float* inL, const float* inR, float* outL, float* outR, int32_t frames,
               int32_t numInputs = 2, int32_t numOutputs = 2) {
        // The context takes writable pointers, hence the casts.
        float* inputs[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
        float* outputs[2] = {outL, outR};
        zar::ProcessContext context;
        context.inputs = inputs;
        context.outputs = outputs;
        context.numInputs = numInputs;
        context.numOutputs = numOutputs;
        context.numFrames = frames;
        fx->process(context);
    }

    // Renders `in` in blocks of `blockSize` (the last one shorter) into a new buffer.
    Stereo render(const Stereo& in, size_t blockSize) {
        Stereo out(in.size());
        for (size_t start = 0; start < in.size(); start += blockSize) {
            // 1000 samples in blocks of 384 give 384, 384 and 232. A block size of 0 would never
            // advance.
            const size_t n = std::min(blockSize, in.size() - start);
            block(&in.left[start], &in.right[start], &out.left[start], &out.right[start],
                  static_cast<int32_t>(n));
        }
        return out;
    }

    // One silent block of n frames; returns whether every output sample was exactly 0.
    bool silentBlock(int32_t n) {
        // Outputs start at 1, so a sample the effect never wrote counts as not silent.
        std::vector<float> zeros(n, 0.0f), outL(n, 1.0f), outR(n, 1.0f);
        block(zeros.data(), zeros.data(), outL.data(), outR.data(), n);
        for (int32_t i = 0; i < n; ++i)
            if (outL[i] != 0.0f || outR[i] != 0.0f) return false;
        return true;
    }
};
