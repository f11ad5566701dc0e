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

#include "effect/de_ess_gain.h"

struct DeEssSplit {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, z1 = 0.0f, z2 = 0.0f;
};

struct DeEsser {
    std::array<DeEssSplit, 2> splits{};
    float envelope = 0.0f, gain = 1.0f, gainStep = 0.0f;
    int32_t phase = 0;  // 0 .. kCycle-1; a new gain target is computed at 0
    float attack = 0.1f, release = 0.001f;
    // Samples of the next block that the last block's split and envelope already ran over (see
    // block); 0 whenever a host block ends.
    int32_t carried = 0;
    // Of those, the samples whose envelopes still wait for their gain targets (begin, end): the
    // next block works them out between its first samples.
    int32_t pendingBegin = 0, pendingEnd = 0;

    // Amounts at or below this leave the detector off (and read "Off").
    static constexpr float kActiveAbove = 0.05f;
    // Samples per gain target.
    static constexpr int32_t kCycle = 8;
    // The gain reaches each target in 8 samples.
    static constexpr float kGlide = 0.125f;

    // Split coefficients and detector time constants for a sample rate.
    void prepare(float sampleRateF);
    // Envelope 0, gain 1, step 0, phase 0, split states 0.
    void reset();
    // Threshold in dB for the plain "deess" amount 0..10.
    static float thresholdDb(float amount);
    // Gain for an envelope level against a threshold (the target the glide heads for).
    static float targetGain(float envelope, float thresholdDb);
    // The same for four envelopes at once, in the float lane set F and the double lane set D
    // (DeEssTargetQuad).
    template <class F, class D>
    static void targetGains(const float (&envelopes)[4], float thresholdDb, float (&gains)[4]) {
        DeEssTargetQuad<F, D> quad{{envelopes[0], envelopes[1], envelopes[2], envelopes[3]}, {}};
        quad.takeLogarithms();
        quad.takeExponents(thresholdDb);
        quad.takeGains();
        for (int l = 0; l < 4; ++l) gains[l] = quad.values[l];
    }
    void process(float amount, float thresholdDb, float xL, float xR, float& yL, float& yR);
    // The active detector over a block with the pair set P (stereo_pair.h), its gain targets in the
    // lane sets F and D (DeEssTargetQuad): x in, each sample's output handed on in order to
    // sink(i, y). The split and envelope run kBlockLead samples ahead of the gain glide and the
    // sink, in the same loop, so that the serial recursions of both overlap, and on into the next
    // block's input where the caller has it (lookahead samples after n): the next block then
    // starts with them done. low and high (2 floats per sample, the channels interleaved) and
    // gains (1 float) are working space for n + kBlockLead samples, kept from one block to the
    // next. Every value is computed as a step computes it.
    static constexpr int32_t kBlockLead = 64;
    template <class P, class F, class D, class Sink>
    void block(float thresholdDb, const float* xL, const float* xR, float* low, float* high, float* gains,
               int32_t n, int32_t lookahead, Sink& sink);
    // Moves the gain-target cycle on by samples that were skipped rather than processed.
    void skip(int64_t samples) {
        phase = static_cast<int32_t>((phase + samples % kCycle) % kCycle);
    }
    // Detector silent and the gain resting at 1.
    bool atRest() const;
};

// The de-esser while samples run: its state in locals, the two channels' splits side by side in
// the pair set P, written back with storeTo.
template <class P>
struct DeEsserRun {
    using Float = typename P::Float;
    Float b0, b1, b2, minusA1, minusA2, z1, z2;  // -(a low) is (-a) low
    float envelope, gain, gainStep;
    int32_t phase;
    float attack, release;

    explicit DeEsserRun(const DeEsser& d)
        : b0(P::make(d.splits[0].b0, d.splits[1].b0)),
          b1(P::make(d.splits[0].b1, d.splits[1].b1)),
          b2(P::make(d.splits[0].b2, d.splits[1].b2)),
          minusA1(P::make(-d.splits[0].a1, -d.splits[1].a1)),
          minusA2(P::make(-d.splits[0].a2, -d.splits[1].a2)),
          z1(P::make(d.splits[0].z1, d.splits[1].z1)),
          z2(P::make(d.splits[0].z2, d.splits[1].z2)),
          envelope(d.envelope),
          gain(d.gain),
          gainStep(d.gainStep),
          phase(d.phase),
          attack(d.attack),
          release(d.release) {}

    void storeTo(DeEsser& d) const {
        d.splits[0].z1 = P::left(z1);
        d.splits[1].z1 = P::right(z1);
        d.splits[0].z2 = P::left(z2);
        d.splits[1].z2 = P::right(z2);
        d.envelope = envelope;
        d.gain = gain;
        d.gainStep = gainStep;
        d.phase = phase;
    }

    // The split's low band, transposed direct form II. In each b*x - a*low the first product is
    // fused, the second rounded.
    Float splitLow(Float x) {
        const Float low = P::fma(b0, x, z1);
        const Float next2 = P::fma(b2, x, P::mul(minusA2, low));
        z1 = P::add(z2, P::fma(b1, x, P::mul(minusA1, low)));
        z2 = next2;
        return low;
    }

    // The envelope follows the louder high band: attack while it rises above, else release.
    void detect(Float high) {
        const float level = std::max(std::fabs(P::left(high)), std::fabs(P::right(high)));
        const float c = level > envelope ? attack : release;
        envelope = envelope + c * (level - envelope);
    }

    // The gain one sample on: at a cycle's start it sets out for a new target.
    void glide(float target) {
        if (phase == 0) gainStep = (target - gain) * DeEsser::kGlide;
        phase = phase == DeEsser::kCycle - 1 ? 0 : phase + 1;
        gain += gainStep;
    }

    // One sample: the bands split, the detector (when active) and the bands summed back.
    Float step(bool active, float threshold, Float x) {
        const Float low = splitLow(x);
        const Float high = P::sub(x, low);
        float target = 1.0f;
        if (active) {
            detect(high);
            if (phase == 0) target = DeEsser::targetGain(envelope, threshold);
        } else {
            envelope = 0.0f;
        }
        glide(target);
        return P::fma(high, P::splat(gain), low);
    }

    // The gain resting at 1 and the detector off: the gain stays 1 (each new step is 0), and the
    // bands' sum, high times 1 plus low rounded once, is their plain sum. The glide's cycle moves
    // on once for the samples (restFor).
    bool restsAtOne() const { return gain == 1.0f && gainStep == 0.0f; }
    Float stepResting(Float x) {
        const Float low = splitLow(x);
        return P::add(P::sub(x, low), low);
    }
    void restFor(int32_t samples) {
        envelope = 0.0f;
        phase = (phase + samples) % DeEsser::kCycle;
    }
};

template <class P, class F, class D, class Sink>
void DeEsser::block(float threshold, const float* xL, const float* xR, float* low, float* high,
                    float* gains, int32_t n, int32_t lookahead, Sink& sinkState) {
    Sink sink = sinkState;  // a local copy keeps the sink's states in registers
    // The gain targets of each segment that ran ahead are worked out during the next one, a step
    // every few samples (each step is a long dependent chain of its own), and used in the one
    // after.
    constexpr int32_t kSegment = 32;
    constexpr int32_t kLead = kBlockLead;
    constexpr int32_t kLogarithmsAt = 0, kExponentsAt = 8, kGainsAt = 16;
    static_assert(kSegment == 4 * kCycle, "a segment holds one quad of gain targets");
    static_assert(kLead == 2 * kSegment, "a segment's targets are worked out while the one before it is summed");
    DeEsserRun<P> run(*this);  // the split and envelope carried samples on from the glide
    const int32_t limit = n + std::max(lookahead, int32_t{0});
    // Samples first, first + kCycle, ... take a new gain target.
    const int32_t first = (kCycle - phase) % kCycle;
    const auto firstTargetFrom = [&](int32_t begin) { return begin + ((first - begin) % kCycle + kCycle) % kCycle; };

    // Ahead: the split, and the envelope kept where a target will be taken.
    const auto splitAndDetect = [&](int32_t i) {
        const typename P::Float x = P::make(xL[i], xR[i]);
        const typename P::Float lowBand = run.splitLow(x);
        const typename P::Float highBand = P::sub(x, lowBand);
        P::store(low + 2 * i, lowBand);
        P::store(high + 2 * i, highBand);
        run.detect(highBand);
        gains[i] = run.envelope;
    };
    const auto targetsFrom = [&](int32_t begin, int32_t end) {
        int32_t i = firstTargetFrom(begin);
        for (; i + 3 * kCycle < end; i += 4 * kCycle) {
            float quad[4];
            targetGains<F, D>({gains[i], gains[i + kCycle], gains[i + 2 * kCycle], gains[i + 3 * kCycle]}, threshold,
                              quad);
            for (int l = 0; l < 4; ++l) gains[i + l * kCycle] = quad[l];
        }
        for (; i < end; i += kCycle) gains[i] = targetGain(gains[i], threshold);
    };
    // Behind: the gain glides to each target in turn and the bands sum back.
    // The glide as DeEsserRun::glide, its cycle kept as the next sample that takes a target
    // rather than as a phase stepped every sample.
    int32_t nextTarget = first;
    const auto glideAndSum = [&](int32_t i) {
        if (i == nextTarget) {
            run.gainStep = (gains[i] - run.gain) * kGlide;
            nextTarget += kCycle;
        }
        run.gain += run.gainStep;
        sink(i, P::fma(P::load(high + 2 * i), P::splat(run.gain), P::load(low + 2 * i)));
    };

    // What the last block carried over is split and detected; its targets are owed where it left
    // them pending, the rest are worked out now.
    int32_t ahead = std::min(kLead, limit);
    int32_t owedBegin = pendingBegin, owedEnd = pendingEnd;  // ran ahead, targets still to work out
    if (ahead > carried) {
        for (int32_t i = carried; i < ahead; ++i) splitAndDetect(i);
        targetsFrom(owedBegin, owedEnd);
        targetsFrom(carried, ahead);
        owedBegin = owedEnd = ahead;
    }
    for (int32_t done = 0; done < n;) {
        const int32_t end = std::min(done + kSegment, n);
        const int32_t aheadEnd = std::min({ahead + kSegment, limit, end + kLead});
        const int32_t both = std::min(aheadEnd - ahead, end - done);
        // Samples from .. to of this segment's glide, with the split running ahead while there is some.
        // Inlined, so that the run's states stay in registers.
        const auto samples = [&](int32_t from, int32_t to) __attribute__((always_inline)) {
            const int32_t split = std::clamp(both, from, to);
            for (int32_t j = from; j < split; ++j) {
                splitAndDetect(ahead + j);
                glideAndSum(done + j);
            }
            for (int32_t j = split; j < to; ++j) glideAndSum(done + j);
        };
        // A whole pending segment holds one quad: spread it over this segment if it is long enough,
        // each step after its sample rather than tested in every one.
        if (owedEnd - owedBegin == kSegment && end - done > kGainsAt) {
            const int32_t target = firstTargetFrom(owedBegin);
            DeEssTargetQuad<F, D> quad{{gains[target], gains[target + kCycle], gains[target + 2 * kCycle],
                                        gains[target + 3 * kCycle]},
                                       {}};
            samples(0, kLogarithmsAt + 1);
            quad.takeLogarithms();
            samples(kLogarithmsAt + 1, kExponentsAt + 1);
            quad.takeExponents(threshold);
            samples(kExponentsAt + 1, kGainsAt + 1);
            quad.takeGains();
            for (int l = 0; l < 4; ++l) gains[target + l * kCycle] = quad.values[l];
            samples(kGainsAt + 1, end - done);
        } else {
            targetsFrom(owedBegin, owedEnd);
            samples(0, end - done);
        }
        for (int32_t i = ahead + both; i < aheadEnd; ++i) splitAndDetect(i);
        owedBegin = ahead;
        owedEnd = aheadEnd;
        done = end;
        ahead = aheadEnd;
    }
    // Carry what ran past this block to the start of the next; a pending segment wholly among it
    // is left to the next block's first samples.
    if (owedBegin >= n && ahead > n) {
        pendingBegin = owedBegin - n;
        pendingEnd = owedEnd - n;
    } else {
        targetsFrom(owedBegin, owedEnd);
        pendingBegin = pendingEnd = 0;
    }
    carried = ahead - n;
    std::copy(low + 2 * n, low + 2 * ahead, low);
    std::copy(high + 2 * n, high + 2 * ahead, high);
    std::copy(gains + n, gains + ahead, gains);
    run.phase = (phase + n) % kCycle;
    run.storeTo(*this);
    sinkState = sink;
}
