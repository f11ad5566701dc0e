// Velvetron's signal chain in block-staged form, written once for every kernel set: a kernel K
// names the fused multiply-add of the serial stages (K::Fma), the float lane set of the stages
// that are independent across time (K::Lanes: the FIRs and the Beast saturator) and, where the
// processor has double lanes worth using, K::DoubleLanes for the Beauty curve (otherwise Beauty
// runs sample by sample). Each kernel source file (chain_kernel_*.cpp) instantiates it with its
// own K, compiled for its processor.
//
// Per sub-block, stage by stage over arrays, in the order of the per-sample chain:
//   gains and crossfades -> de-esser, glow envelope, Flair -> per channel: 2x interpolation,
//   Beast (saturator, DC blocker, decimator) and/or Beauty (curve with DC blocker, decimator) over
//   the samples where each engine runs -> engine and Power mixes, VU sum.
// Every value is computed by the same operations in the same order as sample by sample, so the
// output does not depend on the kernel set or on how the host splits the stream.
#pragma once

#include <algorithm>

#include "effect/chain_controls.h"
#include "effect/output_mix.h"
#include "effect/velvetron.h"

template <class K>
void Velvetron::runChainWith(const float* inL, const float* inR, float* outL, float* outR,
                             int32_t frames, const BlockControls& controls, float& sumOut) {
    float sum = 0.0f;
    for (int32_t start = 0; start < frames; start += kChainBlock) {
        const int32_t n = std::min(kChainBlock, frames - start);
        sum = runSubBlock<K>(inL + start, inR + start, outL + start, outR + start, n, controls, sum);
    }
    sumOut = sum;
}

template <class K>
float Velvetron::runSubBlock(const float* inL, const float* inR, float* outL, float* outR,
                             int32_t n, const BlockControls& controls, float sum) {
    using F = typename K::Fma;
    using V = typename K::Lanes;
    ChainScratch& s = scratch;
    const float a = glideCoefficient;
    const BeastSet& beastTarget = controls.beastTargets;

    // Gains and crossfades, one value per sample.
    glideTrack<F>(driveGain, controls.driveTarget, a, s.driveGain.data(), n);
    glideTrack<F>(outputGain, controls.outputTarget, a, s.outputGain.data(), n);
    glideTrack<F>(beast.beastSlopeNorm, beastTarget.beastSlopeNorm, a, s.beastSlopeNorm.data(), n);
    glideTrack<F>(beast.beastPreGain, beastTarget.beastPreGain, a, s.beastPreGain.data(), n);
    glideTrack<F>(beast.beastMakeupGain, beastTarget.beastMakeupGain, a, s.beastMakeupGain.data(), n);
    glideTrack<F>(beast.beastBias, beastTarget.beastBias, a, s.beastBias.data(), n);
    glideTrack<F>(beast.beastBiasTanh, beastTarget.beastBiasTanh, a, s.beastBiasTanh.data(), n);
    rampTrack<F>(powerMix, controls.powerTarget, powerStep, s.powerMix.data(), n);
    rampTrack<F>(engineMix, controls.engineTarget, engineStep, s.engineMix.data(), n);

    // De-esser, glow envelope and Flair: serial, both channels together. Local copies keep their
    // states in registers.
    ChainScratch::Channel& left = s.channels[0];
    ChainScratch::Channel& right = s.channels[1];
    float* zL = ChainScratch::block(left.conditioned);
    float* zR = ChainScratch::block(right.conditioned);
    {
        FlairFilter flair = flairFilter;
        float glow = meters.glowEnvelope;
        const float glowAttack = meters.glowAttack;
        const float glowRelease = meters.glowRelease;
        const auto glowAndFlair = [&](int32_t i, float yL, float yR) {
            glow = Meters::glowStepWith<F>(glow, yL, yR, Meters::glowScale(s.driveGain[i], s.engineMix[i]),
                                           glowAttack, glowRelease);
            flair.step<F>(controls.flairTarget, yL, yR, zL[i], zR[i]);
        };
        if (controls.deessAmount > DeEsser::kActiveAbove) {
            // The detector's gain targets are worked out apart from the recursions (see
            // DeEsser::block); glow and Flair follow over its output.
            deEsser.block<F>(true, DeEsser::thresholdDb(controls.deessAmount), inL, inR, zL, zR,
                             s.deEssHighL.data(), s.deEssHighR.data(), s.deEssTargets.data(), n);
            for (int32_t i = 0; i < n; ++i) glowAndFlair(i, zL[i], zR[i]);
        } else {
            // The de-esser only splits and sums back: one pass, so that the recursions overlap.
            DeEsser deEss = deEsser;
            for (int32_t i = 0; i < n; ++i) {
                float yL, yR;
                deEss.step<F>(false, 0.0f, inL[i], inR[i], yL, yR);
                glowAndFlair(i, yL, yR);
            }
            deEsser = deEss;
        }
        flairFilter = flair;
        meters.glowEnvelope = glow;
    }

    // Each engine runs over the samples where the engine crossfade lets it contribute.
    int32_t beastBegin, beastEnd, beautyBegin, beautyEnd;
    runningStretch(s.engineMix.data(), n, [](float e) { return e < 1.0f; }, beastBegin, beastEnd);
    runningStretch(s.engineMix.data(), n, [](float e) { return e > 0.0f; }, beautyBegin, beautyEnd);
    if (beautyEnd > beautyBegin) {
        for (int32_t i = beautyBegin; i < beautyEnd; ++i) {
            s.beautyDrive[i] = beautyDrive(s.driveGain[i]);
            s.beautyInverse[i] = beautyInverse(s.beautyDrive[i]);
        }
    }
    const float R = dcBlockCoefficient;
    const BeastSetTrack beastTrack{s.beastPreGain.data() + beastBegin, s.beastBias.data() + beastBegin,
                                   s.beastBiasTanh.data() + beastBegin,
                                   s.beastSlopeNorm.data() + beastBegin};
    for (int ch = 0; ch < 2; ++ch) {
        ChainScratch::Channel& c = s.channels[ch];
        float* z = ChainScratch::block(c.conditioned);
        interpolators[ch].loadInterpolatorHistory(z);
        interpolateBlock<V>(interpolators[ch].taps, z, c.y0.data(), c.y1.data(), n);
        interpolators[ch].storeInterpolatorHistory(z, n);

        std::fill(c.beast.begin(), c.beast.begin() + n, 0.0f);
        if (beastEnd > beastBegin) {
            const int32_t m = beastEnd - beastBegin;
            float* even = ChainScratch::block(c.beastEven);
            float* odd = ChainScratch::block(c.beastOdd);
            beastSaturateBlock<V>(beastTrack, c.y0.data() + beastBegin, c.y1.data() + beastBegin,
                                  even, odd, m);
            beastDcBlock<F>(beastDcState[ch], R, even, odd, m);
            HalfBandFilter& down = beastDecimators[ch];
            down.loadDecimatorHistory(even, odd);
            decimateBlock<V>(down.taps, even, odd, c.beast.data() + beastBegin, m);
            down.storeDecimatorHistory(even, odd, m);
        }

        std::fill(c.beauty.begin(), c.beauty.begin() + n, 0.0f);
        if (beautyEnd > beautyBegin) {
            const int32_t m = beautyEnd - beautyBegin;
            float* even = ChainScratch::block(c.beautyEven);
            float* odd = ChainScratch::block(c.beautyOdd);
            const float* w = s.beautyDrive.data() + beautyBegin;
            const float* k = s.beautyInverse.data() + beautyBegin;
            const float* y0 = c.y0.data() + beautyBegin;
            const float* y1 = c.y1.data() + beautyBegin;
            if constexpr (requires { typename K::DoubleLanes; }) {
                beautyBlockLanes<typename K::DoubleLanes, F>(beautyState[ch], R, w, k, y0, y1, even,
                                                             odd, m, s.beautyLanes);
            } else {
                beautyBlock<F>(beautyState[ch], R, w, k, y0, y1, even, odd, m);
            }
            HalfBandFilter& down = beautyDecimators[ch];
            down.loadDecimatorHistory(even, odd);
            decimateBlock<V>(down.taps, even, odd, c.beauty.data() + beautyBegin, m);
            down.storeDecimatorHistory(even, odd, m);
        }
    }

    const MixTracks tracks{s.outputGain.data(), s.beastMakeupGain.data(), s.engineMix.data(),
                           s.powerMix.data()};
    return mixBlock<F>(tracks, inL, inR, left.beast.data(), right.beast.data(), left.beauty.data(),
                       right.beauty.data(), dryDelay, outL, outR, n, sum);
}
