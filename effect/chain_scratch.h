// Working arrays of the block-staged chain, held by value in the effect: the chain runs stage by
// stage over sub-blocks of at most kChainBlock frames, small enough for all of them to stay in
// the first-level cache. A longer host block is processed in pieces. A channel the host does not
// give is silence in (kSilence) and goes out into `discarded`.
#pragma once

#include <array>
#include <cstdint>

#include "effect/beauty_engine.h"
#include "effect/de_esser.h"
#include "effect/half_band_filter.h"
#include "effect/resting_track.h"

inline constexpr int32_t kChainBlock = 128;
static_assert(BeautyLaneScratch::kSize >= kChainBlock + 1, "Beauty's lanes take a sub-block and the sample before it");

// An absent input channel: a sub-block and the de-esser's look into the next one.
inline constexpr std::array<float, kChainBlock + DeEsser::kBlockLead> kSilence{};

struct alignas(32) ChainScratch {
    using Track = std::array<float, kChainBlock>;

    // A sub-block's values that may rest at one value for many sub-blocks (resting_track.h).
    using RestingBlock = RestingTrack<kChainBlock>;

    // Per-sample controls after each sample's glide or ramp step.
    RestingBlock driveGain, outputGain, powerMix, engineMix;
    RestingBlock mixAmount, dryGain;  // the tube-dry blend, read only while it is not all tube
    RestingBlock beastPreGain, beastMakeupGain, beastBias, beastBiasTanh, beastSlopeNorm;
    RestingBlock beautyDrive, beautyInverse;  // over Beauty's stretch of the block

    // The conditioned input (de-esser, then Flair) goes straight into the interpolator's line,
    // each engine's doubled-rate output into its decimator's lines.
    struct Channel {
        Track y0, y1;                // the doubled-rate pair of each input
        RestingBlock beast, beauty;  // each engine's host-rate output (all 0 where it does not run)
    };
    std::array<Channel, 2> channels;
    // The de-esser's bands (left and right interleaved) and the detector's envelope, then gain
    // targets.
    std::array<float, 2 * (kChainBlock + DeEsser::kBlockLead)> deEssLow, deEssHigh;
    std::array<float, kChainBlock + DeEsser::kBlockLead> deEssGains;
    BeautyLaneScratch beautyLanes;  // shared: the channels run one after the other
    // Where an absent output channel goes, and the largest finite magnitude written there over
    // the block (what the output's peak would be after a non-finite sample was silenced).
    std::array<Track, 2> discarded;
    float discardedPeak;
};
