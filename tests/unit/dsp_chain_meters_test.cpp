// Meters and host reporting: the VU scale, the update cadence, Power off at rest, and the report
// of the user parameters after a reset.
#include <gtest/gtest.h>

#include <cmath>

#include "math/portable_math.h"
#include "unit/chain_rig.h"

namespace {

// Feeds Meters blocks of a steady stereo sine of peak `amplitude` until the VU has settled.
float settledVu(float amplitude) {
    Meters meters;
    meters.prepare(48000.0f);
    meters.reset();
    const int32_t frames = 480;
    float sum = 0.0f;
    // 480 frames hold ten whole cycles of 1 kHz, so the sum is 240 * amplitude^2 and the same
    // block can be repeated without a phase break.
    for (int32_t i = 0; i < frames; ++i) {
        const float x = amplitude * math::sinf(6.2831855f * 1000.0f * i / 48000.0f);
        sum += (x * x + x * x) * 0.5f;
    }
    // 1000 blocks of 480 frames are 10 seconds at 48 kHz.
    for (int block = 0; block < 1000; ++block) meters.update(frames, sum, true, 48000.0f);
    EXPECT_NEAR(meters.vuMeanSquare, amplitude * amplitude / 2.0f, 1e-3f * amplitude * amplitude);
    return Meters::vuReading(meters.vuMeanSquare);
}

TEST(Meters, VuReadsZeroForMinus18DbfsAndClampsAtPlus3) {
    EXPECT_NEAR(settledVu(math::powf(10.0f, -18.0f / 20.0f)), 0.0f, 0.02f);
    // Full scale lies 18 dB above the zero mark, far past the upper clamp; silence in the next
    // check rests on the lower one.
    EXPECT_EQ(settledVu(1.0f), 3.0f);
    EXPECT_EQ(settledVu(0.0f), -20.0f);
    Meters meters;
    meters.lastVuSent = 0.0f;
    // The cell maps -20..+3 onto 0..1, so a reading of 0 becomes (0 + 20) / 23.
    EXPECT_FLOAT_EQ(meters.vuCellValue(), 20.0f / 23.0f);
}

TEST(Meters, GlowReadingSpansMinus15ToPlus6Db) {
    struct Case {
        float levelDb, reading;
    };
    // Between the clamps the reading is (dB + 15) / 21: -4.5 dB gives 10.5 / 21 = 0.5.
    const Case cases[] = {{-15.0f, 0.0f}, {-30.0f, 0.0f}, {6.0f, 1.0f}, {12.0f, 1.0f},
                          {-4.5f, 0.5f}};
    for (const Case& c : cases) {
        // The reading takes its decibels relative to an envelope of 1.3, so the level is scaled by
        // that first.
        const float envelope = math::powf(10.0f, c.levelDb / 20.0f) * 1.3f;
        EXPECT_NEAR(Meters::glowReading(envelope), c.reading, 1e-4f) << c.levelDb;
    }
    EXPECT_EQ(Meters::glowReading(0.0f), 0.0f);
}

// Blocks of 64 frames at 48 kHz: an update every 25 blocks (1600 samples), the first at once.
TEST(MeterReports, UpdateEvery25BlocksOf64Frames) {
    Rig rig(48000.0, true);
    const int32_t frames = 64;
    std::vector<int> vuBlocks;
    const float amplitude = 0.1f;
    Noise noise;
    // From reset the VU integrator is still charging, so every update has news for it.
    for (int block = 0; block < 101; ++block) {
        std::vector<float> l(frames), r(frames), outL(frames), outR(frames);
        for (int i = 0; i < frames; ++i) {
            l[i] = noise.next(amplitude);
            r[i] = noise.next(amplitude);
        }
        // Emptying the list before each block ties every report found to the current block number.
        rig.automation.clear();
        rig.block(l.data(), r.data(), outL.data(), outR.data(), frames);
        for (const Rig::Report& report : rig.automation)
            if (report.index == kVu) vuBlocks.push_back(block);
    }
    EXPECT_EQ(vuBlocks, (std::vector<int>{0, 25, 50, 75, 100}));
}

TEST(MeterReports, PowerOffRestsAtTheFloorReportedOnce) {
    Rig rig(48000.0, true);
    rig.render(Stereo::noise(48000, 0.9f), 512);  // glow and VU well up
    // The meters must be up before Power goes off; otherwise a report of the floor would prove
    // nothing.
    ASSERT_GT(rig.fx->getParameter(kGlow), 0.2f);
    rig.setPlain(kPower, 0.0f);
    rig.automation.clear();
    // The input stays loud, so the fall to the floor has to come from Power and not from silence.
    rig.render(Stereo::noise(48000, 0.9f, 8), 512);
    int glowReports = 0, vuReports = 0;
    for (const Rig::Report& report : rig.automation) {
        glowReports += report.index == kGlow;
        vuReports += report.index == kVu;
        if (report.index == kGlow || report.index == kVu) {
            EXPECT_EQ(report.value, 0.0f);
        }
    }
    EXPECT_EQ(glowReports, 1);
    EXPECT_EQ(vuReports, 1);
    EXPECT_EQ(rig.fx->plainValue(kGlow), 0.0f);
    // The same normalised 0 means -20 for the VU but 0 for the glow.
    EXPECT_EQ(rig.fx->plainValue(kVu), -20.0f);
}

TEST(MeterReports, UserParametersAreReportedOnceAfterEachReset) {
    Rig rig(44100.0, true);
    rig.setPlain(kDrive, 21.0f);
    rig.fx->reset();
    // The vectors are compared element by element, so the order of the reports counts as well as
    // their number.
    const std::vector<int32_t> expected = {kOutput, kDrive, kFlair, kDeess, kPower, kEngine};
    for (int round = 0; round < 2; ++round) {
        for (int block = 0; block < 3; ++block) {
            rig.automation.clear();
            rig.render(Stereo(128), 128);
            std::vector<int32_t> controls;
            for (const Rig::Report& report : rig.automation) {
                if (report.index == kGlow || report.index == kVu) continue;
                controls.push_back(report.index);
                EXPECT_EQ(report.value, rig.fx->getParameter(report.index));
            }
            // Only the first block after a reset may carry control reports; the next two must
            // carry none.
            EXPECT_EQ(controls, block == 0 ? expected : std::vector<int32_t>{});
        }
        // The second round changes no parameter, so its reports can only stem from this reset.
        rig.fx->reset();
    }
}

TEST(MeterReports, WithoutHostTheReadoutCellsStillMove) {
    Rig rig(48000.0, false);
    rig.render(Stereo::noise(24000, 0.9f), 256);
    EXPECT_GT(rig.fx->getParameter(kGlow), 0.2f);
    // A cell above 0.5 means a VU reading above -20 + 23 * 0.5 = -8.5.
    EXPECT_GT(rig.fx->getParameter(kVu), 0.5f);
}

}  // namespace
