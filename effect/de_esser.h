// De-esser: splits each channel at about 6 kHz, detects the louder high band and turns the high
// band of both channels down by one linked gain.
//
//   split:     second-order low-pass (cookbook, Q = 1/1.4142) in transposed direct form II;
//              high = x - low, y = low + high * gain
//   detector:  one-pole envelope of max(|highL|, |highR|), 0.5 ms attack, 60 ms release
//   gain:      every 8th sample from the envelope's level over the threshold
//              (-6 - 3.5 * amount dB): 12 dB soft knee, ratio 1 + y/8 limited to 1..3,
//              cut y*r/(r+1) dB limited to 12 dB; the gain glides linearly to it in 8 steps.
// With amount <= 0.05 the detector is off and the gain returns to 1; the bands still sum back.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

struct DeEssSplit {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, z1 = 0.0f, z2 = 0.0f;
};

struct DeEsser {
    std::array<DeEssSplit, 2> deEssSplit{};
    float deEssEnvelope = 0.0f, deEssGain = 1.0f, deEssStep = 0.0f;
    int32_t deEssPhase = 0;  // 0 .. kCycle-1; a new gain target is computed at 0
    float deEssAttack = 0.1f, deEssRelease = 0.001f;

    // Amounts at or below this leave the detector off (and read "Off").
    static constexpr float kActiveAbove = 0.05f;
    // Samples per gain target.
    static constexpr int32_t kCycle = 8;

    // Split coefficients and detector time constants for a sample rate.
    void prepare(float sampleRateF);
    // Envelope 0, gain 1, step 0, phase 0, split states 0.
    void reset();
    // Threshold in dB for the plain "deess" amount 0..10.
    static float thresholdDb(float amount);
    // Gain for an envelope level against a threshold (the target the glide heads for).
    static float targetGain(float envelope, float thresholdDb);
    void process(float amount, float thresholdDb, float xL, float xR, float& yL, float& yR);
    // The same with the kernel's fused multiply-add (the chain runs it on a local copy, so the
    // state stays in registers across a block).
    template <class F>
    void step(bool active, float thresholdDb, float xL, float xR, float& yL, float& yR);
    // step over a block: x in, y out (y may be x). high (n floats per channel) and targets
    // (n / kCycle + 1 floats) are working space. The envelope runs first and the gain targets
    // are computed apart from the sample loop, so their cost does not hold up the recursions;
    // every value is computed as step computes it.
    template <class F>
    void block(bool active, float thresholdDb, const float* xL, const float* xR, float* yL, float* yR,
               float* highL, float* highR, float* targets, int32_t n);
    // Moves the gain-target cycle on by samples that were skipped rather than processed.
    void skip(int64_t samples) {
        deEssPhase = static_cast<int32_t>((deEssPhase + samples % kCycle) % kCycle);
    }
    // Detector silent and the gain resting at 1.
    bool atRest() const;
};

// Transposed direct form II. In each b*x - a*low the first product is fused, the second rounded.
template <class F>
float deEssSplitLow(DeEssSplit& f, float x) {
    const float low = F::fma(f.b0, x, f.z1);
    const float z2 = F::fma(f.b2, x, -(f.a2 * low));
    f.z1 = f.z2 + F::fma(f.b1, x, -(f.a1 * low));
    f.z2 = z2;
    return low;
}

template <class F>
void DeEsser::block(bool active, float threshold, const float* xL, const float* xR, float* yL,
                    float* yR, float* highL, float* highR, float* targets, int32_t n) {
    constexpr float kGlide = 0.125f;
    DeEssSplit splitL = deEssSplit[0];
    DeEssSplit splitR = deEssSplit[1];
    float envelope = deEssEnvelope;
    // Locals, so the attack-or-release choice becomes a select rather than a branch on noise.
    const float attack = deEssAttack;
    const float release = deEssRelease;
    int32_t phase = deEssPhase;
    int32_t count = 0;
    // The split, and the envelope where each gain target is taken (inactive: the target is 1).
    for (int32_t i = 0; i < n; ++i) {
        const float lowL = deEssSplitLow<F>(splitL, xL[i]);
        const float lowR = deEssSplitLow<F>(splitR, xR[i]);
        highL[i] = xL[i] - lowL;
        highR[i] = xR[i] - lowR;
        yL[i] = lowL;
        yR[i] = lowR;
        if (active) {
            const float level = std::max(std::fabs(highL[i]), std::fabs(highR[i]));
            const float c = level > envelope ? attack : release;
            envelope = envelope + c * (level - envelope);
        } else {
            envelope = 0.0f;
        }
        if (phase == 0) targets[count++] = envelope;
        phase = phase == kCycle - 1 ? 0 : phase + 1;
    }
    deEssSplit[0] = splitL;
    deEssSplit[1] = splitR;
    deEssEnvelope = envelope;
    for (int32_t m = 0; m < count; ++m) targets[m] = active ? targetGain(targets[m], threshold) : 1.0f;
    // The gain glides to each target in turn; the bands sum back.
    float gain = deEssGain;
    float increment = deEssStep;
    count = 0;
    phase = deEssPhase;
    for (int32_t i = 0; i < n; ++i) {
        if (phase == 0) increment = (targets[count++] - gain) * kGlide;
        phase = phase == kCycle - 1 ? 0 : phase + 1;
        gain += increment;
        yL[i] = F::fma(highL[i], gain, yL[i]);
        yR[i] = F::fma(highR[i], gain, yR[i]);
    }
    deEssGain = gain;
    deEssStep = increment;
    deEssPhase = phase;
}

template <class F>
void DeEsser::step(bool active, float threshold, float xL, float xR, float& yL, float& yR) {
    constexpr float kGlide = 0.125f;  // 1/8: the gain reaches each target in 8 samples
    const float lowL = deEssSplitLow<F>(deEssSplit[0], xL);
    const float lowR = deEssSplitLow<F>(deEssSplit[1], xR);
    const float highL = xL - lowL;
    const float highR = xR - lowR;
    if (active) {
        const float level = std::max(std::fabs(highL), std::fabs(highR));
        const float c = level > deEssEnvelope ? deEssAttack : deEssRelease;
        deEssEnvelope = deEssEnvelope + c * (level - deEssEnvelope);
        if (deEssPhase == 0) deEssStep = (targetGain(deEssEnvelope, threshold) - deEssGain) * kGlide;
    } else {
        deEssEnvelope = 0.0f;
        if (deEssPhase == 0) deEssStep = (1.0f - deEssGain) * kGlide;
    }
    deEssPhase = deEssPhase == kCycle - 1 ? 0 : deEssPhase + 1;
    deEssGain += deEssStep;
    yL = F::fma(highL, deEssGain, lowL);
    yR = F::fma(highR, deEssGain, lowR);
}
