// Exact rows for the mappings between normalised and plain values and for the index rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effect/velvetron.h"
#include "framework/parameter_spec.h"

namespace {

using zar::ParameterKind;
using zar::ParameterSpec;

// Fields not set here keep the defaults of ParameterSpec, so a test that wants a logarithmic or
// skewed mapping switches it on afterwards.
ParameterSpec spec(ParameterKind kind, float minValue, float maxValue) {
    ParameterSpec s;
    s.kind = kind;
    s.minValue = minValue;
    s.maxValue = maxValue;
    return s;
}

// The range follows the number of names: two names give 0 to 1, three give 0 to 2.
ParameterSpec choices(std::initializer_list<const char*> names) {
    return zar::makeChoiceParameter("c", "C", names, 0);
}

// The direction depends on the test: in is normalised and out plain in ToPlainRows, and the other
// way round in ToNormalisedRows.
struct Row {
    const char* what;
    ParameterSpec spec;
    float in;
    float out;
};

TEST(ParameterMapping, ToPlainRows) {
    // On a logarithmic range the middle is the geometric mean of the bounds, sqrt(20 * 20000) =
    // 632.456, not the linear 10010. It is checked with a tolerance below, apart from the rows
    // that must match exactly.
    ParameterSpec logarithmic = spec(ParameterKind::Continuous, 20.0f, 20000.0f);
    logarithmic.logarithmic = true;
    // A lower bound of 0 has no logarithm and no ratio to the upper one, so the flag has to be
    // ignored: 0.5 * 20000 = 10000.
    ParameterSpec linearDespiteLog = spec(ParameterKind::Continuous, 0.0f, 20000.0f);
    linearDespiteLog.logarithmic = true;
    ParameterSpec skewed = spec(ParameterKind::Continuous, 0.0f, 1.0f);
    // Towards plain the skew acts as a root: 0.25 to the power 1/2 is 0.5. The other direction
    // squares it back, 0.5 to 0.25.
    skewed.skew = 2.0f;
    // Input is limited to 0..1 first, so 1.5 gives the upper bound. Integers then round to the
    // nearest, halves away from zero: 0.25 * 10 = 2.5 becomes 3, and -5 + 2.5 = -2.5 becomes -3.
    // Choices round on the index range: with three names 0.74 * 2 = 1.48 gives index 1.
    const Row rows[] = {
        // -24 + 0.8 * 30 as one fused multiply-add: not 0 (a separate product rounds to 24).
        {"output 0.8", spec(ParameterKind::Continuous, -24, 6), 0.8f, 3.5762786865234375e-7f},
        {"output 0.5", spec(ParameterKind::Continuous, -24, 6), 0.5f, -9.0f},
        {"output above 1", spec(ParameterKind::Continuous, -24, 6), 1.5f, 6.0f},
        {"output below 0", spec(ParameterKind::Continuous, -24, 6), -0.2f, -24.0f},
        {"skew 2", skewed, 0.25f, 0.5f},
        {"log bounds 0 and 20000 fall back to linear", linearDespiteLog, 0.5f, 10000.0f},
        {"integer half up", spec(ParameterKind::Integer, 0, 10), 0.25f, 3.0f},
        {"integer below half", spec(ParameterKind::Integer, 0, 10), 0.24f, 2.0f},
        {"integer half away from zero", spec(ParameterKind::Integer, -5, 5), 0.25f, -3.0f},
        {"toggle at half", spec(ParameterKind::Toggle, 0, 1), 0.5f, 1.0f},
        {"toggle below half", spec(ParameterKind::Toggle, 0, 1), 0.4999f, 0.0f},
        {"choice 0.49", choices({"A", "B"}), 0.49f, 0.0f},
        {"choice 0.5", choices({"A", "B"}), 0.5f, 1.0f},
        {"choice of one", choices({"A"}), 1.0f, 0.0f},
        {"choice of three", choices({"A", "B", "C"}), 0.74f, 1.0f},
    };
    // Compared for equality, not closeness, so a change in how the mapping rounds, even in the
    // last bit, fails a row.
    for (const Row& row : rows) EXPECT_EQ(row.spec.toPlain(row.in), row.out) << row.what;
    EXPECT_NEAR(logarithmic.toPlain(0.5f), 632.456f, 0.01f);
}

TEST(ParameterMapping, ToNormalisedRows) {
    ParameterSpec skewed = spec(ParameterKind::Continuous, 0.0f, 1.0f);
    skewed.skew = 2.0f;
    const float inf = std::numeric_limits<float>::infinity();
    // The result is the distance from the minimum divided by the signed range, then limited.
    // Reversed bounds therefore work: (2.5 - 10) / (0 - 10) = 0.75. Equal bounds would divide by
    // zero and must give 0, as must a choice without names. A choice index past the end is limited
    // to the last one, so 5 of two names gives 1.
    const Row rows[] = {
        {"drive 9", spec(ParameterKind::Continuous, 0, 30), 9.0f, 0.3f},
        {"drive above range", spec(ParameterKind::Continuous, 0, 30), 45.0f, 1.0f},
        {"drive below range", spec(ParameterKind::Continuous, 0, 30), -3.0f, 0.0f},
        {"drive +inf", spec(ParameterKind::Continuous, 0, 30), inf, 1.0f},
        {"drive -inf", spec(ParameterKind::Continuous, 0, 30), -inf, 0.0f},
        {"reversed bounds", spec(ParameterKind::Continuous, 10, 0), 2.5f, 0.75f},
        {"equal bounds", spec(ParameterKind::Continuous, 3, 3), 3.0f, 0.0f},
        {"skew 2", skewed, 0.5f, 0.25f},
        {"integer", spec(ParameterKind::Integer, 0, 10), 4.0f, 0.4f},
        {"toggle 0.5", spec(ParameterKind::Toggle, 0, 1), 0.5f, 1.0f},
        {"toggle 0.49", spec(ParameterKind::Toggle, 0, 1), 0.49f, 0.0f},
        {"choice 1", choices({"A", "B"}), 1.0f, 1.0f},
        {"choice 5", choices({"A", "B"}), 5.0f, 1.0f},
        {"choice -1", choices({"A", "B"}), -1.0f, 0.0f},
        {"choice of none", choices({}), 1.0f, 0.0f},
    };
    for (const Row& row : rows) EXPECT_EQ(row.spec.toNormalised(row.in), row.out) << row.what;

    ParameterSpec logarithmic = spec(ParameterKind::Continuous, 20.0f, 20000.0f);
    logarithmic.logarithmic = true;
    // log(2000 / 20) / log(20000 / 20) = 2 / 3.
    EXPECT_NEAR(logarithmic.toNormalised(2000.0f), 0.6667f, 0.0001f);
    // NaN is unequal to itself, so this case cannot be a row in the table above.
    EXPECT_TRUE(std::isnan(spec(ParameterKind::Continuous, 0, 30).toNormalised(NAN)))
        << "NaN is handed back so that writers can refuse it";
}

TEST(ParameterMapping, MakeChoiceParameter) {
    const ParameterSpec engine = zar::makeChoiceParameter("engine", "Engine", {"Beast", "Beauty"}, 1);
    EXPECT_EQ(engine.kind, ParameterKind::Choice);
    EXPECT_STREQ(engine.id, "engine");
    EXPECT_STREQ(engine.name, "Engine");
    ASSERT_EQ(engine.numChoices, 2);
    EXPECT_STREQ(engine.choices[0], "Beast");
    EXPECT_STREQ(engine.choices[1], "Beauty");
    EXPECT_EQ(engine.minValue, 0.0f);
    EXPECT_EQ(engine.maxValue, 1.0f);
    EXPECT_EQ(engine.defaultValue, 1.0f);
    EXPECT_EQ(engine.decimals, 2);
    EXPECT_TRUE(engine.automatable);
    // An empty list gives the range 0 to 0, not an upper bound of -1. The default index is kept as
    // given, even when it lies outside the range.
    EXPECT_EQ(zar::makeChoiceParameter("e", "E", {}, 7).maxValue, 0.0f);
    EXPECT_EQ(zar::makeChoiceParameter("e", "E", {}, 7).defaultValue, 7.0f);
    // More texts than the table holds: the first ones are kept and the range follows them.
    const ParameterSpec many = choices({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    // Ten texts go in and the last one kept is "7", so the table holds eight.
    EXPECT_EQ(many.numChoices, zar::kMaxChoices);
    EXPECT_EQ(many.maxValue, static_cast<float>(zar::kMaxChoices - 1));
    EXPECT_STREQ(many.choices[zar::kMaxChoices - 1], "7");
}

TEST(ParameterMapping, DiscreteIndexRows) {
    const ParameterSpec toggle = spec(ParameterKind::Toggle, 0, 1);
    const ParameterSpec two = choices({"A", "B"});
    const ParameterSpec three = choices({"A", "B", "C"});
    // The index rule is not the rounding used by toPlain. Three choices share 0..1 in equal
    // thirds: 0.333 * 3 = 0.999 is still index 0, while rounding 0.333 * 2 would already give 1. A
    // toggle switches slightly below one half, between 0.4999 and 0.49995. Values outside 0..1 are
    // limited to the first or last index.
    const struct {
        const ParameterSpec& spec;
        float normalised;
        int32_t index;
    } rows[] = {
        {toggle, 0.0f, 0}, {toggle, 0.4999f, 0}, {toggle, 0.49995f, 1}, {toggle, 1.0f, 1},
        {two, 0.4f, 0},    {two, 0.5f, 1},       {three, 0.333f, 0},   {three, 1.0f / 3.0f, 1},
        {three, 1.0f, 2},  {three, -1.0f, 0},    {three, 7.0f, 2},
    };
    for (const auto& row : rows)
        EXPECT_EQ(zar::discreteIndex(row.spec, row.normalised), row.index) << row.normalised;
}

// The first eight are the surface the effect was first published with; Mix and Auto Output
// follow, and a binding that keeps the first surface shows only the eight.
TEST(ParameterMapping, VelvetronDefaults) {
    Velvetron effect;
    // Both arrays run in index order and describe the same cells. Output's plain value is a hair
    // above 0 because 0.8f is slightly more than 0.8, and the excess of about 1.2e-8 times the
    // range of 30 is about 3.6e-7.
    const float normalised[] = {0.8f, 0.3f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    const float plain[] = {3.5762786865234375e-7f, 9.0f, 0.0f, 0.0f, 1.0f, 0.0f, -20.0f, 1.0f, 100.0f, 0.0f};
    ASSERT_EQ(effect.numParameters(), 10);
    EXPECT_EQ(effect.firstSetSize(), 8);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(effect.getParameter(i), normalised[i]) << i;
        EXPECT_EQ(effect.plainValue(i), plain[i]) << i;
    }
    // Ids are checked by position because callers reach parameters by index; moving an entry would
    // make the same index mean something else.
    const char* ids[] = {"output", "drive", "flair", "deess", "power", "glow", "vu", "engine", "mix", "auto"};
    for (int32_t i = 0; i < 10; ++i) EXPECT_STREQ(effect.parameterSpec(i).id, ids[i]);

    effect.showFirstSetOnly();
    EXPECT_EQ(effect.numParameters(), 8);
    effect.setParameter(8, 0.0f);
    EXPECT_EQ(effect.getParameter(8), 0.0f) << "out of reach: reads as 0";
    // A second call must change nothing: the count stays at eight.
    effect.showFirstSetOnly();
    EXPECT_EQ(effect.numParameters(), 8);
}

}  // namespace
