// Velvetron: the effect, which wires the stages (plain structs that know nothing of it) together.
// Its members are defined in its own files: controls, presets, texts and state marks in
// velvetron_controls.cpp; block handling, preparation and reset in velvetron.cpp; the signal chain
// in velvetron_chain.h, compiled once per kernel set (velvetron_kernel_*.cpp); readouts in
// velvetron_meters.cpp; idle sleep in velvetron_sleep.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "effect/beast_engine.h"
#include "effect/beauty_engine.h"
#include "effect/block_controls.h"
#include "effect/chain_kernel_set.h"
#include "effect/chain_scratch.h"
#include "effect/de_esser.h"
#include "effect/dry_delay.h"
#include "effect/flair_filter.h"
#include "effect/half_band_filter.h"
#include "effect/half_band_line.h"
#include "effect/idle_sleep.h"
#include "effect/silence_passes.h"
#include "effect/meters.h"
#include "framework/plugin.h"

class Velvetron final : public zar::Plugin {
public:
    Velvetron();

    void prepare(double rate, int32_t maxBlock) override;
    void reset() override;
    void process(zar::ProcessContext& context) override;
    size_t saveExtraState(uint8_t* out, size_t capacity) override;
    void loadExtraState(const uint8_t* data, size_t size) override;
    bool formatParameter(int32_t index, zar::DisplayText& out, float plain,
                         float normalised) override;

    // The chain's kernel set (chain_kernel_set.h): the fastest available one from construction
    // on. Forcing another gives the same bits; false (and no change) when it is not available.
    bool useKernelSet(ChainKernelSet set);
    ChainKernelSet kernelSet() const { return chainKernelSet; }

private:
    friend struct VelvetronInspector;  // tests look at the signal state

    void declareParameters();
    void declarePresets();

    // The block's controls from its cells (blockCells, read here).
    const BlockControls& readControls();
    BlockControls convertControls(const ControlCells& cells) const;

    // The block-staged chain (velvetron_chain.h), instantiated once per kernel set in the
    // velvetron_kernel_*.cpp files, each compiled for its processor. mono: the left channel
    // alone (inR and outR are not used).
    using ChainKernel = void (Velvetron::*)(const float* inL, const float* inR, float* outL,
                                            float* outR, int32_t frames, bool mono,
                                            const BlockControls& controls, float& sum);
    template <class K>
    void runChainWith(const float* inL, const float* inR, float* outL, float* outR, int32_t frames,
                      bool mono, const BlockControls& controls, float& sum);
    // The chain with the serial stages' pair set P: both channels, or one (OneChannel).
    template <class K, class P>
    void runChainOver(const float* inL, const float* inR, float* outL, float* outR, int32_t frames,
                      const BlockControls& controls, float& sum);
    template <class K, class P>
    // lookahead: input frames of the host block after this sub-block's n.
    float runSubBlock(const float* inL, const float* inR, float* outL, float* outR, int32_t n,
                      int32_t lookahead, const BlockControls& controls, float sum);
    static ChainKernel baselineChainKernel();
    static ChainKernel vectorChainKernel();  // the build's vector set, where it has one
    static ChainKernel chainKernelOf(ChainKernelSet set);
    // Idle sleep's silence test and zeros in the kernel set's lanes (silence_passes.h).
    static SilencePasses baselineSilencePasses();
    static SilencePasses vectorSilencePasses();
    bool chainSettled(const BlockControls& controls) const;
    void recoverFromNonFinite(float* outL, float* outR, int32_t frames, float& sum);
    void clearSignalState();
    // The right channel's signal state taken from the left, as it would be after the mono blocks
    // that ran the left alone.
    void followLeftChannel();
    // An engine's decimators and DC blockers, so it starts from silence.
    void clearBeastEngine();
    void clearBeautyEngine();

    // Meters and host reporting (velvetron_meters.cpp).
    void updateMeters(int32_t frames, float sum, bool powerOn);
    void pushParameters();

    // Idle sleep (velvetron_sleep.cpp): true when the block was skipped.
    bool sleepThroughBlock(bool silent, float* outL, float* outR, int32_t frames, const BlockControls& controls);
    void decideSleep(bool silent, const float* outL, const float* outR, int32_t frames,
                     const BlockControls& controls);
    // The value cells now, readouts as 0 (they never wake the effect).
    ControlCells currentCells() const;

    ChainKernelSet chainKernelSet = ChainKernelSet::Baseline;
    ChainKernel chainKernel = baselineChainKernel();  // chainKernelSet's chain, chosen with it
    SilencePasses silencePasses = baselineSilencePasses();  // and its silence passes
    ControlReading controlReading;
    ControlCells blockCells{};  // the cells as this block read them

    // ---- signal state ----
    double lastGoodRate = 44100.0;
    float sampleRateF = 44100.0f;
    float engineStep = 0.001f;
    float powerStep = 0.002f;
    float dcBlockCoefficient = 0.9995f;
    float glideCoefficient = 0.0011f;  // the gains' one-pole a

    std::array<float, 32> halfBandTaps{};  // one design serves all six filters
    std::array<HalfBandLine, 2> interpolators{};
    std::array<HalfBandDecimatorLines, 2> beastDecimators{};
    std::array<HalfBandDecimatorLines, 2> beautyDecimators{};
    std::array<DryDelay, 2> dryDelay{};
    std::array<BeastDcState, 2> beastDcState{};
    std::array<BeautyChannelState, 2> beautyState{};
    DeEsser deEsser{};
    FlairFilter flairFilter{};
    Meters meters{};
    IdleSleep idleSleep{};

    float driveGain = 1.0f;
    float outputGain = 1.0f;
    BeastSet beast{1.0f, 1.0f, 0.04f, 0.04f, 1.3f};
    float powerMix = 1.0f;
    float engineMix = 1.0f;
    // The blend of tube and dry (1 = tube alone), ramping at the engine crossfade's pace, and the
    // dry signal's gliding gain in it.
    float mixAmount = 1.0f;
    float dryGain = 1.0f;

    ChainScratch scratch{};
    // Mono blocks ran since the last stereo one: the right channel's state is behind.
    bool rightChannelBehind = false;
};
