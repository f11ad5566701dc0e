// Named states of the editor's face, for its pictures and its golden pixels: each one is reached
// through the face's own calls, as a host and a user would reach it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "editor/face.h"
#include "framework/plugin.h"

namespace face_states {

// Applies the values a binding would pass back after a preset choice.
inline void loadPreset(zar::Plugin& model, editor::Face& face, int32_t preset) {
    const zar::Preset& values = model.preset(preset);
    // Stops at the shorter of the two counts, so a preset with fewer values leaves the remaining
    // parameters as they were. Readouts are skipped, which is why a state that shows meters sets
    // them separately.
    for (int32_t i = 0; i < values.numValues && i < model.numParameters(); ++i)
        if (!model.isReadout(i))
            face.setValue(i, model.parameterSpec(i).toNormalised(values.values[i]));
    face.setPreset(preset);
}

// Index of the first parameter whose name matches exactly, case included, or -1 when there is
// none.
inline int32_t parameterNamed(const zar::Plugin& model, const char* name) {
    for (int32_t i = 0; i < model.numParameters(); ++i)
        if (std::strcmp(model.parameterSpec(i).name, name) == 0) return i;
    return -1;
}

// Takes a plain value and hands the face the normalised one. An unknown name changes nothing and
// reports nothing, so renaming a parameter quietly turns its states into pictures without that
// setting.
inline void setPlain(zar::Plugin& model, editor::Face& face, const char* name, float plain) {
    const int32_t i = parameterNamed(model, name);
    if (i >= 0) face.setValue(i, model.parameterSpec(i).toNormalised(plain));
}

// The function is a plain pointer, so the lambdas in the table cannot capture anything; all they
// need comes in as arguments.
struct State {
    const char* name;
    void (*apply)(zar::Plugin& model, editor::Face& face);
};

// Names must stay unique, because find() returns the first match.
inline const State kStates[] = {
    {"defaults", [](zar::Plugin&, editor::Face&) {}},
    {"beast", [](zar::Plugin& m, editor::Face& f) { setPlain(m, f, "Engine", 0.0f); }},
    {"power-off", [](zar::Plugin& m, editor::Face& f) { setPlain(m, f, "Power", 0.0f); }},
    {"preset", [](zar::Plugin& m, editor::Face& f) { loadPreset(m, f, 4); }},
    {"preset-changed", [](zar::Plugin& m, editor::Face& f) {
         loadPreset(m, f, 1);
         // Comes after the preset, whose own value would otherwise replace it.
         setPlain(m, f, "Drive", 20.0f);
     }},
    {"meters-full", [](zar::Plugin& m, editor::Face& f) {
         loadPreset(m, f, 5);
         setPlain(m, f, "VU", 3.0f);
         setPlain(m, f, "Tube Glow", 1.0f);
     }},
    {"meters-moving", [](zar::Plugin& m, editor::Face& f) {
         loadPreset(m, f, 3);
         setPlain(m, f, "VU", -2.5f);
         setPlain(m, f, "Tube Glow", 0.55f);
     }},
    {"meltdown-at-rest", [](zar::Plugin& m, editor::Face& f) { loadPreset(m, f, 5); }},
    {"preset-menu", [](zar::Plugin& m, editor::Face& f) {
         loadPreset(m, f, 2);
         int32_t x = 0;
         int32_t y = 0;
         // The position is asked of the face, so the click needs no fixed coordinates here.
         f.presetMenuCentre(x, y);
         f.pointerDown(x, y, {}, false);
         f.pointerUp();
     }},
    {"typing", [](zar::Plugin& m, editor::Face& f) {
         int32_t x = 0;
         int32_t y = 0;
         f.valueCentre(parameterNamed(m, "Drive"), x, y);
         f.pointerDown(x, y, {}, false);
         f.pointerUp();
         // The second press differs from the first only in its last argument, and both are
         // released before any character is sent.
         f.pointerDown(x, y, {}, true);
         f.pointerUp();
         // No further key follows, so nothing here confirms or cancels the entry.
         for (const char c : std::string_view("12.5")) f.key(editor::Key::Character, c);
     }},
};

// Null for an unknown name, which the caller has to check; otherwise a pointer into the table,
// valid for the whole run.
inline const State* find(const char* name) {
    for (const State& s : kStates)
        if (std::strcmp(s.name, name) == 0) return &s;
    return nullptr;
}

// Edits go nowhere: the states set the face directly.
class QuietEdits final : public editor::FaceEdits {
public:
    void beginEdit(int32_t) override {}
    void performEdit(int32_t, float) override {}
    void endEdit(int32_t) override {}
    void selectPreset(int32_t) override {}
};

}  // namespace face_states
