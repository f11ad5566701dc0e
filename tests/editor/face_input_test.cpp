// The face's controls as a user works them: each gesture reaches the host as begin, values, end,
// with the values a user expects, and the texts the face shows are the effect's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/face.h"
#include "effect/velvetron.h"
#include "tools/face_states.h"

namespace {

using face_states::parameterNamed;

// Everything the host hears, in order.
class RecordedEdits final : public editor::FaceEdits {
public:
    void beginEdit(int32_t index) override { log.push_back("begin " + std::to_string(index)); }
    void performEdit(int32_t index, float normalised) override {
        log.push_back("value " + std::to_string(index));
        last = normalised;
    }
    void endEdit(int32_t index) override { log.push_back("end " + std::to_string(index)); }
    void selectPreset(int32_t preset) override { log.push_back("preset " + std::to_string(preset)); }

    std::vector<std::string> log;
    float last = -1.0f;
};

struct Rig {
    Velvetron model;
    RecordedEdits edits;
    editor::Face face{model, edits};
    int32_t drive = parameterNamed(model, "Drive");

    float plain(const char* name) {
        const int32_t i = parameterNamed(model, name);
        return model.parameterSpec(i).toPlain(model.getParameter(i));
    }
};

TEST(FaceInput, DragIsOneGestureAndShiftIsTenTimesFiner) {
    for (const bool fine : {false, true}) {
        Rig rig;
        rig.face.setScaleStep(2);
        int32_t x = 0;
        int32_t y = 0;
        rig.face.controlCentre(rig.drive, x, y);
        const float before = rig.model.getParameter(rig.drive);
        editor::Modifiers m;
        m.shift = fine;
        rig.face.pointerDown(x, y, m, false);
        // 40 units up at scale 2: a fifth of the range, or a fiftieth with Shift.
        for (int step = 1; step <= 4; ++step) rig.face.pointerMove(x, y - 20 * step, m);
        rig.face.pointerUp();
        const float moved = rig.model.getParameter(rig.drive) - before;
        EXPECT_NEAR(moved, fine ? 0.02f : 0.2f, 1e-5f);
        ASSERT_GE(rig.edits.log.size(), 3u);
        EXPECT_EQ(rig.edits.log.front(), "begin " + std::to_string(rig.drive));
        EXPECT_EQ(rig.edits.log.back(), "end " + std::to_string(rig.drive));
        EXPECT_EQ(rig.edits.log.size(), 6u);  // begin, four values, end
        EXPECT_FLOAT_EQ(rig.edits.last, rig.model.getParameter(rig.drive));
    }
}

TEST(FaceInput, ControlClickAndDoubleClickResetTheDefault) {
    for (const bool control : {true, false}) {
        Rig rig;
        face_states::setPlain(rig.model, rig.face, "Drive", 25.0f);
        int32_t x = 0;
        int32_t y = 0;
        rig.face.controlCentre(rig.drive, x, y);
        editor::Modifiers m;
        m.control = control;
        rig.face.pointerDown(x, y, m, !control);
        rig.face.pointerUp();
        EXPECT_FLOAT_EQ(rig.plain("Drive"), 9.0f);
        const std::vector<std::string> expected = {"begin 1", "value 1", "end 1"};
        EXPECT_EQ(rig.edits.log, expected);
    }
}

TEST(FaceInput, TypedValuesAreReadByTheSharedTextEntry) {
    struct Case {
        const char* name;
        const char* typed;
        float plain;
    };
    // A number in the units, the shown text itself, "Off" where the control shows it.
    const Case cases[] = {{"Drive", "12.5", 12.5f}, {"Output", "-3.5 dB", -3.5f}, {"De-Ess", "Off", 0.0f},
                          {"De-Ess", "6", 6.0f}};
    for (const Case& c : cases) {
        Rig rig;
        face_states::setPlain(rig.model, rig.face, "De-Ess", 3.0f);
        int32_t x = 0;
        int32_t y = 0;
        rig.face.valueCentre(parameterNamed(rig.model, c.name), x, y);
        rig.face.pointerDown(x, y, {}, false);
        rig.face.pointerUp();
        rig.face.pointerDown(x, y, {}, true);
        rig.face.pointerUp();
        ASSERT_TRUE(rig.face.typing()) << c.name;
        for (const char* t = c.typed; *t != '\0'; ++t) rig.face.key(editor::Key::Character, *t);
        rig.face.key(editor::Key::Enter, 0);
        EXPECT_FALSE(rig.face.typing());
        EXPECT_NEAR(rig.plain(c.name), c.plain, 1e-4f) << c.name << " typed " << c.typed;
    }
    // Nonsense and Escape change nothing.
    Rig rig;
    int32_t x = 0;
    int32_t y = 0;
    rig.face.valueCentre(rig.drive, x, y);
    rig.face.pointerDown(x, y, {}, true);
    rig.face.key(editor::Key::Character, 'x');
    rig.face.key(editor::Key::Enter, 0);
    rig.face.pointerDown(x, y, {}, true);
    rig.face.key(editor::Key::Character, '2');
    rig.face.key(editor::Key::Escape, 0);
    EXPECT_FLOAT_EQ(rig.plain("Drive"), 9.0f);
}

TEST(FaceInput, WheelStepsAndSwitchesTurn) {
    Rig rig;
    int32_t x = 0;
    int32_t y = 0;
    rig.face.controlCentre(rig.drive, x, y);
    rig.face.wheel(x, y, 1, {});
    EXPECT_NEAR(rig.plain("Drive"), 9.5f, 1e-4f);
    editor::Modifiers fine;
    fine.shift = true;
    rig.face.wheel(x, y, -1, fine);
    EXPECT_NEAR(rig.plain("Drive"), 9.45f, 1e-4f);

    const int32_t flair = parameterNamed(rig.model, "Flair");
    rig.face.controlCentre(flair, x, y);
    rig.face.pointerDown(x, y, {}, false);
    rig.face.pointerUp();
    EXPECT_EQ(rig.model.discreteValue(flair), 1);
    const int32_t power = parameterNamed(rig.model, "Power");
    rig.face.controlCentre(power, x, y);
    rig.face.pointerDown(x, y, {}, false);
    rig.face.pointerUp();
    EXPECT_EQ(rig.model.discreteValue(power), 0);
}

TEST(FaceInput, PresetMenuChoosesAndMarksChanges) {
    Rig rig;
    EXPECT_EQ(rig.face.loadedPreset(), -1);
    int32_t x = 0;
    int32_t y = 0;
    rig.face.presetMenuCentre(x, y);
    rig.face.pointerDown(x, y, {}, false);
    rig.face.pointerUp();
    rig.face.presetRowCentre(3, x, y);
    rig.face.pointerDown(x, y, {}, false);
    rig.face.pointerUp();
    ASSERT_FALSE(rig.edits.log.empty());
    EXPECT_EQ(rig.edits.log.back(), "preset 3");
    EXPECT_EQ(rig.face.loadedPreset(), 3);
    // The host passes the preset's values back; then one change marks it.
    face_states::loadPreset(rig.model, rig.face, 3);
    EXPECT_FALSE(rig.face.presetChanged());
    face_states::setPlain(rig.model, rig.face, "Drive", 3.0f);
    EXPECT_TRUE(rig.face.presetChanged());
    // A host's state that equals a preset is recognised without being told.
    Rig other;
    face_states::setPlain(other.model, other.face, "Drive", 6.0f);
    EXPECT_EQ(other.face.loadedPreset(), 0);
}

TEST(FaceInput, ValuesFromTheHostMarkOnlyTheirPart) {
    Rig rig;
    rig.face.takeDirty();
    face_states::setPlain(rig.model, rig.face, "VU", -5.0f);
    const editor::Rect meter = rig.face.takeDirty();
    EXPECT_FALSE(meter.empty());
    EXPECT_LT(meter.width, rig.face.width() / 2);
    face_states::setPlain(rig.model, rig.face, "VU", -5.0f);
    EXPECT_TRUE(rig.face.takeDirty().empty());  // the same value again: nothing to draw
    EXPECT_TRUE(rig.edits.log.empty());         // and nothing goes back to the host
}

}  // namespace

namespace {

// The table as the LV2, VST 3 and CLAP plug-ins will have it, with Mix and Auto Output after the
// eight: the face shows them without a gap and edits them like the others.
class TableWithMixAndAuto final : public zar::Plugin {
public:
    TableWithMixAndAuto() {
        Velvetron eight;
        for (int32_t i = 0; i < eight.numParameters(); ++i) addParameter(eight.parameterSpec(i));
        zar::ParameterSpec mix;
        mix.id = "mix";
        mix.name = "Mix";
        mix.unit = "%";
        mix.maxValue = 100.0f;
        mix.defaultValue = 100.0f;
        addParameter(mix);
        zar::ParameterSpec automatic;
        automatic.kind = zar::ParameterKind::Toggle;
        automatic.id = "auto";
        automatic.name = "Auto Output";
        addParameter(automatic);
    }
    void process(zar::ProcessContext&) override {}
};

TEST(FaceInput, MixAndAutoOutputTakeTheirPlaces) {
    TableWithMixAndAuto table;
    RecordedEdits edits;
    editor::Face face(table, edits);
    EXPECT_EQ(face.controlCount(), 8);  // Power, Engine, Flair, Auto Output, four knobs
    int32_t mixX = 0;
    int32_t mixY = 0;
    face.controlCentre(8, mixX, mixY);
    int32_t autoX = 0;
    int32_t autoY = 0;
    face.controlCentre(9, autoX, autoY);
    ASSERT_GE(mixX, 0);
    ASSERT_GE(autoX, 0);
    face.pointerDown(mixX, mixY, {}, false);
    face.pointerMove(mixX, mixY + 40, {});
    face.pointerUp();
    EXPECT_NEAR(table.getParameter(8), 0.8f, 1e-5f);
    face.pointerDown(autoX, autoY, {}, false);
    face.pointerUp();
    EXPECT_EQ(table.discreteValue(9), 1);
    // Every control sits apart from the others.
    for (int32_t a = 0; a < face.controlCount(); ++a)
        for (int32_t b = a + 1; b < face.controlCount(); ++b)
            EXPECT_TRUE(editor::intersection(face.control(a).area, face.control(b).area).empty())
                << face.control(a).label << " and " << face.control(b).label;
}

}  // namespace
