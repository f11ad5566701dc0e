// Velvetron's signal chain (run stage by stage over sub-blocks, velvetron_chain.h), per sample and
// channel pair:
//   de-esser -> glow envelope -> Flair -> per channel: 2x interpolation, Beast and/or Beauty at
//   the doubled rate, each with its own decimator -> engine crossfade and output gain ->
//   Power crossfade against the dry input delayed by 31 samples -> VU power sum.
// Gains glide with a 20 ms one-pole, a = 1 - exp(-1/(0.02 fs)); switches ramp linearly
// (Power 10 ms, Engine and Flair 20 ms).
#include "effect/velvetron.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "effect/auto_output.h"
#include "effect/decibels.h"
#include "effect/parameter_index.h"
#include "effect/smoothing.h"
#include "framework/fp_mode.h"

namespace {

// Durations of the ramps as float products of milliseconds and 0.001f (one unit in the last
// place above the float nearest 0.02 and 0.01); the glide uses the float nearest 0.02.
constexpr float kEngineRampSeconds = 20.0f * 0.001f;
constexpr float kPowerRampSeconds = 10.0f * 0.001f;
constexpr float kGlideSeconds = 0.02f;
static_assert(std::bit_cast<uint32_t>(kEngineRampSeconds) == 0x3CA3D70Bu);
static_assert(std::bit_cast<uint32_t>(kPowerRampSeconds) == 0x3C23D70Bu);
static_assert(std::bit_cast<uint32_t>(kGlideSeconds) == 0x3CA3D70Au);
// Lowest and highest rate prepare accepts; anything else (zero, negative, not a number) keeps the
// last accepted rate so no coefficient can turn unstable.
constexpr double kLowestRate = 1000.0;
constexpr double kHighestRate = 1000000.0;
constexpr float kTwoPiTimesEight = 50.265484f;  // DC blockers' 8 Hz corner, at the doubled rate

// A ramp's step per sample, one division per call: two of them packed into one vector division
// would divide by zero in the spare lanes, which traps where a host has unmasked that exception.
[[gnu::noinline]] float rampStep(float seconds, float sampleRateF) { return 1.0f / (seconds * sampleRateF); }

bool wouldMove(float m, float target, float a) { return smoothStep(m, target, a) != m; }

bool anyMoves(const BeastSet& set, const BeastSet& target, float a) {
    return wouldMove(set.preGain, target.preGain, a) ||
           wouldMove(set.makeupGain, target.makeupGain, a) ||
           wouldMove(set.bias, target.bias, a) ||
           wouldMove(set.biasTanh, target.biasTanh, a) ||
           wouldMove(set.slopeNorm, target.slopeNorm, a);
}

bool finite(float x) { return std::isfinite(x); }

}  // namespace

Velvetron::Velvetron() {
    effectName = "Velvetron";
    vendorName = "Orvanti";
    uniqueId = ('Q' << 24) | ('z' << 16) | ('4' << 8) | 'w';
    version = 2100;
    numInputs = 2;
    numOutputs = 2;
    initialDelay = kOversamplerLatency;
    tailSize = 1;
    processWritesOutputs = true;  // see process: what the chain does not write is zeroed there
    declareParameters();
    declarePresets();
    useKernelSet(fastestChainKernel());
    halfBandTaps = designHalfBandTaps();
}

void Velvetron::prepare(double rate, int32_t) {
    // A rate a host cannot mean keeps the last good one (44100 Hz until one arrives).
    if (rate >= kLowestRate && rate <= kHighestRate) {
        lastGoodRate = rate;
    } else {
        rate = lastGoodRate;
    }
    sampleRateF = static_cast<float>(rate);

    deEsser.prepare(sampleRateF);
    flairFilter.prepare(rate, sampleRateF);
    engineStep = rampStep(kEngineRampSeconds, sampleRateF);
    powerStep = rampStep(kPowerRampSeconds, sampleRateF);
    dcBlockCoefficient = 1.0f - kTwoPiTimesEight / (2.0f * sampleRateF);
    glideCoefficient = onePoleCoefficient(kGlideSeconds, sampleRateF);
    meters.prepare(sampleRateF);
    idleSleep.prepare(deEsser.release, kOversamplerLatency);
    reset();
}

void Velvetron::clearBeastEngine() {
    for (HalfBandDecimatorLines& filter : beastDecimators) filter.clear();
    for (BeastDcState& state : beastDcState) state.clear();
}

void Velvetron::clearBeautyEngine() {
    for (HalfBandDecimatorLines& filter : beautyDecimators) filter.clear();
    for (BeautyChannelState& state : beautyState) state.clear();
}

void Velvetron::followLeftChannel() {
    interpolators[1] = interpolators[0];
    beastDecimators[1] = beastDecimators[0];
    beautyDecimators[1] = beautyDecimators[0];
    dryDelay[1] = dryDelay[0];
    beastDcState[1] = beastDcState[0];
    beautyState[1] = beautyState[0];
    deEsser.splits[1] = deEsser.splits[0];
    flairFilter.states[1] = flairFilter.states[0];
}

void Velvetron::clearSignalState() {
    for (HalfBandLine& filter : interpolators) filter.clear();
    clearBeastEngine();
    clearBeautyEngine();
    for (DryDelay& delay : dryDelay) delay.clear();
    flairFilter.clear();
    deEsser.reset();
    meters.glowEnvelope = 0.0f;
}

void Velvetron::reset() {
    clearSignalState();
    meters.reset();

    // Whatever glides or ramps starts at rest on its target.
    const BlockControls controls = readControls();
    driveGain = controls.driveTarget;
    outputGain = controls.outputTarget;
    beast = controls.beastTargets;
    flairFilter.reset(controls.flairTarget != 0.0f);
    powerMix = controls.powerTarget;
    engineMix = controls.engineTarget;
    mixAmount = controls.mixTarget;
    dryGain = controls.dryTarget;

    idleSleep.reset();
}

const BlockControls& Velvetron::readControls() {
    blockCells = currentCells();
    return controlReading.of(blockCells, [this](const ControlCells& cells) { return convertControls(cells); });
}

BlockControls Velvetron::convertControls(const ControlCells& cells) const {
    const auto plain = [&](int32_t index) { return parameterSpec(index).toPlain(cells[index]); };
    const auto on = [&](int32_t index) { return zar::discreteIndex(parameterSpec(index), cells[index]) != 0; };
    BlockControls controls{};
    const int32_t engine = zar::discreteIndex(parameterSpec(kEngine), cells[kEngine]);
    const int32_t flair = zar::discreteIndex(parameterSpec(kFlair), cells[kFlair]);
    const float outputDb = plain(kOutput);
    const float outputGain = decibelsToGain(outputDb);
    controls.driveTarget = decibelsToGain(plain(kDrive));
    // The tube's gain: Output's to the bit without Auto Output's compensation.
    controls.outputTarget = on(kAutoOutput) ? decibelsToGain(outputDb + autoOutputDb(engine, flair, plain(kDrive)))
                                            : outputGain;
    controls.dryTarget = outputGain;
    // Mix's normalised value is its fraction: 1 at 100 %, exactly.
    controls.mixTarget = cells[kMix];
    controls.flairTarget = flair != 0 ? 1.0f : 0.0f;
    controls.powerTarget = on(kPower) ? 1.0f : 0.0f;
    controls.engineTarget = static_cast<float>(engine);
    controls.deessAmount = plain(kDeess);
    controls.beastTargets = beastTargets(plain(kDrive));
    return controls;
}

void Velvetron::process(zar::ProcessContext& context) {
    if (context.numOutputs < 2 || context.outputs == nullptr || context.inputs == nullptr ||
        context.numInputs < 2) {
        markOutputsUnwritten();
        return;
    }
    // Mono: one channel, the stereo chain's left with the same signal on both inputs.
    const bool mono = channelArrangement() == zar::ChannelArrangement::Mono;
    // Every output but the chain's is silence.
    zar::clearSeparateOutputs(context, mono ? 1 : 2);
    const float* inL = context.inputs[0];
    const float* inR = mono ? inL : context.inputs[1];
    float* outL = context.outputs[0];
    float* outR = mono ? nullptr : context.outputs[1];
    if (mono) {
        rightChannelBehind = true;
    } else if (rightChannelBehind) {
        followLeftChannel();
        rightChannelBehind = false;
    }
    // A channel pointer left null is silence in or nothing out; the block runs all the same.
    const int32_t frames = context.numFrames;

    const BlockControls& controls = readControls();

    // A crossfade about to start from one pure engine: the engine fading in starts from silence.
    if (engineMix != controls.engineTarget) {
        if (engineMix == 1.0f) {
            clearBeastEngine();
        } else if (engineMix == 0.0f) {
            clearBeautyEngine();
        }
    }
    // Beast is silent while Beauty alone runs: its set can jump to the targets.
    if (controls.engineTarget == 1.0f && engineMix == 1.0f) beast = controls.beastTargets;
    const bool silent = frames < 1 || silencePasses.inputSilent(inL, mono ? nullptr : inR, frames);
    if (sleepThroughBlock(silent, outL, outR, frames, controls)) return;

    float sum = 0.0f;
    ChainKernel kernel = chainKernel;
#if defined(__arm__)
    // The 32-bit vector unit flushes subnormals whatever the mode: without flush-to-zero (the
    // framework turns it on around every block; a caller of process may not) its results could
    // differ from the scalar code's.
    if (!zar::flushingToZero()) kernel = baselineChainKernel();
#endif
    if (frames >= 1) (this->*kernel)(inL, inR, outL, outR, frames, mono, controls, sum);
    // One test per block: a non-finite sample anywhere shows in the power sum, and the envelopes
    // cover what the sum cannot see.
    if (!finite(sum) || !finite(meters.glowEnvelope) || !finite(deEsser.envelope))
        recoverFromNonFinite(outL, outR, frames, sum);

    updateMeters(frames, sum, controls.powerTarget != 0.0f);
    decideSleep(silent, outL, outR, frames, controls);
    pushParameters();
}

bool Velvetron::useKernelSet(ChainKernelSet set) {
    if (!chainKernelAvailable(set)) return false;
    chainKernelSet = set;
    chainKernel = chainKernelOf(set);
    silencePasses = set == ChainKernelSet::Baseline ? baselineSilencePasses() : vectorSilencePasses();
    return true;
}

Velvetron::ChainKernel Velvetron::chainKernelOf(ChainKernelSet set) {
    return set == ChainKernelSet::Baseline ? baselineChainKernel() : vectorChainKernel();
}

// A non-finite input sample (or a runaway) poisons the recursive filters for good: their state is
// cleared as reset clears it, the block's non-finite samples become silence and the VU integrates
// nothing for it. Finite signals never get here, so their output is untouched.
void Velvetron::recoverFromNonFinite(float* outL, float* outR, int32_t frames, float& sum) {
    for (float* out : {outL, outR}) {
        if (out == nullptr) continue;
        for (int32_t i = 0; i < frames; ++i)
            if (!finite(out[i])) out[i] = 0.0f;
    }
    clearSignalState();
    sum = 0.0f;
}

bool Velvetron::chainSettled(const BlockControls& controls) const {
    const float a = glideCoefficient;
    const BeastSet& target = controls.beastTargets;
    return powerMix == controls.powerTarget && engineMix == controls.engineTarget &&
           flairFilter.mix == controls.flairTarget && mixAmount == controls.mixTarget &&
           !wouldMove(dryGain, controls.dryTarget, a) &&
           !wouldMove(driveGain, controls.driveTarget, a) &&
           !wouldMove(outputGain, controls.outputTarget, a) && !anyMoves(beast, target, a);
}
