// Velvetron's signal chain in block-staged form, written once for every kernel set: a kernel K
// names the fused multiply-add of the serial stages (K::Fma), the float lane set of the stages
// that are independent across time (K::Lanes: the FIRs, the Beast saturator and the output mix),
// float lanes four wide, or one wide where K::Lanes is (K::FourLanes: the de-esser's four gain
// targets), the double lane set of the Beauty curve and those targets' logarithms and powers
// (K::DoubleLanes: one sample per lane set where the processor has no double lanes worth using),
// and K::Pair, the pair set (stereo_pair.h) the serial filters run the two channels in. Each
// kernel set (velvetron_kernel_*.h) instantiates it with its own K, compiled for its processor:
// the stereo chain in velvetron_kernel_*.cpp, the mono one in velvetron_kernel_*_mono.cpp.
//
// In the mono arrangement the right channel's input is the left's, so its state and values are
// the left's by construction: the chain runs the left channel alone, with a one-channel pair set
// (OneChannelPair) in the serial stages and only channel 0 in the per-channel ones, and takes the
// left values wherever the right ones are needed (the glow level, the VU sum). The right
// channel's state falls behind; the effect brings it up before a stereo block
// (Velvetron::followLeftChannel).
//
// Per sub-block, stage by stage over arrays, in the order of the per-sample chain:
//   gains and crossfades -> de-esser, glow envelope, Flair -> per channel: 2x interpolation,
//   Beast (saturator, DC blocker, decimator) and/or Beauty (curve with DC blocker, decimator) over
//   the samples where each engine runs -> engine and Power mixes, VU sum.
// Every value is computed by the same operations in the same order as sample by sample, so the
// output does not depend on the kernel set or on the sub-block length. It does depend on where
// the host's blocks begin: the controls are read, an engine about to fade in is cleared, the
// meters integrate and sleep and the recovery from a non-finite sample are decided once per host
// block, so a binding hands the host's blocks on whole.
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "effect/chain_controls.h"
#include "effect/dc_blocker_channels.h"
#include "effect/dc_blocker_pair.h"
#include "effect/output_mix.h"
#include "effect/stereo_pair.h"
#include "effect/velvetron.h"
#include "math/lanes_scalar.h"

// The serial stages' pair set for one channel: plain scalars where the kernel's fused
// multiply-add is an instruction, else the first lane of its pair set (whose fused multiply-adds
// of our own cost less than the scalar ones).
template <class K>
using OneChannelPair = std::conditional_t<std::is_base_of_v<SoftwareFma, typename K::Fma>,
                                          FirstLane<typename K::Pair>, ScalarChannel<typename K::Fma>>;

// The DC blockers run channel by channel (dc_blocker_channels.h) where the kernel's fused
// multiply-add is an instruction and its float lanes are wide, unless two channels run in a loop
// of the pair set's own; else in the pair set, both channels in one recursion.
template <class K, class P>
inline constexpr bool kDcBlockByChannel = K::Lanes::kWidth > 1 && !std::is_base_of_v<SoftwareFma, typename K::Fma> &&
                                          (OneChannel<P> || !kPairHasDcLoop<P>);

template <class K, class P>
void runDcBlockers(float R, DcBlockerState left, DcBlockerState right, float* t0L, float* t1L, float* t0R, float* t1R,
                  int32_t n) {
    if constexpr (kDcBlockByChannel<K, P>) {
        dcBlockChannels<typename K::Lanes, typename K::Fma, OneChannel<P> ? 1 : 2>(R, left, right, t0L, t1L, t0R, t1R,
                                                                                 n);
    } else {
        dcBlockPair<P>(R, left, right, t0L, t1L, t0R, t1R, n);
    }
}

// Drive scale of the glow envelope: the Beast drive, or the Beauty drive times 0.325.
inline float glowScale(float driveGain, float engineMix) {
    return engineMix < 0.5f ? driveGain : beautyDrive(driveGain) * 0.325f;
}

// How Flair runs over a block: crossfading (or able to start), resting fully on (the filter
// alone), or resting off (the signal passes untouched).
enum class FlairBlock { kCrossfading, kRestsOn, kRestsOff };

// The glow envelope and Flair after the de-esser, sample by sample: y in, Flair's output to
// zL[i], zR[i]. Held by value where the samples run (DeEsser::block keeps a local copy), and its
// step inlined there, so that their states stay in registers.
template <class P, class F, FlairBlock kFlair>
struct GlowAndFlair {
    FlairRun<P> flair;
    float glow, glowAttack, glowRelease, flairTarget;
    const float* driveGain;
    const float* engineMix;
    bool scaleSettled;  // drive and engine crossfade hold still over the block: one glow scale
    float settledScale;
    float* zL;
    float* zR;

    template <FlairBlock kOther>
    explicit GlowAndFlair(const GlowAndFlair<P, F, kOther>& other)
        : flair(other.flair), glow(other.glow), glowAttack(other.glowAttack), glowRelease(other.glowRelease),
          flairTarget(other.flairTarget), driveGain(other.driveGain), engineMix(other.engineMix),
          scaleSettled(other.scaleSettled), settledScale(other.settledScale), zL(other.zL), zR(other.zR) {}
    GlowAndFlair(FlairRun<P> f, float g, float attack, float release, float target, const float* drive,
                 const float* engine, bool settled, float* left, float* right)
        : flair(f), glow(g), glowAttack(attack), glowRelease(release), flairTarget(target), driveGain(drive),
          engineMix(engine), scaleSettled(settled), settledScale(glowScale(drive[0], engine[0])),
          zL(left), zR(right) {}

    [[gnu::always_inline]] void operator()(int32_t i, typename P::Float y) {
        const float scale = scaleSettled ? settledScale : glowScale(driveGain[i], engineMix[i]);
        glow = Meters::glowStepWith<F>(glow, P::left(y), P::right(y), scale, glowAttack, glowRelease);
        typename P::Float z;
        if constexpr (kFlair == FlairBlock::kRestsOn) {
            z = flair.filter(y);
        } else if constexpr (kFlair == FlairBlock::kRestsOff) {
            z = y;
        } else {
            z = flair.step(flairTarget, y);
        }
        zL[i] = P::left(z);
        if constexpr (!OneChannel<P>) zR[i] = P::right(z);
    }
};

static_assert(kChainBlock <= DryDelay::kMaxBlock, "the dry delay takes a whole sub-block");
static_assert(kChainBlock <= HalfBandLine::kMaxBlock, "a filter's line takes a whole sub-block");

template <class K>
void Velvetron::runChainWith(const float* inL, const float* inR, float* outL, float* outR,
                             int32_t frames, bool mono, const BlockControls& controls, float& sumOut) {
    if (mono) {
        runChainOver<K, OneChannelPair<K>>(inL, inL, outL, nullptr, frames, controls, sumOut);
    } else {
        runChainOver<K, typename K::Pair>(inL, inR, outL, outR, frames, controls, sumOut);
    }
}

template <class K, class P>
void Velvetron::runChainOver(const float* inL, const float* inR, float* outL, float* outR,
                             int32_t frames, const BlockControls& controls, float& sumOut) {
    // One channel: the right input is the left one and no right output is written.
    constexpr int32_t kChannels = OneChannel<P> ? 1 : 2;
    float sum = 0.0f;
    ChainScratch& s = scratch;
    s.discardedPeak = 0.0f;
    if (inL != nullptr && inR != nullptr && outL != nullptr && (outR != nullptr || kChannels == 1)) {
        for (int32_t start = 0; start < frames;) {
            const int32_t n = std::min(kChainBlock, frames - start);
            // No right output in one channel: the null pointer is passed on as it is.
            float* right = kChannels == 1 ? nullptr : outR + start;
            sum = runSubBlock<K, P>(inL + start, inR + start, outL + start, right, n, frames - start - n, controls,
                                    sum);
            start += n;
        }
        sumOut = sum;
        return;
    }
    // A channel the host left out: silence in, nothing out (but its samples count for the meters
    // and the sleep decision as the host's own buffer's would).
    const auto input = [](const float* channel, int32_t start) {
        return channel != nullptr ? channel + start : kSilence.data();
    };
    const auto output = [&s](float* channel, int32_t c, int32_t start) {
        return channel != nullptr ? channel + start : s.discarded[c].data();
    };
    for (int32_t start = 0; start < frames;) {
        const int32_t n = std::min(kChainBlock, frames - start);
        sum = runSubBlock<K, P>(input(inL, start), input(inR, start), output(outL, 0, start),
                                output(outR, 1, start), n, frames - start - n, controls, sum);
        for (int32_t c = 0; c < kChannels; ++c) {
            if ((c == 0 ? outL : outR) != nullptr) continue;
            for (int32_t i = 0; i < n; ++i) {
                const float x = s.discarded[c][i];
                if (std::isfinite(x)) s.discardedPeak = std::max(s.discardedPeak, std::fabs(x));
            }
        }
        start += n;
    }
    sumOut = sum;
}

template <class K, class P>
float Velvetron::runSubBlock(const float* inL, const float* inR, float* outL, float* outR,
                             int32_t n, int32_t lookahead, const BlockControls& controls, float sum) {
    using F = typename K::Fma;
    using V = typename K::Lanes;
    constexpr int32_t kChannels = OneChannel<P> ? 1 : 2;
    const float glide = glideCoefficient;
    const BeastSet& beastTarget = controls.beastTargets;

    // Gains and crossfades, one value per sample.
    const bool driveSettled = glideTrack<F>(driveGain, controls.driveTarget, glide, scratch.driveGain, n);
    glideTrack<F>(outputGain, controls.outputTarget, glide, scratch.outputGain, n);
    glideTrack<F>(beast.slopeNorm, beastTarget.slopeNorm, glide, scratch.beastSlopeNorm, n);
    glideTrack<F>(beast.preGain, beastTarget.preGain, glide, scratch.beastPreGain, n);
    glideTrack<F>(beast.makeupGain, beastTarget.makeupGain, glide, scratch.beastMakeupGain, n);
    glideTrack<F>(beast.bias, beastTarget.bias, glide, scratch.beastBias, n);
    glideTrack<F>(beast.biasTanh, beastTarget.biasTanh, glide, scratch.beastBiasTanh, n);
    rampTrack<F>(powerMix, controls.powerTarget, powerStep, scratch.powerMix, n);
    const bool engineSettled = rampTrack<F>(engineMix, controls.engineTarget, engineStep, scratch.engineMix, n);
    // Mix moves at the engine crossfade's pace; the dry gain glides as Output does.
    const bool mixSettled = rampTrack<F>(mixAmount, controls.mixTarget, engineStep, scratch.mixAmount, n);
    glideTrack<F>(dryGain, controls.dryTarget, glide, scratch.dryGain, n);
    const bool blends = !mixSettled || mixAmount != 1.0f;

    // De-esser, glow envelope and Flair: serial, the two channels side by side in the kernel's
    // pair set. Local copies keep their states in registers.
    ChainScratch::Channel& left = scratch.channels[0];
    ChainScratch::Channel& right = scratch.channels[1];
    float* zL = interpolators[0].block();
    float* zR = interpolators[1].block();
    {
        const auto deEssInto = [&](auto sink) {
            if (controls.deessAmount > DeEsser::kActiveAbove) {
                // Glow and Flair follow the de-esser sample by sample, some samples behind its
                // detector (see DeEsser::block).
                deEsser.block<P, typename K::FourLanes, typename K::DoubleLanes>(
                    DeEsser::thresholdDb(controls.deessAmount), inL, inR, scratch.deEssLow.data(),
                    scratch.deEssHigh.data(), scratch.deEssGains.data(), n, lookahead, sink);
            } else {
                // The de-esser only splits and sums back: one pass, so that the recursions overlap.
                DeEsserRun<P> deEss(deEsser);
                auto local = sink;  // as DeEsser::block does
                // Copies, not the captured references: the loop need not read them again after
                // each sample's stores.
                const float* const xL = inL;
                const float* const xR = inR;
                const int32_t count = n;
                if (deEss.restsAtOne()) {
                    for (int32_t i = 0; i < count; ++i) local(i, deEss.stepResting(P::make(xL[i], xR[i])));
                    deEss.restFor(count);
                } else {
                    for (int32_t i = 0; i < count; ++i) local(i, deEss.step(false, 0.0f, P::make(xL[i], xR[i])));
                }
                deEss.storeTo(deEsser);
                sink = local;
            }
            sink.flair.storeTo(flairFilter);
            meters.glowEnvelope = sink.glow;
        };
        const GlowAndFlair<P, F, FlairBlock::kCrossfading> sink{
            FlairRun<P>(flairFilter), meters.glowEnvelope, meters.glowAttack, meters.glowRelease,
            controls.flairTarget, scratch.driveGain.data(), scratch.engineMix.data(), driveSettled && engineSettled,
            zL, zR};
        // Flair resting fully on or off for the whole block is the filter alone or nothing, without
        // the crossfade's tests.
        if (sink.flair.restsOn(controls.flairTarget)) {
            deEssInto(GlowAndFlair<P, F, FlairBlock::kRestsOn>{sink});
        } else if (sink.flair.restsOff(controls.flairTarget)) {
            deEssInto(GlowAndFlair<P, F, FlairBlock::kRestsOff>{sink});
        } else {
            deEssInto(sink);
        }
    }

    // Each engine runs over the samples where the engine crossfade lets it contribute.
    int32_t beastBegin, beastEnd, beautyBegin, beautyEnd;
    runningStretch(scratch.engineMix.data(), n, [](float e) { return e < 1.0f; }, beastBegin, beastEnd);
    runningStretch(scratch.engineMix.data(), n, [](float e) { return e > 0.0f; }, beautyBegin, beautyEnd);
    if (beautyEnd > beautyBegin) {
        if (driveSettled) {  // one value for the whole block
            const float drive = beautyDrive(scratch.driveGain[0]);
            scratch.beautyDrive.fill(drive, n);
            scratch.beautyInverse.fill(beautyInverse(drive), n);
        } else {
            float* drive = scratch.beautyDrive.overwrite();
            float* inverse = scratch.beautyInverse.overwrite();
            for (int32_t i = beautyBegin; i < beautyEnd; ++i) {
                drive[i] = beautyDrive(scratch.driveGain[i]);
                inverse[i] = beautyInverse(drive[i]);
            }
        }
    }
    const BeastSetTrack beastTrack{scratch.beastPreGain.data() + beastBegin, scratch.beastBias.data() + beastBegin,
                                   scratch.beastBiasTanh.data() + beastBegin,
                                   scratch.beastSlopeNorm.data() + beastBegin};
    const float dcCoefficient = dcBlockCoefficient;  // the DC blockers' pole
    const bool beastRuns = beastEnd > beastBegin;
    const bool beautyRuns = beautyEnd > beautyBegin;
    const int32_t beastLength = beastEnd - beastBegin;
    const int32_t beautyLength = beautyEnd - beautyBegin;
    // Per channel: interpolation, then each engine's memoryless part.
    for (int ch = 0; ch < kChannels; ++ch) {
        ChainScratch::Channel& channel = scratch.channels[ch];
        interpolateBlock<V>(halfBandTaps, interpolators[ch].block(), channel.y0.data(), channel.y1.data(), n);
        interpolators[ch].keep(n);
        if (beastRuns) {
            beastSaturateBlock<V>(beastTrack, channel.y0.data() + beastBegin, channel.y1.data() + beastBegin,
                                  beastDecimators[ch].even.block(), beastDecimators[ch].odd.block(), beastLength);
        }
        if (beautyRuns) {
            beautyCurveBlock<typename K::DoubleLanes, ScalarDoubleLanes<F>>(
                beautyState[ch], scratch.beautyDrive.data() + beautyBegin, scratch.beautyInverse.data() + beautyBegin,
                channel.y0.data() + beautyBegin, channel.y1.data() + beautyBegin, beautyDecimators[ch].even.block(),
                beautyDecimators[ch].odd.block(), beautyLength, scratch.beautyLanes);
        }
    }
    // The DC blockers, both channels together.
    if (beastRuns) {
        runDcBlockers<K, P>(dcCoefficient, {beastDcState[0].previousInput, beastDcState[0].previousOutput},
                       {beastDcState[1].previousInput, beastDcState[1].previousOutput},
                       beastDecimators[0].even.block(), beastDecimators[0].odd.block(),
                       beastDecimators[1].even.block(), beastDecimators[1].odd.block(), beastLength);
    }
    if (beautyRuns) {
        runDcBlockers<K, P>(dcCoefficient, {beautyState[0].dcPreviousInput, beautyState[0].dcPreviousOutput},
                       {beautyState[1].dcPreviousInput, beautyState[1].dcPreviousOutput},
                       beautyDecimators[0].even.block(), beautyDecimators[0].odd.block(),
                       beautyDecimators[1].even.block(), beautyDecimators[1].odd.block(), beautyLength);
    }
    // Per channel: decimation.
    // Each engine's output: 0 where the engine does not run.
    const auto decimateInto = [&](ChainScratch::RestingBlock& output, HalfBandDecimatorLines& down, int32_t begin,
                                  int32_t end) {
        if (end <= begin) {
            output.fill(0.0f, n);
            return;
        }
        float* out = output.overwrite();
        std::fill(out, out + begin, 0.0f);
        std::fill(out + end, out + n, 0.0f);
        decimateBlock<V>(halfBandTaps, down.even.block(), down.odd.block(), out + begin, end - begin);
        down.keep(end - begin);
    };
    for (int ch = 0; ch < kChannels; ++ch) {
        ChainScratch::Channel& channel = scratch.channels[ch];
        decimateInto(channel.beast, beastDecimators[ch], beastBegin, beastEnd);
        decimateInto(channel.beauty, beautyDecimators[ch], beautyBegin, beautyEnd);
    }

    const MixTracks tracks{scratch.outputGain.data(), scratch.beastMakeupGain.data(), scratch.engineMix.data(),
                           scratch.powerMix.data(), scratch.mixAmount.data(), scratch.dryGain.data(), beautyBegin,
                           beautyEnd};
    if (blends) {
        return mixBlockLanes<V, kChannels, true>(tracks, inL, inR, left.beast.data(), right.beast.data(),
                                                 left.beauty.data(), right.beauty.data(), dryDelay, outL, outR, n, sum);
    }
    return mixBlockLanes<V, kChannels>(tracks, inL, inR, left.beast.data(), right.beast.data(), left.beauty.data(),
                            right.beauty.data(), dryDelay, outL, outR, n, sum);
}
