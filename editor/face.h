// The face: Velvetron's controls and readouts over the framework's parameter table. It draws
// itself with the painter, turns pointer, wheel and key input into edits (begin, values, end) and
// preset choices, and knows no plug-in format and no window system. Sizes and positions are in
// the pixels of the current scale, with the face's top-left corner at 0, 0.
#pragma once

#include <array>
#include <cstdint>

#include "editor/painter.h"
#include "framework/plugin.h"

namespace editor {

// What the face asks of whoever shows it: one gesture per control, and preset choices.
class FaceEdits {
public:
    virtual void beginEdit(int32_t index) = 0;
    virtual void performEdit(int32_t index, float normalised) = 0;
    virtual void endEdit(int32_t index) = 0;
    virtual void selectPreset(int32_t preset) = 0;

protected:
    ~FaceEdits() = default;
};

struct Modifiers {
    bool shift = false;    // fine steps
    bool control = false;  // back to the default
};

enum class Key : uint8_t { Character, Backspace, Enter, Escape };

enum class ControlKind : uint8_t { Knob, Toggle, TwoWay, Power };

struct Control {
    ControlKind kind = ControlKind::Knob;
    int32_t index = -1;  // in the parameter table; -1 when the effect has no such parameter
    const char* label = "";
    Rect area;           // what the pointer hits, in units of scale 1
};

class Face {
public:
    static constexpr int32_t kMaxControls = 10;

    // `model` holds the values the face shows and gives their texts; `edits` hears the user.
    Face(zar::Plugin& model, FaceEdits& edits);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // 0, 1, 2 for scales 1, 1.5, 2; the whole face is dirty afterwards.
    void setScaleStep(int step);
    int scaleStep() const { return scaleStep_; }
    int32_t width() const;
    int32_t height() const;

    // A value from the host (automation, preset, state, readout).
    void setValue(int32_t index, float normalised);
    // The factory preset the host loaded (-1: none known).
    void setPreset(int32_t preset);
    int32_t loadedPreset() const;
    // True when a control differs from the loaded preset.
    bool presetChanged() const;

    // Draws the whole face (only what lies in the canvas's clip is touched).
    void paint(Canvas& canvas);
    // What changed since the last call, in the face's pixels; empty when nothing did.
    Rect takeDirty();
    // The same as up to kMaxDirty rectangles apart (a moving needle and the lamp are far apart;
    // sending the gap between them to a display costs more than drawing it); returns how many.
    static constexpr int32_t kMaxDirty = 4;
    int32_t takeDirty(std::array<Rect, kMaxDirty>& out);
    void markAllDirty();

    void pointerDown(int32_t x, int32_t y, Modifiers modifiers, bool doubleClick);
    void pointerMove(int32_t x, int32_t y, Modifiers modifiers);
    void pointerUp();
    // steps > 0: up or away from the user.
    void wheel(int32_t x, int32_t y, int32_t steps, Modifiers modifiers);
    void key(Key key, char character);
    bool typing() const { return entryControl_ >= 0; }

    int32_t controlCount() const { return controlCount_; }
    const Control& control(int32_t c) const { return controls_[c]; }
    // The centre of a control in the face's pixels (for tests driving the pointer).
    void controlCentre(int32_t index, int32_t& x, int32_t& y) const;
    // The centre of a control's value text, where a double-click starts typing.
    void valueCentre(int32_t index, int32_t& x, int32_t& y) const;
    // The centre of the preset menu's button and of preset p's row once it is open.
    void presetMenuCentre(int32_t& x, int32_t& y) const;
    void presetRowCentre(int32_t preset, int32_t& x, int32_t& y) const;

private:
    void addControl(ControlKind kind, const char* name, const char* alternative, const char* label);
    void placeControls();
    int32_t controlAt(int32_t ux, int32_t uy) const;
    bool onValueText(int32_t c, int32_t ux, int32_t uy) const;
    void edit(int32_t c, float normalised);
    void gesture(int32_t c, float normalised);
    void choosePreset(int32_t preset);
    void startEntry(int32_t c);
    void finishEntry(bool take);
    void markUnits(const Rect& units);
    void markPixels(const Rect& area);
    // Where the needle stands for a normalised VU reading, in the face's pixels.
    Rect needleArea(float normalised) const;
    void needleTip(float normalised, Fixed& x, Fixed& y) const;
    void markControl(int32_t c);
    int32_t presetAt(int32_t ux, int32_t uy) const;
    int32_t matchingPreset() const;

    // Scale-1 units to pixels and to fixed point; pixels to units.
    int32_t px(int32_t units) const { return units * scaleHalves(scaleStep_) / 2; }
    Fixed fx(int32_t units) const { return units * 128 * scaleHalves(scaleStep_); }
    int32_t unitsOf(int32_t pixels) const { return pixels * 2 / scaleHalves(scaleStep_); }
    Rect pixels(const Rect& units) const;

    // The still parts under a moving one (the meter's dial, the lamp's panel), drawn once per
    // scale into pixels of their own and copied while the meters move.
    struct Layer {
        uint32_t* pixels = nullptr;
        int scaleStep = -1;
    };
    void paintLayer(Canvas& canvas, Layer& layer, const Rect& units, void (Face::*paintStatic)(Canvas&));

    // Painting, each part in its own function (face_painting.cpp).
    void paintCase(Canvas& canvas);
    void paintMeterDial(Canvas& canvas);
    void paintLampPanel(Canvas& canvas);
    void paintHeader(Canvas& canvas);
    void paintMeter(Canvas& canvas);
    void paintLamp(Canvas& canvas);
    void paintKnob(Canvas& canvas, const Control& control);
    void paintToggle(Canvas& canvas, const Control& control);
    void paintTwoWay(Canvas& canvas, const Control& control);
    void paintPresetMenu(Canvas& canvas);
    void paintEntry(Canvas& canvas);
    bool powered() const;
    float value(int32_t index) const { return index >= 0 ? model_.getParameter(index) : 0.0f; }

    zar::Plugin& model_;
    FaceEdits& edits_;
    std::array<Control, kMaxControls> controls_{};
    int32_t controlCount_ = 0;
    int32_t vuIndex_ = -1;
    int32_t glowIndex_ = -1;
    int scaleStep_ = 0;
    std::array<Rect, kMaxDirty> dirty_{};
    int32_t dirtyCount_ = 0;

    // The control under a drag, where it started and the value then.
    int32_t dragControl_ = -1;
    int32_t dragStartY_ = 0;
    float dragStartValue_ = 0.0f;
    bool dragFine_ = false;
    // Touched controls show their value text in the accent colour.
    int32_t touchedControl_ = -1;

    int32_t loadedPreset_ = -1;
    bool presetMenuOpen_ = false;

    // Typing a value: the control, the text so far.
    int32_t entryControl_ = -1;
    std::array<char, 24> entryText_{};
    int32_t entryLength_ = 0;

    Layer meterDial_;
    Layer lampPanel_;
};

}  // namespace editor
