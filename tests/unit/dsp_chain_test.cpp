// The signal chain end to end: preparation figures, reset, the dry path, engine switching,
// buffer and block-size independence, channel guards and recovery from non-finite input.
#include <bit>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "math/portable_math.h"
#include "unit/chain_rig.h"
#include "unit/kernel_sets.h"

namespace {

// Prepares a rig at four rates and reads back the figures that depend on the rate. Steps per
// sample shrink as the rate grows, while lengths in samples grow with it: the engine step at 44100
// Hz is 1 / (0.02 * 44100) = 1 / 882, about 0.0011338.
TEST(ChainPrepare, FiguresFollowTheSampleRate) {
    struct Case {
        double rate;
        float engineStep, powerStep, dcBlock;
        int32_t meterInterval, tailLength;
    };
    // The first row pins plain numbers, the others spell out the formulas. The meter interval is
    // rate / 30 cut to a whole number, so 8000 / 30 = 266.67 gives 266. The tail lasts about 1.47
    // seconds at all four rates.
    const Case cases[] = {
        {44100.0, 0.00113378675f, 0.00226757349f, 0.99943012f, 1470, 64630},
        {48000.0, 1.0f / (0.020000001f * 48000.0f), 1.0f / (0.010000001f * 48000.0f),
         1.0f - 50.265484f / 96000.0f, 1600, 70343},
        {96000.0, 1.0f / (0.020000001f * 96000.0f), 1.0f / (0.010000001f * 96000.0f),
         1.0f - 50.265484f / 192000.0f, 3200, 140668},
        {8000.0, 1.0f / (0.020000001f * 8000.0f), 1.0f / (0.010000001f * 8000.0f),
         1.0f - 50.265484f / 16000.0f, 266, 11749},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Rig rig(c.rate);
        VelvetronInspector s = rig.state();
        EXPECT_EQ(s.sampleRateF(), static_cast<float>(c.rate));
        EXPECT_FLOAT_EQ(s.engineStep(), c.engineStep);
        // Flair ramps over the same 20 ms as the engine switch, so the two steps must agree.
        EXPECT_FLOAT_EQ(s.flair().mixStep, c.engineStep);
        EXPECT_FLOAT_EQ(s.powerStep(), c.powerStep);
        EXPECT_FLOAT_EQ(s.dcBlockCoefficient(), c.dcBlock);
        EXPECT_EQ(s.meters().meterInterval, c.meterInterval);
        EXPECT_EQ(s.sleep().tailLength, c.tailLength);
        // The hold does not scale with the rate: it is 8192 samples at 8000 Hz and at 96000 Hz
        // alike.
        EXPECT_EQ(s.sleep().holdLength, 8192);
        // The glow one-poles are 25 ms and 350 ms, with the float products ms * 0.001f.
        EXPECT_EQ(s.meters().glowAttack,
                  1.0f - math::expf(-1.0f / (0.025f * static_cast<float>(c.rate))));
        // The comparison is exact, so the literal matters: 350 * 0.001f rounds to 0.35000002f, the
        // float just above 0.35f.
        EXPECT_EQ(s.meters().glowRelease,
                  1.0f - math::expf(-1.0f / (0.35000002f * static_cast<float>(c.rate))));
    }
}

// A rate no host can mean keeps the last accepted one, and the output stays finite.
TEST(ChainPrepare, UnusableRatesKeepTheLastGoodRate) {
    // Not-a-number needs its own entry: ordered comparisons with it are false, so a check of the
    // form "too low or too high" would let it through.
    const double bad[] = {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), 1e-30, 999.0, 1e12};
    const Stereo in = Stereo::noise(2048);
    for (const double rate : bad) {
        SCOPED_TRACE(rate);
        // 96000 Hz differs from the 44100 Hz used before any good rate, so keeping the last rate
        // cannot be confused with falling back to the first one.
        Rig rig(96000.0);
        rig.fx->prepare(rate, 512);
        VelvetronInspector s = rig.state();
        EXPECT_EQ(s.sampleRateF(), 96000.0f);
        EXPECT_EQ(s.sleep().tailLength, 140668);
        const Stereo out = rig.render(in, 256);
        // The reference did not see the refused call. If that call had updated even one audible
        // figure, the two renders would differ.
        Rig reference(96000.0);
        EXPECT_TRUE(out == reference.render(in, 256));
    }
    Rig fresh(0.0);  // before any good rate: 44100 Hz
    EXPECT_EQ(fresh.state().sampleRateF(), 44100.0f);
    // The edges of the supported range are taken as given.
    for (const double rate : {8000.0, 384000.0}) {
        Rig rig(rate);
        EXPECT_EQ(rig.state().sampleRateF(), static_cast<float>(rate));
        const Stereo out = rig.render(in, 512);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out.left[i]));
    }
}

// The controls are set and reset follows with no block in between, so reset itself must read the
// parameters and put glides and ramps at their ends. Otherwise the first block would still be
// moving away from the old values.
TEST(ChainReset, GainsAndSwitchesStartAtTheirTargets) {
    Rig rig(48000.0);
    rig.setPlain(kDrive, 0.0f);
    rig.setPlain(kOutput, 0.0f);
    rig.setPlain(kFlair, 1.0f);
    rig.setPlain(kPower, 0.0f);
    rig.setPlain(kEngine, 0.0f);
    rig.fx->reset();
    VelvetronInspector s = rig.state();
    EXPECT_EQ(s.driveGain(), 1.0f);
    EXPECT_EQ(s.outputGain(), 1.0f);
    // With Drive at 0 dB the Beast pre-gain is -9.19 dB, or 10^(-0.4595), about 0.347. The
    // expected value goes through math::powf because the comparison has no tolerance.
    EXPECT_EQ(s.beast().preGain, math::powf(10.0f, 0.05f * -9.19f));
    EXPECT_EQ(s.beast().bias, 0.04f);
    EXPECT_EQ(s.flair().mix, 1.0f);
    EXPECT_EQ(s.powerMix(), 0.0f);
    EXPECT_EQ(s.engineMix(), 0.0f);
    EXPECT_EQ(s.meters().lastGlowSent, -1.0f);
    EXPECT_EQ(s.meters().lastVuSent, -100.0f);
    EXPECT_EQ(s.meters().meterCountdown, 0);
    EXPECT_TRUE(s.meters().pushParametersPending);
    EXPECT_EQ(s.deEsser().gain, 1.0f);
    EXPECT_FALSE(s.sleep().asleep);

    // Reset twice renders like reset once, whatever ran before.
    const Stereo in = Stereo::noise(3000);
    // The two rigs get different histories, in signal and in block size, before they are reset.
    // Equal output afterwards means that nothing from before a reset is heard after it.
    Rig once(48000.0), twice(48000.0);
    once.render(in, 512);
    twice.render(Stereo::noise(3000, 0.9f, 7), 300);
    once.fx->reset();
    twice.fx->reset();
    twice.fx->reset();
    EXPECT_TRUE(once.render(in, 512) == twice.render(in, 512));
}

// Engine, Flair and the de-esser are all set to something audible, yet with Power settled at off
// none of them may touch the signal. The comparison is exact, so the dry path may not scale or
// round a sample, nor clip the noise at amplitude 1.5.
TEST(ChainPower, OffAndSettledIsTheInputDelayedBy31Samples) {
    for (const float engine : {0.0f, 1.0f}) {
        Rig rig(44100.0);
        rig.setPlain(kPower, 0.0f);
        rig.setPlain(kEngine, engine);
        rig.setPlain(kFlair, 1.0f);
        rig.setPlain(kDeess, 6.0f);
        // Reset puts the power mix at 0 from the first sample; without it the 10 ms ramp would
        // blend in the processed signal.
        rig.fx->reset();
        const Stereo in = Stereo::noise(4000, 1.5f);
        // 4000 samples are 23 blocks of 173 and a rest of 21, so the 31-sample delay has to carry
        // over block boundaries at shifting positions.
        const Stereo out = rig.render(in, 173);
        for (size_t i = 0; i < in.size(); ++i) {
            // The first 31 outputs come from the cleared delay line; output 31 is input 0.
            const float wantL = i < 31 ? 0.0f : in.left[i - 31];
            const float wantR = i < 31 ? 0.0f : in.right[i - 31];
            ASSERT_EQ(out.left[i], wantL) << i;
            ASSERT_EQ(out.right[i], wantR) << i;
        }
    }
}

// Switches ramp linearly: Power in 10 ms, Engine and Flair in 20 ms, from either end.
TEST(ChainSwitches, RampOverTheirDurations) {
    struct Case {
        const char* name;
        int32_t index;
        float from, to;
        int32_t samples;  // at 48 kHz
    };
    // At 48 kHz 10 ms are 480 samples and 20 ms are 960. Both directions are listed because a ramp
    // has to stop exactly at 0 as well as at 1.
    const Case cases[] = {
        {"power off", kPower, 1.0f, 0.0f, 480},   {"power on", kPower, 0.0f, 1.0f, 480},
        {"to beast", kEngine, 1.0f, 0.0f, 960},   {"to beauty", kEngine, 0.0f, 1.0f, 960},
        {"flair on", kFlair, 0.0f, 1.0f, 960},    {"flair off", kFlair, 1.0f, 0.0f, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(48000.0);
        rig.setPlain(c.index, c.from);
        rig.fx->reset();
        rig.render(Stereo::noise(1024), 256);
        rig.setPlain(c.index, c.to);
        // The inspector reads the live state, so this one object, taken before the blocks run,
        // shows the new mix after each of them.
        VelvetronInspector s = rig.state();
        auto mix = [&] {
            return c.index == kPower ? s.powerMix() : c.index == kEngine ? s.engineMix()
                                                                         : s.flair().mix;
        };
        const Stereo in = Stereo::noise(1200, 0.5f, 99);
        Stereo out(in.size());
        // Stays -1 if the mix does not arrive within the 1200 samples, which then fails the length
        // check below.
        int32_t reached = -1;
        float previous = mix();
        for (size_t i = 0; i < in.size() && reached < 0; ++i) {
            // One-sample blocks make the mix visible after every sample. They also show that the
            // ramp continues over block boundaries instead of starting again.
            rig.block(&in.left[i], &in.right[i], &out.left[i], &out.right[i], 1);
            ASSERT_NE(mix(), previous);  // moves on every sample until it arrives
            previous = mix();
            // Exact equality: the last step has to land on the target, not merely near it. The
            // loop ends here, since a settled mix would trip the check for movement.
            if (mix() == c.to) reached = static_cast<int32_t>(i) + 1;
        }
        // The step is a rounded float, so 960 additions may end a hair short of the target and
        // need one sample more.
        EXPECT_NEAR(reached, c.samples, 1);
    }
}

// A control read at the block start glides from the block's first sample, with a 20 ms one-pole.
TEST(ChainGlide, DriveGlidesWithATwentyMillisecondTimeConstant) {
    // Measures the glide twice: one sample in, where the gain must match a single one-pole step to
    // the bit, and after 960 samples, where it must have covered 1 - 1/e of the way.
    Rig rig(48000.0);
    rig.render(Stereo::noise(512), 512);
    VelvetronInspector s = rig.state();
    const float from = s.driveGain();
    rig.setPlain(kDrive, 21.0f);
    const float target = math::powf(10.0f, 0.05f * 21.0f);
    const float a = 1.0f - math::expf(-1.0f / (48000.0f * 0.02f));
    const Stereo in = Stereo::noise(960, 0.5f, 4);
    Stereo out(in.size());
    rig.block(&in.left[0], &in.right[0], &out.left[0], &out.right[0], 1);
    // std::fma rounds once. Writing from + a * (target - from) with two roundings could differ in
    // the last bit, and this comparison allows no difference.
    EXPECT_EQ(s.driveGain(), std::fma(a, target - from, from));
    // 959 more samples make 960 in all, which is 0.02 * 48000, one time constant.
    rig.block(&in.left[1], &in.right[1], &out.left[1], &out.right[1], 959);
    const float remaining = (target - s.driveGain()) / (target - from);
    EXPECT_NEAR(remaining, 0.36787944f, 0.002f);  // 960 samples, one time constant: 1/e
}

// The engine that fades in starts from cleared state: poisoning its frozen state before the
// switch changes nothing.
TEST(ChainEngine, FadeInStartsFromClearedState) {
    struct Case {
        float from, to;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{1.0f, 0.0f}}) {
        SCOPED_TRACE(c.from);
        const Stereo before = Stereo::noise(3000, 0.8f, 5);
        const Stereo after = Stereo::noise(2000, 0.8f, 6);
        Rig clean(48000.0), poisoned(48000.0);
        // Both rigs get the same history and the same pending switch. No block runs before the
        // poisoning, so the engine that is about to fade in is still frozen when its state is
        // overwritten.
        for (Rig* rig : {&clean, &poisoned}) {
            rig->setPlain(kEngine, c.from);
            rig->fx->reset();
            rig->render(before, 500);
            rig->setPlain(kEngine, c.to);
        }
        VelvetronInspector s = poisoned.state();
        for (int ch = 0; ch < 2; ++ch) {
            // Engine 0 is Beast, so a switch away from it fades in Beauty, and the other way
            // round. The poison goes into the incoming engine; changing the running one would
            // rightly alter the output. The values are finite, so recovery from non-finite samples
            // cannot hide them.
            if (c.from == 0.0f) {
                s.beautyDecimators()[ch].even.values.fill(0.25f);
                s.beautyDecimators()[ch].odd.values.fill(-0.25f);
                s.beautyState()[ch].previousInput = 3.0;
                s.beautyState()[ch].previousIntegral = -2.0;
                s.beautyState()[ch].dcPreviousOutput = 0.5f;
            } else {
                s.beastDecimators()[ch].even.values.fill(0.25f);
                s.beastDecimators()[ch].odd.values.fill(-0.25f);
                s.beastDc()[ch].previousOutput = 0.5f;
                s.beastDc()[ch].previousInput = -0.5f;
            }
        }
        const Stereo outClean = clean.render(after, 64);
        const Stereo outPoisoned = poisoned.render(after, 64);
        EXPECT_TRUE(outClean == outPoisoned);
        // 2000 samples outlast the 960-sample fade, so the comparison above covers the whole ramp
        // and the incoming engine on its own.
        EXPECT_EQ(clean.state().engineMix(), c.to);
    }
}

// One set of control values in plain units, in the order the rows below fill them in. Flair, power
// and engine are switches of 0 or 1, where engine 1 is Beauty.
struct Setting {
    const char* name;
    float drive, output, flair, deess, power, engine;
};
// Between them the rows cover both engines, Flair and the de-esser on and off, and Power off while
// the other stages are still set.
const Setting kSettings[] = {
    {"beauty default", 9.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f},
    {"beast 30 dB", 30.0f, -3.0f, 0.0f, 0.0f, 1.0f, 0.0f},
    {"flair and de-esser", 14.0f, 2.0f, 1.0f, 7.5f, 1.0f, 1.0f},
    {"power off", 5.0f, 0.0f, 1.0f, 3.0f, 0.0f, 0.0f},
};

// Sets all six controls and then resets, so that a rig starts settled at the setting. The reset
// has to come last: controls written after it would glide or ramp during the first samples.
void apply(Rig& rig, const Setting& s) {
    rig.setPlain(kDrive, s.drive);
    rig.setPlain(kOutput, s.output);
    rig.setPlain(kFlair, s.flair);
    rig.setPlain(kDeess, s.deess);
    rig.setPlain(kPower, s.power);
    rig.setPlain(kEngine, s.engine);
    rig.fx->reset();
}

// Hosts may pass the same buffer as input and output. A stage that wrote an output sample before
// the input at that place had been read would make the two renders differ.
TEST(ChainBuffers, InPlaceEqualsSeparateBuffers) {
    const Stereo in = Stereo::noise(5000, 1.0f, 11);
    for (const Setting& setting : kSettings) {
        SCOPED_TRACE(setting.name);
        Rig separate(44100.0), inPlace(44100.0);
        apply(separate, setting);
        apply(inPlace, setting);
        const Stereo expected = separate.render(in, 512);
        Stereo buffer = in;
        // 5000 samples are nine blocks of 512 and one of 392, split as in the separate render.
        for (size_t start = 0; start < buffer.size(); start += 512) {
            const int32_t n = static_cast<int32_t>(std::min<size_t>(512, buffer.size() - start));
            inPlace.block(&buffer.left[start], &buffer.right[start], &buffer.left[start],
                          &buffer.right[start], n);
        }
        EXPECT_TRUE(buffer == expected);
    }
}

// Random block splits, switches flipped part-way, give the bits of one long block.
TEST(ChainBuffers, BlockSplitsDoNotChangeTheOutput) {
    const Stereo in = Stereo::noise(12000, 0.9f, 21);
    // A fixed seed gives the same splits on every run, so a failure can be repeated. The generator
    // lives outside the loop, which gives each setting splits of its own.
    std::mt19937 random(1234);
    for (const Setting& setting : kSettings) {
        SCOPED_TRACE(setting.name);
        Rig whole(48000.0), split(48000.0);
        apply(whole, setting);
        apply(split, setting);
        const Stereo expected = whole.render(in, in.size());
        Stereo out(in.size());
        for (size_t start = 0; start < in.size();) {
            // Lengths run from 1 to 700 and the last is cut to what is left, so n is at least 1
            // and the loop ends.
            const size_t n = std::min<size_t>(1 + random() % 700, in.size() - start);
            split.block(&in.left[start], &in.right[start], &out.left[start], &out.right[start],
                        static_cast<int32_t>(n));
            start += n;
        }
        EXPECT_TRUE(out == expected);
    }
}

TEST(ChainGuards, TooFewChannelsLeaveOutputsAndStateAlone) {
    struct Case {
        int32_t inputs, outputs;
        bool nullInputs;
    };
    // One input missing, one output missing, no channels at all, and full channel counts with no
    // input pointers.
    const Case cases[] = {{1, 2, false}, {2, 1, false}, {0, 0, false}, {2, 2, true}};
    const Stereo in = Stereo::noise(256);
    for (const Case& c : cases) {
        Rig guarded(48000.0), untouched(48000.0);
        std::vector<float> outL(256, 7.0f), outR(256, 7.0f);
        // The context is built by hand here: both counts say 2 but inputs is not assigned, so
        // checking the counts alone would not catch it.
        if (c.nullInputs) {
            float* outputs[2] = {outL.data(), outR.data()};
            zar::ProcessContext context;
            context.outputs = outputs;
            context.numInputs = 2;
            context.numOutputs = 2;
            context.numFrames = 256;
            guarded.fx->process(context);
        } else {
            guarded.block(in.left.data(), in.right.data(), outL.data(), outR.data(), 256,
                          c.inputs, c.outputs);
        }
        for (size_t i = 0; i < outL.size(); ++i) ASSERT_TRUE(outL[i] == 7.0f && outR[i] == 7.0f);
        // The refused block must not advance delays, phases or ramps either: the guarded rig then
        // has to render exactly like one that was not given that block.
        EXPECT_TRUE(guarded.render(in, 64) == untouched.render(in, 64));
    }
}

// Through the audio entry, which leaves the outputs to the effect: an output the effect does not
// write (every output of a block it refuses, the right one in the mono arrangement) is silence,
// and the one it writes holds the chain's output.
TEST(ChainGuards, OutputsTheEffectDoesNotWriteAreSilence) {
    struct Case {
        const char* name;
        bool noInputs, mono;
    };
    const Stereo in = Stereo::noise(256);
    for (const Case c : {Case{"refused", true, false}, Case{"mono", false, true}, Case{"stereo", false, false}}) {
        SCOPED_TRACE(c.name);
        Velvetron fx;
        if (c.mono) fx.setChannelArrangement(zar::ChannelArrangement::Mono);
        std::vector<float> inL = in.left, inR = in.right;
        std::vector<float> outL(256, 7.0f), outR(256, 7.0f);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        // Unlike process in the test above, which leaves the sevens standing in a refused block,
        // processBlock has to replace them with zeros.
        fx.processBlock(c.noInputs ? nullptr : inputs, outputs, 256);
        const bool leftWritten = !c.noInputs;
        const bool rightWritten = !c.noInputs && !c.mono;
        // Comparing bits makes the sign count: a -0 would equal 0.0f but fail here.
        for (size_t i = 0; i < outL.size(); ++i) {
            if (!leftWritten) ASSERT_EQ(std::bit_cast<uint32_t>(outL[i]), 0u);
            if (!rightWritten) ASSERT_EQ(std::bit_cast<uint32_t>(outR[i]), 0u);
        }
        if (leftWritten) EXPECT_NE(outL, std::vector<float>(256, 7.0f));
        if (rightWritten) EXPECT_NE(outR, std::vector<float>(256, 7.0f));
    }
}

// A non-finite input sample costs at most its own block: the block's output holds no NaN or
// infinity, and from the next block on the output is what a freshly reset effect gives.
TEST(ChainRecovery, NonFiniteInputIsForgottenAfterItsBlock) {
    const float poison[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (const Setting& setting : kSettings) {
        for (const float bad : poison) {
            SCOPED_TRACE(setting.name);
            const Stereo in = Stereo::noise(5 * 512, 0.7f, 3);
            Stereo poisoned = in;
            // Sample 100 of the third block, in the left channel only. Blocks 0 and 1 give the
            // chain a history that recovery has to drop.
            poisoned.left[2 * 512 + 100] = bad;
            Rig rig(48000.0), fresh(48000.0);
            apply(rig, setting);
            apply(fresh, setting);
            const Stereo out = rig.render(poisoned, 512);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
            // The tail is blocks 3 and 4, everything after the poisoned block. The fresh rig hears
            // only these, so a match means that the poisoned rig entered block 3 in its reset
            // state.
            Stereo tail(2 * 512);
            std::copy(in.left.begin() + 3 * 512, in.left.end(), tail.left.begin());
            std::copy(in.right.begin() + 3 * 512, in.right.end(), tail.right.begin());
            const Stereo expected = fresh.render(tail, 512);
            EXPECT_TRUE(std::equal(expected.left.begin(), expected.left.end(),
                                   out.left.begin() + 3 * 512));
            EXPECT_TRUE(std::equal(expected.right.begin(), expected.right.end(),
                                   out.right.begin() + 3 * 512));
            // The meters are checked directly because their state is not part of the audio. They
            // are recursive averages, in which a single not-a-number would stay for good.
            EXPECT_TRUE(std::isfinite(rig.state().meters().vuMeanSquare));
            EXPECT_TRUE(std::isfinite(rig.state().meters().glowEnvelope));
        }
    }
}

}  // namespace

// Mix and Auto Output on every kernel set the processor runs: the blend, its ramp and the
// compensation's glide give the baseline set's bits, block by block, while Mix moves between
// 0 and 100 % and Auto Output switches, in stereo and in odd block lengths.
TEST(ChainMixAndAutoOutput, EveryKernelSetGivesTheBaselineBits) {
    const Stereo in = Stereo::noise(6000, 0.9f, 11);
    // Each change comes at the start of a block of its own. Auto Output is switched while Mix is
    // at 50 % and at 100 %, and Drive moves while Mix is at 0, so ramp and compensation overlap in
    // several ways.
    const struct {
        int32_t index;
        float plain;
    } changes[] = {{kMix, 50.0f}, {kAutoOutput, 1.0f}, {kMix, 0.0f}, {kDrive, 27.0f}, {kMix, 100.0f},
                   {kAutoOutput, 0.0f}, {kMix, 30.0f}, {kEngine, 0.0f}};
    const auto renderWith = [&](ChainKernelSet set) {
        Rig rig;
        // EXPECT_TRUE and not ASSERT_TRUE, which needs a function returning void; this lambda
        // returns the output.
        EXPECT_TRUE(rig.fx->useKernelSet(set));
        Stereo out(in.size());
        size_t at = 0;
        for (const auto& change : changes) {
            rig.setPlain(change.index, change.plain);
            // 613 is 76 * 8 + 5, so a kernel working in groups of 4 or 8 has samples left over in
            // each block. Eight blocks use 4904 of the 6000 samples.
            const size_t n = std::min<size_t>(613, in.size() - at);
            rig.block(in.left.data() + at, in.right.data() + at, out.left.data() + at, out.right.data() + at,
                      static_cast<int32_t>(n));
            at += n;
        }
        return out;
    };
    const Stereo baseline = renderWith(ChainKernelSet::Baseline);
    for (const ChainKernelSet set : availableKernelSets())
        EXPECT_TRUE(renderWith(set) == baseline) << static_cast<int>(set);
}
