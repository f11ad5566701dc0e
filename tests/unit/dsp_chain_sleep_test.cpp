// Idle sleep: when the effect falls asleep, what a skipped block outputs, what wakes it, and the
// de-esser's eight-sample cycle across sleep.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "unit/chain_rig.h"
#include "unit/kernel_sets.h"

namespace {

// Subnormal noise of both signs (and zeros), as a silent track upstream may leave behind: every
// sample has no exponent bits.
float subnormalNoise(uint32_t i) { return std::bit_cast<float>((i * 2654435761u) & 0x807FFFFFu); }

// One block of zeros or of subnormal noise; true when the output is exact zeros.
bool quietBlock(Rig& rig, int32_t n, bool subnormal) {
    if (!subnormal) return rig.silentBlock(n);
    std::vector<float> l(n), r(n), outL(n, 1.0f), outR(n, 1.0f);
    for (int32_t i = 0; i < n; ++i) {
        l[i] = subnormalNoise(static_cast<uint32_t>(2 * i));
        r[i] = subnormalNoise(static_cast<uint32_t>(2 * i + 1));
    }
    rig.block(l.data(), r.data(), outL.data(), outR.data(), n);
    for (int32_t i = 0; i < n; ++i)
        if (outL[i] != 0.0f || outR[i] != 0.0f) return false;
    return true;
}

// Silent blocks from a reset: the effect falls asleep at the end of the block that brings the
// count of silent samples to the hold, and from then on outputs exact zeros. Subnormal noise is
// silence as well, whether or not the caller turned flush-to-zero on.
TEST(IdleSleep, FallsAsleepWhenTheHoldIsReached) {
    struct Case {
        double rate;
        float deess;
        int32_t blockSize;
        int64_t hold;
        bool subnormal;
    };
    const Case cases[] = {
        {48000.0, 0.0f, 512, 8192, false},   {48000.0, 0.0f, 1000, 8192, false},
        {44100.0, 0.05f, 64, 8192, false},   {44100.0, 2.0f, 4096, 64630, false},
        {48000.0, 10.0f, 777, 70343, false}, {48000.0, 0.0f, 512, 8192, true},
        {44100.0, 2.0f, 4096, 64630, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blockSize << (c.subnormal ? " subnormal" : " zeros"));
        Rig rig(c.rate);
        rig.setPlain(kDeess, c.deess);
        rig.fx->reset();
        // A hold longer than the previous one restarts the count: the first block does not count.
        const int64_t restart = c.hold > 8192 ? 1 : 0;
        const int64_t blocksToSleep = restart + (c.hold + c.blockSize - 1) / c.blockSize;
        for (int64_t block = 1; block <= blocksToSleep; ++block) {
            ASSERT_FALSE(rig.state().sleep().asleep) << block;
            quietBlock(rig, c.blockSize, c.subnormal);
        }
        EXPECT_TRUE(rig.state().sleep().asleep);
        EXPECT_TRUE(quietBlock(rig, c.blockSize, c.subnormal));
        EXPECT_TRUE(rig.state().sleep().asleep);
    }
}

TEST(IdleSleep, SleepsOnlyAfterTheTailHasDied) {
    Rig rig(48000.0);
    rig.render(Stereo::noise(4800, 0.9f), 480);
    int blocks = 0;
    while (!rig.state().sleep().asleep && blocks < 1000) {
        rig.silentBlock(480);
        ++blocks;
    }
    // The Beauty DC blockers and the glides take time to die; then the 8192-sample hold.
    EXPECT_GT(blocks, 8192 / 480);
    EXPECT_LT(blocks, 1000);
    EXPECT_TRUE(rig.silentBlock(480));
}

// Puts a rig to sleep with silent 256-frame blocks.
void putToSleep(Rig& rig) {
    for (int i = 0; i < 200 && !rig.state().sleep().asleep; ++i) rig.silentBlock(256);
    ASSERT_TRUE(rig.state().sleep().asleep);
}

TEST(IdleSleep, WakesOnInputOrControlButNotOnReadouts) {
    struct Case {
        const char* what;
        int32_t index;      // parameter written while asleep, or -1
        float normalised;
        int32_t impulseAt;  // non-zero input sample, or -1
        bool wakes;
    };
    const Case cases[] = {
        {"one input sample", -1, 0.0f, 200, true},
        {"drive", kDrive, 0.7f, -1, true},
        {"engine", kEngine, 0.0f, -1, true},
        {"glow written by the host", kGlow, 0.9f, -1, false},
        {"vu written by the host", kVu, 0.9f, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(48000.0);
        putToSleep(rig);
        if (c.index >= 0) rig.fx->setParameter(c.index, c.normalised);
        std::vector<float> l(256, 0.0f), r(256, 0.0f), outL(256, 9.0f), outR(256, 9.0f);
        if (c.impulseAt >= 0) r[c.impulseAt] = 0.5f;
        rig.block(l.data(), r.data(), outL.data(), outR.data(), 256);
        EXPECT_EQ(rig.state().sleep().asleep, !c.wakes);
        if (c.impulseAt >= 0) {
            EXPECT_NE(outR[c.impulseAt + 31], 0.0f);  // the block was processed
        }
        if (!c.wakes) {
            for (int i = 0; i < 256; ++i) ASSERT_TRUE(outL[i] == 0.0f && outR[i] == 0.0f);
        }
    }
}

TEST(IdleSleep, ResetWakesTheEffect) {
    Rig rig(48000.0);
    putToSleep(rig);
    rig.fx->reset();
    EXPECT_FALSE(rig.state().sleep().asleep);
    EXPECT_EQ(rig.state().sleep().silentRun, 0);
}

// With the de-esser off its phase advances once per sample; across sleeps and wake-ups it must
// stay equal to the number of samples the host has handed over, modulo 8. The sequence includes
// a wake-up by a control change that falls asleep again within the same block.
TEST(IdleSleep, DeEsserCycleStaysAlignedWithTheSampleCount) {
    Rig rig(48000.0);
    int64_t total = 0;
    auto silent = [&](int32_t n) {
        rig.silentBlock(n);
        total += n;
        const IdleSleep& sleep = rig.state().sleep();
        const bool skipped = sleep.asleep && sleep.skippedWhileAsleep > 0;
        if (!skipped) {
            EXPECT_EQ(rig.state().deEsser().phase, total % 8) << total;
        }
    };
    for (int i = 0; i < 40; ++i) silent(251);
    ASSERT_TRUE(rig.state().sleep().asleep);
    for (int i = 0; i < 5; ++i) silent(13);
    rig.fx->setParameter(kDeess, 0.001f);  // changed, still off: wakes and sleeps again at once
    silent(5);
    ASSERT_TRUE(rig.state().sleep().asleep);
    for (int i = 0; i < 3; ++i) silent(7);
    rig.fx->setParameter(kDeess, 0.002f);
    silent(3);
    silent(100);
    // A non-zero sample wakes it as well.
    std::vector<float> l(9, 0.0f), out(9);
    l[4] = 0.25f;
    rig.block(l.data(), l.data(), out.data(), out.data(), 9);
    total += 9;
    EXPECT_EQ(rig.state().deEsser().phase, total % 8);
}

TEST(IdleSleep, SwitchingTheDeEsserOnRestartsTheCount) {
    Rig rig(44100.0);
    for (int i = 0; i < 30; ++i) rig.silentBlock(256);  // 7680 samples, not asleep yet
    ASSERT_FALSE(rig.state().sleep().asleep);
    rig.setPlain(kDeess, 3.0f);
    rig.silentBlock(256);
    EXPECT_EQ(rig.state().sleep().silentRun, 0);
    EXPECT_EQ(rig.state().sleep().holdLength, 64630);
}

// Silence is zeros of either sign and subnormals (which flush-to-zero reads as zeros) in both
// channels: a single other value (the smallest normal number of either sign, a not-a-number, a
// one) breaks it wherever it stands, before, on and after the detector's chunk boundaries and in
// the tail past the last whole chunk; a -0 or a subnormal does not. The same for every kernel
// set's own test, and its zeros are +0 wherever they are written.
TEST(IdleSleep, SilenceIsZerosOrSubnormalsAnywhereInTheBlock) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float largestSubnormal = std::nextafter(std::numeric_limits<float>::min(), 0.0f);
    const float smallestNormal = std::numeric_limits<float>::min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t frames, at;
        float value;
        bool inRight, silent;
    };
    const Case cases[] = {
        {256, 0, smallestNormal, false, false}, {256, 31, smallestNormal, false, false},
        {256, 32, nan, true, false},            {256, 255, smallestNormal, true, false},
        {77, 70, smallestNormal, false, false}, {77, 76, -smallestNormal, true, false},
        {5, 4, 1.0f, true, false},              {256, 100, -0.0f, false, true},
        {77, 76, -0.0f, true, true},            {256, 31, tiny, false, true},
        {256, 255, -largestSubnormal, true, true}, {77, 76, largestSubnormal, false, true},
        {300, 299, smallestNormal, true, false}, {300, 257, nan, false, false},
        {31, 30, -smallestNormal, false, false}, {300, 299, tiny, true, true},
    };
    for (const Case& c : cases) {
        std::vector<float> left(c.frames, 0.0f), right(c.frames, -0.0f);
        (c.inRight ? right : left)[c.at] = c.value;
        EXPECT_EQ(IdleSleep::inputSilent(left.data(), right.data(), c.frames), c.silent)
            << c.frames << " frames, " << c.value << " at " << c.at;
        EXPECT_EQ(IdleSleep::inputSilent(c.inRight ? nullptr : left.data(), c.inRight ? right.data() : nullptr,
                                         c.frames),
                  c.silent);
    }
    EXPECT_TRUE(IdleSleep::inputSilent(nullptr, nullptr, 64));
    for (const ChainKernelSet set : availableKernelSets()) {
        SCOPED_TRACE(chainKernelName(set));
        Rig rig;
        ASSERT_TRUE(rig.fx->useKernelSet(set));
        const SilencePasses passes = rig.state().silencePasses();
        for (const Case& c : cases) {
            std::vector<float> left(c.frames, 0.0f), right(c.frames, -0.0f);
            (c.inRight ? right : left)[c.at] = c.value;
            EXPECT_EQ(passes.inputSilent(left.data(), right.data(), c.frames), c.silent)
                << c.frames << " frames, " << c.value << " at " << c.at;
            passes.writeSilence(left.data(), right.data(), c.frames);
            for (int32_t i = 0; i < c.frames; ++i)
                ASSERT_TRUE(std::bit_cast<uint32_t>(left[i]) == 0 && std::bit_cast<uint32_t>(right[i]) == 0);
        }
        EXPECT_TRUE(passes.inputSilent(nullptr, nullptr, 64));
        passes.writeSilence(nullptr, nullptr, 64);
    }
}

}  // namespace
