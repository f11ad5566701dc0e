// Display texts (generic and Velvetron's) and text entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effect/velvetron.h"
#include "recording_effect.h"

namespace {

using zar::ParameterKind;

// Bounds stay at the defaults of ParameterSpec, since the rows hand plain values straight to
// formatValue.
zar::ParameterSpec spec(ParameterKind kind, int32_t decimals = 2) {
    zar::ParameterSpec s;
    s.kind = kind;
    s.decimals = decimals;
    return s;
}

TEST(GenericText, Rows) {
    const zar::ParameterSpec choice = zar::makeChoiceParameter("c", "C", {"A", "B"}, 0);
    // A negative value that rounds to zero loses its sign: -0.001 with two decimals reads "0.00",
    // while -0.006 rounds to "-0.01". Integers round halves away from zero, and a toggle turns on
    // at 0.5. A choice index outside the list is limited to it, so -3 shows the first name; a
    // choice without names gives an empty text.
    const struct {
        zar::ParameterSpec spec;
        float plain;
        const char* text;
    } rows[] = {
        {spec(ParameterKind::Continuous), -0.001f, "0.00"},
        {spec(ParameterKind::Continuous), -0.006f, "-0.01"},
        {spec(ParameterKind::Continuous), 1.5f, "1.50"},
        {spec(ParameterKind::Continuous, 1), -0.04f, "0.0"},
        {spec(ParameterKind::Continuous, 0), -0.4f, "0"},
        {spec(ParameterKind::Integer), 2.5f, "3"},
        {spec(ParameterKind::Integer), -2.5f, "-3"},
        {spec(ParameterKind::Toggle), 0.5f, "On"},
        {spec(ParameterKind::Toggle), 0.49f, "Off"},
        {choice, 1.6f, "B"},
        {choice, -3.0f, "A"},
        {zar::makeChoiceParameter("c", "C", {}, 0), 0.0f, ""},
    };
    for (const auto& row : rows) EXPECT_STREQ(row.spec.formatValue(row.plain).c_str(), row.text) << row.plain;
}

TEST(GenericText, ServesEffectsWithoutTextsOfTheirOwn) {
    // This effect has no texts of its own for its parameter, so the generic format with two
    // decimals has to answer.
    testing_effect::RecordingEffect effect;
    effect.add("x", -1.0f, 1.0f, 0.5f);
    EXPECT_STREQ(effect.parameterDisplay(0).c_str(), "0.50");
}

// Velvetron's own texts, from plain values (continuous) or cells (switches and choices).
struct VelvetronText : ::testing::Test {
    // Formats a plain value without storing it, so a row can ask for exactly -0.01 without the
    // rounding of a trip through the cell. The normalised value is derived from the same plain one
    // to keep the two arguments consistent. The text is returned as a std::string because out ends
    // with the call.
    std::string show(int32_t index, float plain) {
        zar::DisplayText out;
        EXPECT_TRUE(effect.formatParameter(index, out, plain,
                                           effect.parameterSpec(index).toNormalised(plain)));
        return out.c_str();
    }
    // Goes through the stored cell, the way a host writes a value and then reads its display.
    // Switches and choices need this, since their text follows the cell.
    std::string showCell(int32_t index, float normalised) {
        effect.setParameter(index, normalised);
        return effect.parameterDisplay(index).c_str();
    }
    Velvetron effect;
};

TEST_F(VelvetronText, ContinuousRows) {
    // Unlike the generic format, these texts keep the sign of a value that rounds to zero: -0.01
    // reads "-0.0 dB". The de-esser at index 3 reads "Off" up to 0.05, where one decimal would
    // start to show 0.1. Index 5 scales 0..1 to percent, while index 8 is already held as 0..100,
    // so 30 reads "30 %".
    const struct {
        int32_t index;
        float plain;
        const char* text;
    } rows[] = {
        {0, 0.0f, "+0.0 dB"},   {0, -24.0f, "-24.0 dB"}, {0, 6.0f, "+6.0 dB"},
        {0, -0.01f, "-0.0 dB"}, {1, 0.0f, "+0.0 dB"},    {1, 9.0f, "+9.0 dB"},
        {1, 30.0f, "+30.0 dB"}, {3, 0.0f, "Off"},        {3, 0.05f, "Off"},
        {3, 0.06f, "0.1"},      {3, 10.0f, "10.0"},      {5, 0.0f, "0 %"},
        {5, 0.5f, "50 %"},      {5, 1.0f, "100 %"},      {6, -20.0f, "-20.0 VU"},
        {6, 0.0f, "+0.0 VU"},   {6, 3.0f, "+3.0 VU"},    {8, 0.0f, "0 %"},
        {8, 30.0f, "30 %"},     {8, 100.0f, "100 %"},
    };
    for (const auto& row : rows) EXPECT_EQ(show(row.index, row.plain), row.text) << row.index;
}

TEST_F(VelvetronText, SwitchesAndChoiceFollowTheirCells) {
    // The on and off texts change between 0.4999 and 0.49995, the same place where discreteIndex
    // moves a toggle from 0 to 1, so text and index agree.
    const struct {
        int32_t index;
        float normalised;
        const char* text;
    } rows[] = {
        {2, 0.0f, "Off"},   {2, 1.0f, "On"},      {2, 0.4999f, "Off"},  {2, 0.49995f, "On"},
        {4, 0.6f, "On"},    {4, 0.0f, "Off"},     {7, 0.0f, "Beast"},   {7, 1.0f, "Beauty"},
        {7, 0.4f, "Beast"}, {7, 0.5f, "Beauty"},  {9, 0.0f, "Off"},     {9, 1.0f, "On"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(showCell(row.index, row.normalised), row.text) << row.index << " " << row.normalised;
}

TEST_F(VelvetronText, EveryDisplayTextFitsTheHostsEightCharacters) {
    // Steps of 1/64 are exact in binary, so the sweep lands on 1.0 itself and includes both ends,
    // where the longest texts are found: "-24.0 dB" and "+30.0 dB" take all eight characters.
    for (int32_t index = 0; index < effect.numParameters(); ++index)
        for (float n = 0.0f; n <= 1.0f; n += 1.0f / 64.0f) {
            effect.setParameter(index, n);
            EXPECT_LE(effect.parameterDisplay(index).size(), 8u) << index << " " << n;
        }
    for (int32_t index = 0; index < effect.numParameters(); ++index)
        EXPECT_LE(std::strlen(effect.parameterSpec(index).unit), 8u) << index;
}

TEST_F(VelvetronText, TextEntryRows) {
    // Numbers are read as plain values from the start of the text, and what follows is ignored:
    // "-6.5 dB" stores (-6.5 + 24) / 30. Values beyond the range, infinities included, are
    // limited, but NaN in any spelling is refused. A choice accepts only the exact name, so
    // "beauty", "Beauty " and "1" all fail. A switch is the reverse: it takes a number, which
    // snaps (0.7 becomes 1), and refuses "On".
    const struct {
        int32_t index;
        const char* text;
        bool accepted;
        float stored;  // normalised, when accepted
    } rows[] = {
        {1, "12.5", true, 12.5f / 30.0f},
        {1, "  -3", true, 0.0f},
        {1, "100", true, 1.0f},
        {1, "inf", true, 1.0f},
        {1, "-infinity", true, 0.0f},
        {0, "-6.5 dB", true, (-6.5f + 24.0f) / 30.0f},
        {1, "abc", false, 0.0f},
        {1, "", false, 0.0f},
        {1, "nan", false, 0.0f},
        {1, "NAN(123)", false, 0.0f},
        {7, "Beauty", true, 1.0f},
        {7, "Beast", true, 0.0f},
        {7, "beauty", false, 0.0f},
        {7, "1", false, 0.0f},
        {7, "Beauty ", false, 0.0f},
        {2, "On", false, 0.0f},
        {2, "1", true, 1.0f},
        {2, "0.7", true, 1.0f},
        {-1, "1", false, 0.0f},
        {8, "30", true, 0.3f},
        {8, "30 %", true, 0.3f},
        {9, "1", true, 1.0f},
        {9, "On", false, 0.0f},
        {10, "1", false, 0.0f},
        {1, nullptr, false, 0.0f},
    };
    for (const auto& row : rows) {
        // A new effect for each row, so a value stored by one row cannot make a later one pass.
        Velvetron fresh;
        const float before = fresh.getParameter(row.index);
        EXPECT_EQ(fresh.setParameterText(row.index, row.text), row.accepted)
            << row.index << " '" << (row.text ? row.text : "(null)") << "'";
        // Refused text must leave the cell as it was. For the indexes -1 and 10, outside the ten
        // parameters, both reads give 0.
        EXPECT_EQ(fresh.getParameter(row.index), row.accepted ? row.stored : before)
            << row.index << " '" << (row.text ? row.text : "(null)") << "'";
    }
}

TEST(ParameterText, RefusedTextAnnouncesNothing) {
    testing_effect::RecordingEffect effect;
    effect.add("x", 0.0f, 10.0f, 5.0f);
    EXPECT_FALSE(effect.setParameterText(0, "nan"));
    EXPECT_FALSE(effect.setParameterText(0, "dB"));
    // Checked after both refusals and before the accepted entry, so the single change counted
    // below belongs to "2 units".
    EXPECT_TRUE(effect.changes.empty());
    EXPECT_TRUE(effect.setParameterText(0, "2 units"));
    ASSERT_EQ(effect.changes.size(), 1u);
    // The announcement carries the plain number, 2, not the stored 2 / 10 = 0.2.
    EXPECT_EQ(effect.changes[0].plain, 2.0f);
}

}  // namespace
