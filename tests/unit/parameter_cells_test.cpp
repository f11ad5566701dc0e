// Writes of value cells: limits, announcements, ignored indexes and NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recording_effect.h"

namespace {

using testing_effect::RecordingEffect;

// Index 0 is a ranged value from -24 to 6 that starts at plain 0, index 1 a switch that starts
// off. GoogleTest builds a new fixture for each test, so cells and recorded changes start afresh.
struct CellsTest : ::testing::Test {
    CellsTest() {
        effect.add("output", -24.0f, 6.0f, 0.0f);
        zar::ParameterSpec flair;
        flair.kind = zar::ParameterKind::Toggle;
        flair.id = "flair";
        effect.addParameter(flair);
    }
    RecordingEffect effect;
};

TEST_F(CellsTest, SetParameterLimitsStoresAndAnnouncesEveryWrite) {
    const float inf = std::numeric_limits<float>::infinity();
    // The announced value is the plain one worked out from the limited cell: 0.5 gives -24 + 0.5 *
    // 30 = -9. The second -inf row writes a cell that already holds 0, which shows that an
    // unchanged write is announced too.
    const struct {
        float written, stored, announced;
    } rows[] = {{0.5f, 0.5f, -9.0f}, {1.5f, 1.0f, 6.0f},  {-0.2f, 0.0f, -24.0f},
                {inf, 1.0f, 6.0f},   {-inf, 0.0f, -24.0f}, {-inf, 0.0f, -24.0f}};
    for (const auto& row : rows) {
        effect.changes.clear();
        effect.setParameter(0, row.written);
        EXPECT_EQ(effect.getParameter(0), row.stored) << row.written;
        ASSERT_EQ(effect.changes.size(), 1u) << "announced even when unchanged";
        EXPECT_EQ(effect.changes[0].index, 0);
        EXPECT_EQ(effect.changes[0].plain, row.announced);
    }
}

TEST_F(CellsTest, NaNNeverReachesACell) {
    // A value that is neither the default 0.8 nor a limit, so a cell that was reset or limited
    // would show.
    effect.setParameter(0, 0.25f);
    effect.changes.clear();
    effect.setParameter(0, std::numeric_limits<float>::quiet_NaN());
    effect.setParameterPlain(0, std::numeric_limits<float>::quiet_NaN());
    effect.setParameterPlain(1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(effect.getParameter(0), 0.25f);
    EXPECT_EQ(effect.getParameter(1), 0.0f);
    EXPECT_TRUE(effect.changes.empty());
}

TEST_F(CellsTest, SetParameterPlainSnapsThroughTheMapping) {
    // The switch stores and announces 1, not the 0.7 it was given.
    effect.setParameterPlain(1, 0.7f);
    EXPECT_EQ(effect.getParameter(1), 1.0f);
    ASSERT_EQ(effect.changes.size(), 1u);
    EXPECT_EQ(effect.changes[0].plain, 1.0f);
    effect.setParameterPlain(0, 100.0f);
    EXPECT_EQ(effect.getParameter(0), 1.0f);
    EXPECT_EQ(effect.changes.back().plain, 6.0f);
}

TEST_F(CellsTest, IndexesOutsideTheTableAreIgnored) {
    // With two cells, 2 is the first index past the end.
    for (int32_t index : {-1, 2, 1000, std::numeric_limits<int32_t>::min()}) {
        effect.setParameter(index, 0.5f);
        effect.setParameterPlain(index, 0.5f);
        EXPECT_EQ(effect.getParameter(index), 0.0f);
    }
    EXPECT_TRUE(effect.changes.empty());
    // Still the default: (0 + 24) / 30 = 0.8.
    EXPECT_EQ(effect.getParameter(0), 0.8f);
}

}  // namespace
