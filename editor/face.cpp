// The face's state and input: which control sits where, gestures, typing, presets.
#include "editor/face.h"

#include <algorithm>
#include <cstring>

#include "editor/face_layout.h"
#include "host/text_entry.h"

namespace editor {
namespace {

// A full-range drag is this many units of scale 1; Shift makes it ten times longer.
constexpr float kDragRange = 200.0f;
constexpr float kFineFactor = 10.0f;
// One wheel step of a continuous control, of its range; Shift makes it ten times smaller.
constexpr float kWheelStep = 1.0f / 60.0f;

// The first parameter in table order whose name equals either one; -1 when there is none, which
// callers use as "not present".
int32_t findParameter(const zar::Plugin& model, const char* name, const char* alternative) {
    for (int32_t i = 0; i < model.numParameters(); ++i) {
        const char* n = model.parameterSpec(i).name;
        if (std::strcmp(n, name) == 0 || (alternative != nullptr && std::strcmp(n, alternative) == 0))
            return i;
    }
    return -1;
}

bool stepped(const zar::ParameterSpec& spec) { return spec.kind != zar::ParameterKind::Continuous; }

// The normalised value of a switch or choice's next state (wrapping).
float nextState(const zar::ParameterSpec& spec, float normalised, int32_t steps) {
    const int32_t count = spec.kind == zar::ParameterKind::Choice ? spec.numChoices : 2;
    // A single state has nowhere to go, and the division by count - 1 below would be by zero.
    if (count <= 1) return normalised;
    const int32_t now = zar::discreteIndex(spec, normalised);
    // The remainder of a negative number is negative in C++, hence the second one. Going back from
    // state 0 of 3: -1 % 3 is -1, plus 3 is 2, so the last state, returned as 2 / 2 = 1.
    const int32_t next = ((now + steps) % count + count) % count;
    return static_cast<float>(next) / static_cast<float>(count - 1);
}

}  // namespace

// The order of these calls is the order on the face: switches fill their column from the top and
// knobs their row from the left. Controls must be in place before placeControls shares out the
// room.
Face::Face(zar::Plugin& model, FaceEdits& edits) : model_(model), edits_(edits) {
    addControl(ControlKind::Power, "Power", nullptr, "POWER");
    addControl(ControlKind::TwoWay, "Engine", nullptr, "ENGINE");
    addControl(ControlKind::Toggle, "Flair", nullptr, "FLAIR");
    addControl(ControlKind::Toggle, "Auto Output", "Auto", "AUTO OUTPUT");
    addControl(ControlKind::Knob, "Drive", nullptr, "DRIVE");
    addControl(ControlKind::Knob, "De-Ess", nullptr, "DE-ESS");
    addControl(ControlKind::Knob, "Mix", nullptr, "MIX");
    addControl(ControlKind::Knob, "Output", nullptr, "OUTPUT");
    vuIndex_ = findParameter(model_, "VU", nullptr);
    glowIndex_ = findParameter(model_, "Tube Glow", nullptr);
    placeControls();
    markAllDirty();
}

// The face owns both pixel arrays, so they must come from new[] or be null.
Face::~Face() {
    delete[] meterDial_.pixels;
    delete[] lampPanel_.pixels;
}

// A parameter the model lacks adds no control, and placeControls then closes the gap because it
// counts only what was added.
void Face::addControl(ControlKind kind, const char* name, const char* alternative, const char* label) {
    const int32_t index = findParameter(model_, name, alternative);
    if (index < 0 || controlCount_ >= kMaxControls) return;
    Control& c = controls_[controlCount_++];
    c.kind = kind;
    c.index = index;
    c.label = label;
}

void Face::placeControls() {
    using namespace layout;
    // Counted before placing, since the width of each knob's slot depends on how many share the
    // row.
    int32_t knobs = 0;
    for (int32_t c = 0; c < controlCount_; ++c) knobs += controls_[c].kind == ControlKind::Knob;
    int32_t knob = 0;
    int32_t row = 0;
    for (int32_t c = 0; c < controlCount_; ++c) {
        Control& control = controls_[c];
        switch (control.kind) {
            case ControlKind::Power: control.area = kPowerSwitch; break;
            case ControlKind::TwoWay:
            case ControlKind::Toggle:
                // Rows are kSwitchRowHeight apart but 6 units shorter, so a click in the gap
                // between two switches hits neither.
                control.area = {kSwitchColumnX, kSwitchRowTop + row * kSwitchRowHeight,
                                kSwitchColumnWidth, kSwitchRowHeight - 6};
                ++row;
                break;
            case ControlKind::Knob: {
                const int32_t slot = kKnobRowWidth / std::max(knobs, 1);
                control.area = {kKnobRowLeft + knob * slot, kKnobRowTop, slot, kHeight - kKnobRowTop};
                ++knob;
                break;
            }
        }
    }
}

// The pixel size changes with the step, so a caller must read width() and height() again before it
// paints.
void Face::setScaleStep(int step) {
    scaleStep_ = std::clamp(step, 0, kScaleStepCount - 1);
    markAllDirty();
}

int32_t Face::width() const { return px(layout::kWidth); }
int32_t Face::height() const { return px(layout::kHeight); }

Rect Face::pixels(const Rect& u) const {
    // Outward, so a mark covers every pixel the units touch.
    const int32_t x0 = px(u.x);
    const int32_t y0 = px(u.y);
    return {x0, y0, px(u.x + u.width) - x0 + 1, px(u.y + u.height) - y0 + 1};
}

void Face::markUnits(const Rect& units) { markPixels(pixels(units)); }

// A rectangle that meets one already marked joins it; the last slot takes whatever is left.
void Face::markPixels(const Rect& area) {
    if (area.empty()) return;
    for (int32_t i = 0; i < dirtyCount_; ++i) {
        // Grown by one pixel on each side so that rectangles that merely touch are joined too: one
        // covering x 10 to 29 also takes in one that starts at 30.
        const Rect grown{dirty_[i].x - 1, dirty_[i].y - 1, dirty_[i].width + 2, dirty_[i].height + 2};
        if (!intersection(grown, area).empty()) {
            dirty_[i] = unionOf(dirty_[i], area);
            return;
        }
    }
    if (dirtyCount_ < kMaxDirty)
        dirty_[dirtyCount_++] = area;
    else
        dirty_[kMaxDirty - 1] = unionOf(dirty_[kMaxDirty - 1], area);
}

// Replaces the list instead of adding to it, as one rectangle already covers everything marked
// before.
void Face::markAllDirty() {
    dirty_[0] = {0, 0, width(), height()};
    dirtyCount_ = 1;
}

// Hands over the marks and forgets them, so the caller must paint what it takes. Only the first
// count entries of out are written; parts are cut to the face because a mark rounded outward can
// pass its edge.
int32_t Face::takeDirty(std::array<Rect, kMaxDirty>& out) {
    int32_t count = 0;
    for (int32_t i = 0; i < dirtyCount_; ++i) {
        const Rect d = intersection(dirty_[i], Rect{0, 0, width(), height()});
        if (!d.empty()) out[count++] = d;
    }
    dirtyCount_ = 0;
    return count;
}

// One rectangle around all the parts, which can also cover unmarked pixels between them.
Rect Face::takeDirty() {
    std::array<Rect, kMaxDirty> parts;
    const int32_t count = takeDirty(parts);
    Rect all;
    for (int32_t i = 0; i < count; ++i) all = unionOf(all, parts[i]);
    return all;
}

void Face::markControl(int32_t c) {
    markUnits(controls_[c].area);
    // The header shows whether the values still match the loaded preset; Power greys the face.
    markUnits({0, 0, layout::kWidth, layout::kHeaderHeight});
    if (controls_[c].kind == ControlKind::Power) markAllDirty();
}

// The way in for values from the host. It changes the model and marks what to redraw but calls
// nothing on edits_, unlike edit().
void Face::setValue(int32_t index, float normalised) {
    if (index < 0 || index >= model_.numParameters()) return;
    const float before = model_.getParameter(index);
    // A repeated value costs no redraw.
    if (before == normalised) return;
    model_.setParameter(index, normalised);
    // A readout redraws where it moved: the needle's old and new places and the reading's text;
    // the lamp with its light and its text.
    using namespace layout;
    // A missing readout has index -1, which never matches here because negative indexes were
    // turned away above.
    if (index == vuIndex_) {
        markPixels(unionOf(needleArea(before), needleArea(normalised)));
        markUnits({kMeterFace.x + kMeterFace.width / 2, kMeterFace.y + kMeterFace.height,
                   kMeterFace.width / 2, kMeterPanel.y + kMeterPanel.height - kMeterFace.y - kMeterFace.height});
    }
    if (index == glowIndex_) {
        constexpr int32_t kLight = kLampRadius + 26;
        markUnits({kLampX - kLight, kLampY - kLight, 2 * kLight, 2 * kLight});
        markUnits({kLampPanel.x + 4, kLampPanel.y + kLampPanel.height - 26, kLampPanel.width - 8, 22});
    }
    for (int32_t c = 0; c < controlCount_; ++c)
        if (controls_[c].index == index) markControl(c);
}

// An index out of range becomes -1, after which loadedPreset() goes by the values instead.
void Face::setPreset(int32_t preset) {
    loadedPreset_ = preset >= 0 && preset < model_.numPresets() ? preset : -1;
    markUnits({0, 0, layout::kWidth, layout::kHeaderHeight});
}

// The first preset whose values all equal the model's. Readouts are passed over, since they follow
// the signal and not a setting.
int32_t Face::matchingPreset() const {
    for (int32_t p = 0; p < model_.numPresets(); ++p) {
        bool same = true;
        const zar::Preset& preset = model_.preset(p);
        for (int32_t i = 0; i < preset.numValues && i < model_.numParameters() && same; ++i) {
            if (model_.isReadout(i)) continue;
            const float wanted = model_.parameterSpec(i).toNormalised(preset.values[i]);
            // The tolerance absorbs the rounding of converting plain values to normalised ones; an
            // exact comparison could miss a preset that is in fact set.
            same = std::abs(model_.getParameter(i) - wanted) < 1e-4f;
        }
        if (same) return p;
    }
    return -1;
}

int32_t Face::loadedPreset() const { return loadedPreset_ >= 0 ? loadedPreset_ : matchingPreset(); }

// Can be true only for a preset that was chosen or set: one found by matchingPreset() has just
// passed the same tolerance on the same values.
bool Face::presetChanged() const {
    const int32_t p = loadedPreset();
    if (p < 0) return false;
    const zar::Preset& preset = model_.preset(p);
    for (int32_t i = 0; i < preset.numValues && i < model_.numParameters(); ++i) {
        if (model_.isReadout(i)) continue;
        const float wanted = model_.parameterSpec(i).toNormalised(preset.values[i]);
        if (std::abs(model_.getParameter(i) - wanted) >= 1e-4f) return true;
    }
    return false;
}

// A model without an enable parameter counts as switched on.
bool Face::powered() const {
    const int32_t enable = model_.enableParameter();
    return enable < 0 || model_.discreteValue(enable) == 1;
}

// Takes units, not pixels, so callers convert with unitsOf first.
int32_t Face::controlAt(int32_t ux, int32_t uy) const {
    for (int32_t c = 0; c < controlCount_; ++c)
        if (controls_[c].area.contains(ux, uy)) return c;
    return -1;
}

bool Face::onValueText(int32_t c, int32_t ux, int32_t uy) const {
    const Control& control = controls_[c];
    if (control.kind != ControlKind::Knob) return false;
    const int32_t centreX = control.area.x + control.area.width / 2;
    return std::abs(ux - centreX) <= layout::kValueBoxWidth / 2 &&
           uy >= layout::kKnobValueBaseline - 14 && uy <= layout::kKnobValueBaseline + 6;
}

// Gives pixels, or -1 for both when no control shows this parameter. A knob's point is on its
// dial, as its area also holds the value text.
void Face::controlCentre(int32_t index, int32_t& x, int32_t& y) const {
    x = y = -1;
    for (int32_t c = 0; c < controlCount_; ++c) {
        const Control& control = controls_[c];
        if (control.index != index) continue;
        x = px(control.area.x + control.area.width / 2);
        y = control.kind == ControlKind::Knob ? px(layout::kKnobY)
                                              : px(control.area.y + control.area.height / 2);
    }
}

void Face::valueCentre(int32_t index, int32_t& x, int32_t& y) const {
    controlCentre(index, x, y);
    // Four units above the baseline is the middle of the band onValueText accepts, from 14 above
    // to 6 below.
    if (x >= 0) y = px(layout::kKnobValueBaseline - 4);
}

void Face::presetMenuCentre(int32_t& x, int32_t& y) const {
    x = px(layout::kPresetBox.x + layout::kPresetBox.width / 2);
    y = px(layout::kPresetBox.y + layout::kPresetBox.height / 2);
}

// The inverse of presetAt: preset 2 lies two and a half row heights below the box. The index is
// not checked against the number of presets.
void Face::presetRowCentre(int32_t preset, int32_t& x, int32_t& y) const {
    presetMenuCentre(x, y);
    y = px(layout::kPresetBox.y + layout::kPresetBox.height + preset * layout::kPresetRowHeight +
           layout::kPresetRowHeight / 2);
}

int32_t Face::presetAt(int32_t ux, int32_t uy) const {
    const Rect& box = layout::kPresetBox;
    const int32_t top = box.y + box.height;
    // Points above the list must be refused before the division, which rounds toward zero and
    // would put one just above it in row 0.
    if (ux < box.x || ux >= box.x + box.width || uy < top) return -1;
    const int32_t row = (uy - top) / layout::kPresetRowHeight;
    return row < model_.numPresets() ? row : -1;
}

// Stores the value in the model, then reports it. It opens no gesture itself, so the caller must
// have sent beginEdit.
void Face::edit(int32_t c, float normalised) {
    const int32_t index = controls_[c].index;
    normalised = std::clamp(normalised, 0.0f, 1.0f);
    if (model_.getParameter(index) == normalised) return;
    model_.setParameter(index, normalised);
    edits_.performEdit(index, normalised);
    markControl(c);
}

// A whole gesture in one go. Begin and end are sent even when the value does not change and edit()
// reports nothing between them.
void Face::gesture(int32_t c, float normalised) {
    const int32_t index = controls_[c].index;
    edits_.beginEdit(index);
    edit(c, normalised);
    edits_.endEdit(index);
}

// Leaves the model's parameters alone: the host applies the preset and its values come back
// through setValue.
void Face::choosePreset(int32_t preset) {
    if (preset < 0 || preset >= model_.numPresets()) return;
    loadedPreset_ = preset;
    edits_.selectPreset(preset);
    markAllDirty();
}

void Face::pointerDown(int32_t x, int32_t y, Modifiers modifiers, bool doubleClick) {
    const int32_t ux = unitsOf(x);
    const int32_t uy = unitsOf(y);
    // A click anywhere takes the typed text first, and is then handled as usual.
    if (typing()) finishEntry(true);
    // While the menu is open a click only picks a row or closes the menu; it does not reach a
    // control underneath.
    if (presetMenuOpen_) {
        presetMenuOpen_ = false;
        markAllDirty();
        const int32_t p = presetAt(ux, uy);
        if (p >= 0) choosePreset(p);
        return;
    }
    const Rect& box = layout::kPresetBox;
    if (box.contains(ux, uy)) {
        const int32_t count = model_.numPresets();
        const int32_t now = loadedPreset();
        // Both arrows wrap: with 5 presets, back from 0 gives (0 + 4) % 5 = 4. With no current
        // preset, back starts at the last and forward at the first.
        if (count > 0 && ux < box.x + layout::kPresetArrowWidth)
            choosePreset(now < 0 ? count - 1 : (now + count - 1) % count);
        else if (count > 0 && ux >= box.x + box.width - layout::kPresetArrowWidth)
            choosePreset(now < 0 ? 0 : (now + 1) % count);
        else
            presetMenuOpen_ = true;
        markAllDirty();
        return;
    }
    const int32_t c = controlAt(ux, uy);
    if (c < 0) return;
    const Control& control = controls_[c];
    const zar::ParameterSpec& spec = model_.parameterSpec(control.index);
    touchedControl_ = c;
    if (control.kind != ControlKind::Knob) {
        float next = nextState(spec, value(control.index), 1);
        // The two-way switch takes the side that was clicked.
        if (control.kind == ControlKind::TwoWay)
            next = ux < control.area.x + control.area.width / 2 ? 0.0f : 1.0f;
        gesture(c, next);
        return;
    }
    // Must come before the reset below, which a double click anywhere else on the knob triggers.
    if (doubleClick && onValueText(c, ux, uy)) {
        startEntry(c);
        return;
    }
    if (modifiers.control || doubleClick) {
        gesture(c, spec.toNormalised(spec.defaultValue));
        return;
    }
    // The drag keeps its starting point and value, and pointerMove works from those. The gesture
    // opened here stays open until pointerUp.
    dragControl_ = c;
    dragStartY_ = y;
    dragStartValue_ = value(control.index);
    dragFine_ = modifiers.shift;
    edits_.beginEdit(control.index);
    markControl(c);
}

void Face::pointerMove(int32_t x, int32_t y, Modifiers modifiers) {
    (void)x;
    if (dragControl_ < 0) return;
    const int32_t index = controls_[dragControl_].index;
    // Shift pressed or released mid-drag: carry on from here at the new rate.
    if (modifiers.shift != dragFine_) {
        // Without a new starting point the distance already covered would be measured at the new
        // rate: 60 units up, worth 0.3, would drop to 0.03 when Shift goes down.
        dragFine_ = modifiers.shift;
        dragStartY_ = y;
        dragStartValue_ = value(index);
    }
    // Scaled to pixels, so a drag feels the same at each scale. Moving up lowers y and raises the
    // value: from 0.5, 50 units up gives 0.5 + 50 / 200 = 0.75.
    const float range = static_cast<float>(px(static_cast<int32_t>(kDragRange))) *
                        (dragFine_ ? kFineFactor : 1.0f);
    // Worked out from the start and clamped in edit(), so a pointer that went past the end of the
    // range must come back that far before the value moves again.
    edit(dragControl_, dragStartValue_ + static_cast<float>(dragStartY_ - y) / range);
}

void Face::pointerUp() {
    if (dragControl_ >= 0) {
        edits_.endEdit(controls_[dragControl_].index);
        markControl(dragControl_);
    }
    dragControl_ = -1;
    // The release that follows a double click on the value text arrives while typing; the control
    // then stays touched until finishEntry.
    if (touchedControl_ >= 0 && !typing()) {
        markControl(touchedControl_);
        touchedControl_ = -1;
    }
}

void Face::wheel(int32_t x, int32_t y, int32_t steps, Modifiers modifiers) {
    const int32_t c = controlAt(unitsOf(x), unitsOf(y));
    // Ignored during a drag, whose gesture is still open and must not have another begun inside
    // it.
    if (c < 0 || steps == 0 || dragControl_ >= 0) return;
    const int32_t index = controls_[c].index;
    const zar::ParameterSpec& spec = model_.parameterSpec(index);
    if (stepped(spec)) {
        // Moves one state per call however many steps arrive, and wraps at the ends.
        gesture(c, nextState(spec, value(index), steps > 0 ? 1 : -1));
        return;
    }
    const float step = modifiers.shift ? kWheelStep / kFineFactor : kWheelStep;
    // Three steps add 3 / 60 = 0.05, or 0.005 with Shift; edit() stops the sum at 0 and 1.
    gesture(c, value(index) + step * static_cast<float>(steps));
}

// The text starts empty, not with the current value, so Enter pressed at once changes nothing.
void Face::startEntry(int32_t c) {
    entryControl_ = c;
    entryLength_ = 0;
    entryText_[0] = '\0';
    touchedControl_ = c;
    markControl(c);
}

// Ends the entry in every case. The value changes only when take is set, something was typed and
// the text can be read as a value of this parameter; otherwise it stays as it was.
void Face::finishEntry(bool take) {
    const int32_t c = entryControl_;
    entryControl_ = -1;
    touchedControl_ = -1;
    if (c < 0) return;
    markControl(c);
    float normalised = 0.0f;
    if (take && entryLength_ > 0 &&
        host::parseShownText(model_, controls_[c].index, entryText_.data(), normalised))
        gesture(c, normalised);
}

// Outside an entry the one key that does anything is Escape, which closes the preset menu.
void Face::key(Key key, char character) {
    if (!typing()) {
        if (key == Key::Escape && presetMenuOpen_) {
            presetMenuOpen_ = false;
            markAllDirty();
        }
        return;
    }
    switch (key) {
        case Key::Enter: finishEntry(true); return;
        case Key::Escape: finishEntry(false); return;
        case Key::Backspace:
            if (entryLength_ > 0) entryText_[--entryLength_] = '\0';
            break;
        case Key::Character:
            // Printable ASCII only, and one place is kept for the terminating zero. Further
            // characters are dropped.
            if (character >= ' ' && character <= '~' &&
                entryLength_ < static_cast<int32_t>(entryText_.size()) - 1) {
                entryText_[entryLength_++] = character;
                entryText_[entryLength_] = '\0';
            }
            break;
    }
    // Reached with the entry still open: Enter and Escape have returned, since finishEntry sets
    // entryControl_ to -1, which is no valid index here.
    markControl(entryControl_);
}

}  // namespace editor
