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

#include "effect/kernel_arithmetic.h"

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
    // The active detector over a block: x in, each sample's output handed on in order to
    // sink(i, yL, yR). low and high (n floats per channel) and gains (n floats) are working
    // space; low may be the array the sink writes, as low[i] is read before sink(i) runs. The
    // split and envelope run some samples ahead of the gain glide and the sink, in the same loop,
    // so that the serial recursions of both overlap; the gain targets of what ran ahead are
    // worked out between segments, off the recursions' way. Every value is computed as step computes it.
    template <class F, class Sink>
    void block(float thresholdDb, const float* xL, const float* xR, float* lowL, float* lowR,
               float* highL, float* highR, float* gains, int32_t n, Sink&& sink);
    // The detector off over a block, both channels in the lanes of a stereo lane set S (see
    // Sse2StereoLanes): each sample's output handed on in order to sink(i, yL, yR). Every value
    // is computed as step(false, ...) computes it.
    template <class S, class Sink>
    void passBlock(const float* xL, const float* xR, int32_t n, Sink&& sink);
    // Moves the gain-target cycle on by samples that were skipped rather than processed.
    void skip(int64_t samples) {
        deEssPhase = static_cast<int32_t>((deEssPhase + samples % kCycle) % kCycle);
    }
    // Detector silent and the gain resting at 1.
    bool atRest() const;
};

// Transposed direct form II over a lane set V (one channel per lane). In each b*x - a*low the
// first product is fused, the second rounded.
template <class V, class Vec>
[[gnu::always_inline]] inline Vec deEssSplitLowWith(Vec b0, Vec b1, Vec b2, Vec a1, Vec a2, Vec& z1, Vec& z2,
                                                    Vec x) {
    const Vec low = V::fma(b0, x, z1);
    const Vec z2Next = V::fma(b2, x, V::neg(V::mul(a2, low)));
    z1 = V::add(z2, V::fma(b1, x, V::neg(V::mul(a1, low))));
    z2 = z2Next;
    return low;
}

template <class F>
[[gnu::always_inline]] inline float deEssSplitLow(DeEssSplit& f, float x) {
    return deEssSplitLowWith<ScalarLanes<F>>(f.b0, f.b1, f.b2, f.a1, f.a2, f.z1, f.z2, x);
}

template <class F, class Sink>
void DeEsser::block(float threshold, const float* xL, const float* xR, float* lowL, float* lowR,
                    float* highL, float* highR, float* gains, int32_t n, Sink&& sink) {
    constexpr int32_t kSegment = 16;
    constexpr int32_t kLead = 16;  // how far the split and envelope run ahead
    static_assert(kLead >= kSegment, "a segment's gain targets must be known before it is summed");
    constexpr float kGlide = 0.125f;
    DeEssSplit splitL = deEssSplit[0];
    DeEssSplit splitR = deEssSplit[1];
    float envelope = deEssEnvelope;
    // Locals, so the attack-or-release choice becomes a select rather than a branch on noise.
    const float attack = deEssAttack;
    const float release = deEssRelease;
    float gain = deEssGain;
    float increment = deEssStep;
    int32_t phase = deEssPhase;
    // Samples first, first + kCycle, ... take a new gain target.
    const int32_t first = (kCycle - deEssPhase) % kCycle;

    // Ahead: the split, and the envelope kept where a target will be taken.
    const auto splitAndDetect = [&](int32_t i) {
        const float lowLi = deEssSplitLow<F>(splitL, xL[i]);
        const float lowRi = deEssSplitLow<F>(splitR, xR[i]);
        const float highLi = xL[i] - lowLi;
        const float highRi = xR[i] - lowRi;
        lowL[i] = lowLi;
        lowR[i] = lowRi;
        highL[i] = highLi;
        highR[i] = highRi;
        const float level = std::max(std::fabs(highLi), std::fabs(highRi));
        const float c = level > envelope ? attack : release;
        envelope = envelope + c * (level - envelope);
        gains[i] = envelope;
    };
    const auto targetsFrom = [&](int32_t begin, int32_t end) {
        for (int32_t i = begin + ((first - begin) % kCycle + kCycle) % kCycle; i < end; i += kCycle)
            gains[i] = targetGain(gains[i], threshold);
    };
    // Behind: the gain glides to each target in turn and the bands sum back.
    const auto glideAndSum = [&](int32_t i) {
        if (phase == 0) increment = (gains[i] - gain) * kGlide;
        phase = phase == kCycle - 1 ? 0 : phase + 1;
        gain += increment;
        sink(i, F::fma(highL[i], gain, lowL[i]), F::fma(highR[i], gain, lowR[i]));
    };

    int32_t ahead = std::min(kLead, n);
    for (int32_t i = 0; i < ahead; ++i) splitAndDetect(i);
    targetsFrom(0, ahead);
    for (int32_t done = 0; done < n;) {
        const int32_t end = std::min(done + kSegment, n);
        const int32_t aheadEnd = std::min(ahead + kSegment, n);
        const int32_t both = aheadEnd - ahead;
        for (int32_t j = 0; j < both; ++j) {
            splitAndDetect(ahead + j);
            glideAndSum(done + j);
        }
        for (int32_t i = done + both; i < end; ++i) glideAndSum(i);
        targetsFrom(ahead, aheadEnd);
        done = end;
        ahead = aheadEnd;
    }
    deEssSplit[0] = splitL;
    deEssSplit[1] = splitR;
    deEssEnvelope = envelope;
    deEssGain = gain;
    deEssStep = increment;
    deEssPhase = phase;
}

// Flattened: the sink (the glow envelope and Flair) joins the loop, so that its recursion and the
// split's overlap without a call between them.
template <class S, class Sink>
[[gnu::flatten]] void DeEsser::passBlock(const float* xL, const float* xR, int32_t n, Sink&& sink) {
    using Vec = typename S::Vec;
    constexpr float kGlide = 0.125f;
    const DeEssSplit& l = deEssSplit[0];
    const DeEssSplit& r = deEssSplit[1];
    const Vec b0 = S::make(l.b0, r.b0), b1 = S::make(l.b1, r.b1), b2 = S::make(l.b2, r.b2);
    const Vec a1 = S::make(l.a1, r.a1), a2 = S::make(l.a2, r.a2);
    Vec z1 = S::make(l.z1, r.z1), z2 = S::make(l.z2, r.z2);
    float gain = deEssGain;
    float increment = deEssStep;
    int32_t phase = deEssPhase;
    for (int32_t i = 0; i < n; ++i) {
        const Vec x = S::load(xL + i, xR + i);
        const Vec low = deEssSplitLowWith<S>(b0, b1, b2, a1, a2, z1, z2, x);
        const Vec high = S::sub(x, low);
        if (phase == 0) increment = (1.0f - gain) * kGlide;
        phase = phase == kCycle - 1 ? 0 : phase + 1;
        gain += increment;
        const Vec y = S::fma(high, S::splat(gain), low);
        sink(i, S::left(y), S::right(y));
    }
    deEssSplit[0].z1 = S::left(z1);
    deEssSplit[1].z1 = S::right(z1);
    deEssSplit[0].z2 = S::left(z2);
    deEssSplit[1].z2 = S::right(z2);
    if (n > 0) deEssEnvelope = 0.0f;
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
