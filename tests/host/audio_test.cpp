// Audio through the record of the real plug-in: in place equals separate buffers, the caller's
// floating-point mode survives, and automation reports reach the host with valid arguments.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/fp_mode.h"
#include "test_host.h"

namespace {

using testhost::TestHost;

// The tests feed sine blocks from this helper to a TestHost and look at the samples, the
// floating-point mode or the recorded host calls afterwards. The phase starts at 0 in each call
// and the rate is fixed at 48000, so equal arguments give identical blocks. That lets two
// instances receive exactly the same input.
std::vector<float> tone(size_t frames, float frequency, float amplitude) {
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = amplitude * std::sin(6.2831853f * frequency * static_cast<float>(i) / 48000.0f);
    return v;
}

TEST(Audio, InPlaceEqualsSeparateBuffers) {
    std::vector<float> separateLeft, separateRight, inPlaceLeft, inPlaceRight;
    {
        TestHost separate;
        ASSERT_NE(separate.open(), nullptr);
        separate.start(48000.0f, 256);
        for (int block = 0; block < 8; ++block) {
            std::vector<float> l = tone(256, 440.0f, 0.5f), r = tone(256, 660.0f, 0.25f);
            // Filled with 7 so that a sample the plug-in leaves unwritten differs from the
            // in-place result.
            std::vector<float> outL(256, 7.0f), outR(256, 7.0f);
            separate.process(l, r, outL, outR);
            separateLeft.insert(separateLeft.end(), outL.begin(), outL.end());
            separateRight.insert(separateRight.end(), outR.begin(), outR.end());
        }
    }
    TestHost again;
    ASSERT_NE(again.open(), nullptr);
    again.start(48000.0f, 256);
    for (int block = 0; block < 8; ++block) {
        std::vector<float> l = tone(256, 440.0f, 0.5f), r = tone(256, 660.0f, 0.25f);
        again.process(l, r);
        inPlaceLeft.insert(inPlaceLeft.end(), l.begin(), l.end());
        inPlaceRight.insert(inPlaceRight.end(), r.begin(), r.end());
    }
    // Exact comparison without tolerance: both instances start new and get the same eight blocks.
    EXPECT_EQ(inPlaceLeft, separateLeft);
    EXPECT_EQ(inPlaceRight, separateRight);
    // Two silent outputs would also be equal. A 0.5 sine has a mean square of 0.125, about 256
    // over 2048 samples, so the limit of 1 is far below a passed tone.
    double energy = 0.0;
    for (float s : inPlaceLeft) energy += static_cast<double>(s) * s;
    EXPECT_GT(energy, 1.0) << "the plug-in passes sound";
}

TEST(Audio, CallersFloatingPointModeIsRestored) {
    TestHost host;
    ASSERT_NE(host.open(), nullptr);
    host.start();
    // Read after start(), so the comparison covers the process call alone.
    const zar::FloatingPointMode before = zar::floatingPointMode();
    std::vector<float> l = tone(512, 100.0f, 0.5f), r = l;
    host.process(l, r);
    EXPECT_EQ(zar::floatingPointMode(), before);
}

TEST(Audio, AutomationReportsCarryTheRecordAndAValidParameter) {
    TestHost host;
    vst::AEffect* effect = host.open();
    ASSERT_NE(effect, nullptr);
    vst::VstTimeInfo time{};
    time.tempo = 120.0;
    time.flags = vst::kVstTransportPlaying | vst::kVstTempoValid;
    // Set before start so that the plug-in finds a playing transport and a valid tempo from the
    // first block.
    host.timeInfo = time;
    host.start(48000.0f, 512);
    for (int block = 0; block < 40; ++block) {
        std::vector<float> l = tone(512, 1000.0f, 0.9f), r = l;
        host.process(l, r);
    }
    const auto reports = host.callsWith(vst::audioMasterAutomate);
    // Without this, an empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(reports.empty());
    for (const testhost::HostCall& call : reports) {
        EXPECT_EQ(call.effect, effect);
        EXPECT_GE(call.index, 0);
        EXPECT_LT(call.index, 8);
        EXPECT_GE(call.opt, 0.0f);
        EXPECT_LE(call.opt, 1.0f);
    }
    // One time request per block and none from opening or starting: 40 blocks, 40 calls.
    EXPECT_EQ(host.callsWith(vst::audioMasterGetTime).size(), 40u);
}

}  // namespace
