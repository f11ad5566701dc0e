// Factory presets: applying, refusing, partial lists, and Velvetron's table.
#include <gtest/gtest.h>

#include "effect/velvetron.h"
#include "recording_effect.h"

namespace {

TEST(Presets, SetProgramAppliesValuesAndRequestsAReset) {
    Velvetron effect;
    effect.setProgram(3);
    EXPECT_EQ(effect.currentProgram.load(), 3);
    EXPECT_FLOAT_EQ(effect.getParameter(0), 19.0f / 30.0f);
    // getParameter gives the normalised value: program 3 sets this parameter to 18 and program 5
    // to 30 (the drive column in VelvetronTable), which read back as 18/30 and 30/30.
    EXPECT_EQ(effect.getParameter(1), 0.6f);
    EXPECT_TRUE(effect.resetRequested.load());
    effect.setProgram(5);
    EXPECT_EQ(effect.getParameter(1), 1.0f);
    EXPECT_EQ(effect.getParameter(0), 0.5f);
}

TEST(Presets, VelvetronTable) {
    Velvetron effect;
    const char* names[] = {"Clean Warmth", "Vocal Gold", "Air & Presence",
                           "Hot Tube",     "Tame & Glow", "Meltdown"};
    // Indexed by program: the plain values expected of parameters 1 and 3. Parameters 4, 6 and 7
    // are the same in all six presets.
    const float drive[] = {6, 12, 6, 18, 15, 30};
    const float deess[] = {0, 4, 2, 0, 7, 3};
    // An assertion that stops the test, so that the loop does not ask for presets beyond a shorter
    // table.
    ASSERT_EQ(effect.numPresets(), 6);
    for (int32_t p = 0; p < 6; ++p) {
        EXPECT_STREQ(effect.preset(p).name, names[p]);
        ASSERT_EQ(effect.preset(p).numValues, 8);
        effect.setProgram(p);
        EXPECT_FLOAT_EQ(effect.plainValue(1), drive[p]);
        EXPECT_FLOAT_EQ(effect.plainValue(3), deess[p]);
        EXPECT_EQ(effect.plainValue(4), 1.0f);
        EXPECT_EQ(effect.plainValue(6), -20.0f);
        EXPECT_EQ(effect.plainValue(7), 1.0f);
    }
}

TEST(Presets, InvalidIndexChangesNothing) {
    Velvetron effect;
    effect.setProgram(2);
    // setProgram(2) has raised the flag itself; it is cleared so that the checks below see only
    // what the invalid indices do.
    effect.resetRequested = false;
    // 6 is the first index past the six presets.
    for (int32_t index : {6, -1, 1 << 30}) {
        effect.setProgram(index);
        EXPECT_EQ(effect.currentProgram.load(), 2);
        EXPECT_FALSE(effect.resetRequested.load());
    }
}

TEST(Presets, ShortListsAndEmptyTable) {
    testing_effect::RecordingEffect effect;
    for (const char* id : {"a", "b", "c", "d"}) effect.add(id, 0.0f, 10.0f, 5.0f);
    // Must come before addPreset, after which index 0 is valid.
    effect.setProgram(0);
    EXPECT_FALSE(effect.resetRequested.load()) << "no presets: nothing to select";
    // On the range 0 to 10, 1 and 2 become 0.1 and 0.2, and 30 is cut to 10, so 1.0. There is no
    // value for "d", which keeps its default 5, so 0.5.
    effect.addPreset("Three", {1.0f, 2.0f, 30.0f});
    effect.addPreset("Nine", {0, 0, 0, 0, 0, 0, 0, 0, 0});
    effect.setProgram(0);
    EXPECT_EQ(effect.getParameter(0), 0.1f);
    EXPECT_EQ(effect.getParameter(1), 0.2f);
    EXPECT_EQ(effect.getParameter(2), 1.0f) << "limited to the range";
    EXPECT_EQ(effect.getParameter(3), 0.5f) << "beyond the list: unchanged";
    // One change for each listed value, none for "d" and none from the earlier call on the empty
    // table. The change carries the limited 10, not the 30 of the list.
    ASSERT_EQ(effect.changes.size(), 3u);
    EXPECT_EQ(effect.changes[2].plain, 10.0f);
    // Nine values for four parameters: the surplus must not keep the preset from being applied
    // through to the last parameter.
    effect.setProgram(1);
    EXPECT_EQ(effect.getParameter(3), 0.0f);
}

}  // namespace
