// How the face looks: each part drawn from the model's values with the painter.
#include <algorithm>
#include <new>

#include "editor/face.h"
#include "editor/face_layout.h"
#include "editor/face_palette.h"
#include "editor/vu_scale.h"

namespace editor {
namespace {

// A normalised value as a fraction in 1/65536: exact (a power of two) and truncated, so it is the
// same integer everywhere.
int32_t fraction(float normalised) {
    // The clamp comes first so that a reading outside 0 to 1 can't turn an arc or pointer past its
    // ends. The top of the range gives 65536 rather than 65535, so a full value reaches the exact
    // end of the sweep; 0.25 gives 16384.
    return static_cast<int32_t>(std::clamp(normalised, 0.0f, 1.0f) * 65536.0f);
}

// Angles count clockwise from straight up, so fraction 0 is 135 degrees to the left, 32768 is
// straight up and 65536 is 135 degrees to the right. The product is formed in 64 bits before the
// shift drops the fraction's 16 bits.
Angle knobAngle(int32_t fraction65536) {
    const int64_t sweep = degrees(layout::kKnobSweepDegrees);
    return degrees(layout::kKnobStartDegrees) + static_cast<Angle>((sweep * fraction65536) >> 16);
}

}  // namespace

// Works from back to front and keeps no record of what changed, so each part may cover what
// earlier ones drew. The case must come first because it overwrites the background everywhere.
void Face::paint(Canvas& canvas) {
    paintCase(canvas);
    paintHeader(canvas);
    paintMeter(canvas);
    paintLamp(canvas);
    for (int32_t c = 0; c < controlCount_; ++c) {
        const Control& control = controls_[c];
        switch (control.kind) {
            case ControlKind::Knob: paintKnob(canvas, control); break;
            case ControlKind::Toggle: paintToggle(canvas, control); break;
            case ControlKind::TwoWay: paintTwoWay(canvas, control); break;
            case ControlKind::Power: paintToggle(canvas, control); break;
        }
    }
    // The entry box lies where a knob's value text would be, so it follows the knobs. The open
    // menu hangs from the header over the meter and lamp panels, and has to come last or they
    // would show through it.
    paintEntry(canvas);
    paintPresetMenu(canvas);
}

// Copies a cached picture of a panel, building it first when there is none or the scale has
// changed. The scale step is the sole key, so `paintStatic` must draw nothing that depends on a
// parameter or on power; such a part would freeze at its first look.
void Face::paintLayer(Canvas& canvas, Layer& layer, const Rect& units, void (Face::*paintStatic)(Canvas&)) {
    const Rect area = pixels(units);
    // A repaint that misses the panel ends here, before any allocation. Both rectangles have to be
    // in the buffer's coordinates, hence `onBuffer` on the area.
    if (intersection(canvas.clip(), canvas.onBuffer(area)).empty()) return;
    if (layer.pixels == nullptr || layer.scaleStep != scaleStep_) {
        delete[] layer.pixels;
        // The size follows the scale, so a buffer from another step can't be reused. The meter's
        // panel takes 300 x 150 = 45000 pixels at scale 1. A failed allocation gives null instead
        // of throwing.
        layer.pixels = new (std::nothrow) uint32_t[static_cast<size_t>(area.width) * area.height];
        layer.scaleStep = scaleStep_;
        if (layer.pixels == nullptr) {
            // No memory for the layer: draw it in place, as it would be copied.
            (this->*paintStatic)(canvas);
            // `pixels` stays null, so the next paint that touches the panel tries the allocation
            // again even though the scale step is already recorded.
            return;
        }
        Canvas offscreen(layer.pixels, area.width, area.height, area.width);
        // Shifts the face's coordinates so that the panel's top-left corner lands on the buffer's
        // first pixel. The static painters can then use the same positions here as on the real
        // canvas.
        offscreen.setOrigin(-area.x, -area.y);
        // The new buffer holds no defined pixels, and a rounded panel leaves its corners
        // unpainted. Drawing the case first fills them with the right piece of the gradient, which
        // the rectangular copy then carries over.
        paintCase(offscreen);
        (this->*paintStatic)(offscreen);
    }
    canvas.copy(layer.pixels, area.width, area);
}

// Also runs for the offscreen layers, so it must depend on nothing but the scale. A change here
// reaches the corners of a cached panel when that layer is next rebuilt.
void Face::paintCase(Canvas& canvas) {
    using namespace layout;
    canvas.verticalGradient({0, px(kHeaderHeight), width(), height() - px(kHeaderHeight)},
                            palette::kCaseTop, palette::kCaseBottom);
    canvas.fill({0, 0, width(), px(kHeaderHeight)}, palette::kHeader);
    // Drawn after the gradient, whose first row it covers. The lower bound of one pixel keeps the
    // line from vanishing should the scaled thickness round down to zero.
    canvas.fill({0, px(kHeaderHeight), width(), std::max(px(1), 1)}, palette::kPanelEdge);
    // A recessed strip behind the knobs.
    canvas.roundedRect(fx(kKnobRowLeft - 8), fx(kKnobRowTop - 2), fx(kKnobRowWidth + 16),
                       fx(kHeight - kKnobRowTop - 6), fx(10), palette::kWell, 150);
}

void Face::paintHeader(Canvas& canvas) {
    using namespace layout;
    const int s = scaleStep_;
    // Text is placed on whole pixels through `px`, while shapes use `fx` in 1/256 pixel. At scale
    // 1.5, 29 units are 43 pixels in `px`, which truncates, but 43.5 in `fx`, so text may sit half
    // a pixel off a shape.
    canvas.text(px(20), px(32), TextStyle::Title, s, "VELVETRON", palette::kText);
    canvas.text(px(20), px(44), TextStyle::Small, s, "tube colour", palette::kLabel);

    const Rect& box = kPresetBox;
    canvas.roundedRect(fx(box.x), fx(box.y), fx(box.width), fx(box.height), fx(6), palette::kMenu);
    canvas.roundedFrame(fx(box.x), fx(box.y), fx(box.width), fx(box.height), fx(6), fx(1),
                        palette::kPanelEdge);
    // The arrows to the previous and next preset.
    const int32_t midY = box.y + box.height / 2;
    const int32_t leftX = box.x + kPresetArrowWidth / 2;
    const int32_t rightX = box.x + box.width - kPresetArrowWidth / 2;
    const Fixed stroke = fx(2);
    // Each arrow is two strokes meeting at a tip on the box's middle line. The left tip is at x =
    // 214 + 14 - 2 = 226, and the right one mirrors it at 454.
    canvas.line(fx(leftX + 3), fx(midY - 5), fx(leftX - 2), fx(midY), stroke, palette::kLabel);
    canvas.line(fx(leftX - 2), fx(midY), fx(leftX + 3), fx(midY + 5), stroke, palette::kLabel);
    canvas.line(fx(rightX - 3), fx(midY - 5), fx(rightX + 2), fx(midY), stroke, palette::kLabel);
    canvas.line(fx(rightX + 2), fx(midY), fx(rightX - 3), fx(midY + 5), stroke, palette::kLabel);
    const int32_t preset = loadedPreset();
    const int32_t nameX = box.x + box.width / 2;
    // A negative index means no known preset, so it must not reach `model_.preset`; the box shows
    // a neutral word instead.
    if (preset < 0) {
        canvas.text(px(nameX), px(midY + 5), TextStyle::Value, s, "Presets", palette::kLabel,
                    Align::Centre);
    } else {
        const bool changed = presetChanged();
        const char* name = model_.preset(preset).name;
        canvas.text(px(nameX), px(midY + 5), TextStyle::Value, s, name, palette::kText, Align::Centre);
        if (changed) {
            // Changed since it was loaded: a mark after the name.
            const int32_t half = Canvas::textWidth(TextStyle::Value, s, name) / 2;
            // The name is centred, so its right end is half its width past the centre. `half` is
            // already in pixels and is added outside `px`; scaling it again would push the mark
            // away from the name.
            canvas.text(px(nameX) + half + px(4), px(midY + 5), TextStyle::Small, s, "edited",
                        palette::kAccent);
        }
    }

    // The header writes this label because `paintToggle` leaves it out for the Power kind. It ends
    // 10 units before the switch at 568.
    canvas.text(px(kPowerLabelRight), px(29), TextStyle::Label, s, "POWER", palette::kLabel,
                Align::Right);
}

// Draws what stays still while the needle moves, for `paintLayer` to keep. It reads no parameter,
// which is what lets the result be reused until the scale changes.
void Face::paintMeterDial(Canvas& canvas) {
    using namespace layout;
    const int s = scaleStep_;
    const Rect& panel = kMeterPanel;
    canvas.roundedRect(fx(panel.x), fx(panel.y), fx(panel.width), fx(panel.height), fx(10),
                       palette::kPanel);
    canvas.roundedFrame(fx(panel.x), fx(panel.y), fx(panel.width), fx(panel.height), fx(10), fx(1),
                        palette::kPanelEdge);
    const Rect& face = kMeterFace;
    canvas.roundedRect(fx(face.x), fx(face.y), fx(face.width), fx(face.height), fx(6),
                       palette::kMeterFace);

    const Fixed pivotX = fx(kNeedlePivotX);
    const Fixed pivotY = fx(kNeedlePivotY);
    // The scale runs from 46 degrees left to 46 degrees right of straight up. `needleTip` repeats
    // this start, span and use of `vuPosition`; change them together or the needle will point
    // beside its ticks.
    const Angle first = degrees(-kScaleHalfSpan);
    const int64_t span = degrees(2 * kScaleHalfSpan);
    const auto angleAt = [&](int32_t vu) {
        return first + static_cast<Angle>((span * vuPosition(vu * 256)) >> 16);
    };
    // The scale: a thin line to 0 VU, a red band above it, a tick at every whole VU from -10 up
    // and at -20 and -15.
    const Angle zero = angleAt(0);
    canvas.arc(pivotX, pivotY, fx(kScaleRadius), fx(1), first, zero - first, palette::kMeterInk);
    canvas.arc(pivotX, pivotY, fx(kScaleRadius + 2), fx(5), zero, first + static_cast<Angle>(span) - zero,
               palette::kMeterRed);
    static constexpr int32_t kTicks[] = {-20, -15, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3};
    static constexpr struct {
        int32_t vu;
        const char* text;
    } kNumbers[] = {{-20, "-20"}, {-10, "-10"}, {-7, "-7"}, {-5, "-5"}, {-3, "-3"},
                    {-1, "-1"},   {0, "0"},     {1, "+1"},  {3, "+3"}};
    for (const int32_t vu : kTicks) {
        const Direction d = direction(angleAt(vu));
        // The long ticks are the numbered ones plus +2, which has no number. They begin 8 units
        // inside the scale line, the short ones 5.
        const bool major = vu == -20 || vu == -10 || vu == -7 || vu == -5 || vu == -3 || vu == -1 ||
                           vu >= 0;
        const int32_t inner = kScaleRadius - (major ? 8 : 5);
        const auto at = [&](int32_t radius, const Direction& dir, Fixed& x, Fixed& y) {
            // Sine goes to x and cosine is subtracted from y because angles start at straight up
            // and y grows downwards. The 64-bit product matters: at scale 2, radius 104 is 53248
            // in fixed point, and times 65536 that no longer fits in 32 bits.
            x = pivotX + static_cast<Fixed>((static_cast<int64_t>(dir.sin) * fx(radius)) >> 16);
            y = pivotY - static_cast<Fixed>((static_cast<int64_t>(dir.cos) * fx(radius)) >> 16);
        };
        Fixed x0, y0, x1, y1;
        at(inner, d, x0, y0);
        at(kScaleRadius, d, x1, y1);
        canvas.line(x0, y0, x1, y1, fx(major ? 2 : 1), vu > 0 ? palette::kMeterRed : palette::kMeterInk);
    }
    for (const auto& number : kNumbers) {
        const Direction d = direction(angleAt(number.vu));
        const Fixed x = pivotX + static_cast<Fixed>((static_cast<int64_t>(d.sin) * fx(kScaleRadius + 11)) >> 16);
        const Fixed y = pivotY - static_cast<Fixed>((static_cast<int64_t>(d.cos) * fx(kScaleRadius + 11)) >> 16);
        // The shift by 8 turns fixed point into whole pixels. The baseline goes 4 units lower so
        // that the digits, not their feet, sit around the point at radius 115.
        canvas.text(x >> 8, (y >> 8) + px(4), TextStyle::Small, s, number.text,
                    number.vu > 0 ? palette::kMeterRed : palette::kMeterInk, Align::Centre);
    }
    canvas.text(px(face.x + face.width - 12), px(face.y + face.height - 10), TextStyle::Label, s, "VU",
                palette::kMeterInk, Align::Right);

}

// Needs `vuIndex_` to be at least 0; `needleArea` and `paintMeter` both test it before calling.
// Sharing this method keeps the drawn needle and its reported area in step.
void Face::needleTip(float normalised, Fixed& x, Fixed& y) const {
    using namespace layout;
    const zar::ParameterSpec& spec = model_.parameterSpec(vuIndex_);
    const float plain = spec.toPlain(normalised);
    // Converts the plain reading to 1/256 VU, so -3.5 becomes -896. The clamp to 64 either way
    // bounds the number before the cast; it is far wider than the printed scale of -20 to +3.
    const int32_t vu256 = static_cast<int32_t>(std::clamp(plain, -64.0f, 64.0f) * 256.0f);
    const int64_t span = degrees(2 * kScaleHalfSpan);
    const Angle a = degrees(-kScaleHalfSpan) + static_cast<Angle>((span * vuPosition(vu256)) >> 16);
    const Direction d = direction(a);
    x = fx(kNeedlePivotX) + static_cast<Fixed>((static_cast<int64_t>(d.sin) * fx(kNeedleLength)) >> 16);
    y = fx(kNeedlePivotY) - static_cast<Fixed>((static_cast<int64_t>(d.cos) * fx(kNeedleLength)) >> 16);
}

// Bounds the stroke from pivot to tip, and is empty when the effect has no VU reading. An upright
// needle at scale 1 runs from (170, 200) to (170, 92); with a margin of 4 the area is 9 wide and
// 117 high, from (166, 88).
Rect Face::needleArea(float normalised) const {
    if (vuIndex_ < 0) return {};
    Fixed tipX = 0;
    Fixed tipY = 0;
    needleTip(normalised, tipX, tipY);
    const Fixed pivotX = fx(layout::kNeedlePivotX);
    const Fixed pivotY = fx(layout::kNeedlePivotY);
    // The stroke's width and its edge's ramp around the segment.
    const int32_t margin = px(2) + 2;
    const int32_t x0 = (std::min(pivotX, tipX) >> 8) - margin;
    const int32_t y0 = (std::min(pivotY, tipY) >> 8) - margin;
    const int32_t x1 = (std::max(pivotX, tipX) >> 8) + margin;
    const int32_t y1 = (std::max(pivotY, tipY) >> 8) + margin;
    // Both corners are pixels inside the area, hence the + 1 in each size.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The order hides the needle's foot: dial, then needle, then the strip over the pivot. The strip
// can't move into the cached dial, since it has to cover a needle drawn after the copy.
void Face::paintMeter(Canvas& canvas) {
    using namespace layout;
    const int s = scaleStep_;
    paintLayer(canvas, meterDial_, kMeterPanel, &Face::paintMeterDial);
    const Rect& panel = kMeterPanel;
    const Rect& face = kMeterFace;
    const Fixed pivotX = fx(kNeedlePivotX);
    const Fixed pivotY = fx(kNeedlePivotY);
    const Angle first = degrees(-kScaleHalfSpan);
    const int64_t span = degrees(2 * kScaleHalfSpan);
    (void)first;
    (void)span;
    // The needle, from under the face's lower edge.
    if (vuIndex_ >= 0) {
        Fixed tipX = 0;
        Fixed tipY = 0;
        needleTip(value(vuIndex_), tipX, tipY);
        canvas.line(pivotX, pivotY, tipX, tipY, fx(2), palette::kNeedle);
    }
    // The lower edge hides the pivot; the meter's name and reading sit on it.
    const int32_t stripTop = face.y + face.height;
    // The strip covers y 182 to 206, with the pivot at 200. Its height is the difference of two
    // scaled edges, so the bottom lands exactly where `px` puts that edge whatever the rounding.
    canvas.fill({px(face.x), px(stripTop), px(face.width), px(panel.y + panel.height - 4) - px(stripTop)},
                palette::kPanel);
    canvas.text(px(face.x + 4), px(stripTop + 20), TextStyle::Label, s, "LEVEL", palette::kLabel);
    if (vuIndex_ >= 0)
        canvas.text(px(face.x + face.width - 4), px(stripTop + 20), TextStyle::Value, s,
                    model_.parameterDisplayOf(vuIndex_, value(vuIndex_)).c_str(), palette::kText,
                    Align::Right);
}

// Holds the lamp's unchanging parts for `paintLayer`. The glow reading is left to `paintLamp`, as
// text cached here would never update.
void Face::paintLampPanel(Canvas& canvas) {
    using namespace layout;
    const Rect& panel = kLampPanel;
    canvas.roundedRect(fx(panel.x), fx(panel.y), fx(panel.width), fx(panel.height), fx(10),
                       palette::kPanel);
    canvas.roundedFrame(fx(panel.x), fx(panel.y), fx(panel.width), fx(panel.height), fx(10), fx(1),
                        palette::kPanelEdge);
    canvas.text(px(kLampX), px(panel.y + panel.height - 28), TextStyle::Label, scaleStep_, "TUBE GLOW",
                palette::kLabel, Align::Centre);
}

void Face::paintLamp(Canvas& canvas) {
    using namespace layout;
    const int s = scaleStep_;
    const Rect& panel = kLampPanel;
    paintLayer(canvas, lampPanel_, kLampPanel, &Face::paintLampPanel);
    // With no glow parameter, or with power off, the lamp is drawn at zero light rather than
    // skipped, so the glass and its ember remain.
    const float glowValue = glowIndex_ >= 0 && powered() ? value(glowIndex_) : 0.0f;
    // Light rises quickly at first, as a filament's does: 1 - (1 - g)^2.
    const uint32_t linear = static_cast<uint32_t>(fraction(glowValue) >> 8);  // 0 .. 256
    // Half glow gives linear 128 and light 256 - 128 * 128 / 256 = 192, three quarters of full.
    // `linear` can't exceed 256, because `fraction` clamps, so the unsigned subtraction can't
    // wrap.
    const uint32_t light = 256 - (256 - linear) * (256 - linear) / 256;
    // The halo's radius grows from 36 to 54 units, so around x 392 it spans at most 338 to 446,
    // inside the panel's 332 to 452. A radius above 60 would spill over the sides.
    const Fixed cx = fx(kLampX);
    const Fixed cy = fx(kLampY);
    // The halo around the glass grows with the light.
    canvas.glow(cx, cy, fx(kLampRadius + 6) + static_cast<Fixed>(fx(18) * static_cast<int64_t>(light) >> 8),
                palette::kLamp, light * 3 / 4);
    // The glass goes over the halo, which leaves a ring of light around it; the glows inside the
    // glass must therefore follow these discs.
    canvas.disc(cx, cy, fx(kLampRadius), palette::kGlassEdge);
    canvas.disc(cx, cy, fx(kLampRadius - 3), palette::kGlass);
    // The filament's light: a dim ember at rest, bright and wide when the tube works hard.
    canvas.glow(cx, cy, fx(kLampRadius - 3), palette::kLamp, 40 + light * 216 / 256);
    // The core fades to nothing at zero light, unlike the ember beneath it. It widens from 8 to 22
    // units and so stays within the glass's 27.
    canvas.glow(cx, cy, fx(8) + static_cast<Fixed>(fx(14) * static_cast<int64_t>(light) >> 8),
                palette::kLampCore, light);
    if (glowIndex_ >= 0)
        canvas.text(px(kLampX), px(panel.y + panel.height - 11), TextStyle::Value, s,
                    model_.parameterDisplayOf(glowIndex_, value(glowIndex_)).c_str(),
                    palette::kText, Align::Centre);
}

// `control` must be an element of `controls_`, not a copy, and must have a valid parameter index,
// since the specification is looked up without a test.
void Face::paintKnob(Canvas& canvas, const Control& control) {
    using namespace layout;
    const int s = scaleStep_;
    const zar::ParameterSpec& spec = model_.parameterSpec(control.index);
    const int32_t centreX = control.area.x + control.area.width / 2;
    const Fixed cx = fx(centreX);
    const Fixed cy = fx(kKnobY);
    const int32_t now = fraction(value(control.index));
    // Arcs start at the lowest value, or at zero for a range around it (Output's dB).
    const int32_t origin = spec.minValue < 0.0f && spec.maxValue > 0.0f ? fraction(spec.toNormalised(0.0f)) : 0;
    const Color accent = powered() ? palette::kAccent : palette::kOff;
    canvas.arc(cx, cy, fx(kKnobRadius), fx(4), knobAngle(0), degrees(kKnobSweepDegrees), palette::kTrack);
    const int32_t from = std::min(origin, now);
    const int32_t to = std::max(origin, now);
    // Sorting the two ends lets the arc grow either way from the origin: with the origin at 32768
    // and a value of 0.25 it covers -67.5 to 0 degrees. The sweep is a difference of two angles
    // because `knobAngle` includes the start offset. Equal ends draw nothing.
    if (to > from) canvas.arc(cx, cy, fx(kKnobRadius), fx(4), knobAngle(from), knobAngle(to) - knobAngle(from), accent);
    canvas.disc(cx, cy, fx(kKnobRadius - 7), palette::kKnobEdge);
    canvas.disc(cx, cy, fx(kKnobRadius - 9), palette::kKnobBody);
    const Direction d = direction(knobAngle(now));
    const auto along = [&](int32_t radius, Fixed& x, Fixed& y) {
        x = cx + static_cast<Fixed>((static_cast<int64_t>(d.sin) * fx(radius)) >> 16);
        y = cy - static_cast<Fixed>((static_cast<int64_t>(d.cos) * fx(radius)) >> 16);
    };
    Fixed x0, y0, x1, y1;
    // The pointer runs from radius 8 to 22, inside the body's 25, and takes its direction from the
    // same `now` as the arc.
    along(8, x0, y0);
    along(kKnobRadius - 12, x1, y1);
    canvas.line(x0, y0, x1, y1, fx(3), palette::kPointer);

    // The position in the array is the control's number, which the touched and entry fields hold.
    // This subtraction is meaningless for a reference to anything outside `controls_`.
    const int32_t c = static_cast<int32_t>(&control - controls_.data());
    const bool touched = c == touchedControl_;
    canvas.text(px(centreX), px(kKnobLabelBaseline), TextStyle::Label, s, control.label,
                palette::kLabel, Align::Centre);
    // While a value is being typed, `paintEntry` shows the text in this place, so the old value is
    // left out.
    if (c != entryControl_)
        canvas.text(px(centreX), px(kKnobValueBaseline), TextStyle::Value, s,
                    model_.parameterDisplayOf(control.index, value(control.index)).c_str(),
                    touched ? palette::kAccent : palette::kText, Align::Centre);
}

// Serves both ordinary toggles and Power, which differ in the switch's place, the label and the
// colour when the effect is off.
void Face::paintToggle(Canvas& canvas, const Control& control) {
    using namespace layout;
    const int s = scaleStep_;
    const bool on = model_.discreteValue(control.index) == 1;
    const bool power = control.kind == ControlKind::Power;
    // Power's switch fills its area; the others sit at the right of their row.
    const Rect pill = power ? control.area
                            : Rect{control.area.x + control.area.width - kToggleWidth,
                                   control.area.y + (control.area.height - kToggleHeight) / 2,
                                   kToggleWidth, kToggleHeight};
    if (!power)
        canvas.text(px(control.area.x), px(pill.y + pill.height / 2 + 4), TextStyle::Label, s,
                    control.label, palette::kLabel);
    // Power doesn't ask `powered()` for its own colour; the others go grey with the effect off
    // while still showing their position.
    const Color lit = power || powered() ? palette::kAccent : palette::kOff;
    const Fixed radius = fx(pill.height / 2);
    canvas.roundedRect(fx(pill.x), fx(pill.y), fx(pill.width), fx(pill.height), radius,
                       on ? palette::kAccentDim : palette::kWell);
    canvas.roundedFrame(fx(pill.x), fx(pill.y), fx(pill.width), fx(pill.height), radius, fx(1),
                        on ? lit : palette::kPanelEdge);
    // The disc's centre is half the height in from either end, matching the rounded ends. For
    // Power's 52 by 22 switch at 568 that is 609 when on and 579 when off.
    const int32_t knobX = on ? pill.x + pill.width - pill.height / 2 : pill.x + pill.height / 2;
    canvas.disc(fx(knobX), fx(pill.y + pill.height / 2), fx(pill.height / 2 - 4),
                on ? lit : palette::kOff);
    // The state in words, on the free side of the switch.
    const zar::DisplayText shown = model_.parameterDisplayOf(control.index, value(control.index));
    // Centres the word in the part the disc leaves free: for the same switch, x 589 when on and
    // 599 when off.
    const int32_t textX = on ? pill.x + (pill.width - pill.height / 2) / 2 + 1
                             : pill.x + pill.height / 2 + (pill.width - pill.height / 2) / 2;
    canvas.text(px(textX), px(pill.y + pill.height / 2 + 4), TextStyle::Small, s, shown.c_str(),
                on ? palette::kText : palette::kLabel, Align::Centre);
}

void Face::paintTwoWay(Canvas& canvas, const Control& control) {
    using namespace layout;
    const int s = scaleStep_;
    const zar::ParameterSpec& spec = model_.parameterSpec(control.index);
    const int32_t chosen = model_.discreteValue(control.index);
    canvas.text(px(control.area.x), px(control.area.y + 12), TextStyle::Label, s, control.label,
                palette::kLabel);
    const Rect bar{control.area.x, control.area.y + 18, control.area.width, 24};
    canvas.roundedRect(fx(bar.x), fx(bar.y), fx(bar.width), fx(bar.height), fx(6), palette::kWell);
    const int32_t half = bar.width / 2;
    const Color lit = powered() ? palette::kAccent : palette::kOff;
    // The bar has two halves, so further choices are not drawn, and the second test keeps a
    // shorter list from being read past its end. If `chosen` is neither 0 nor 1, no half is lit.
    for (int32_t side = 0; side < 2 && side < spec.numChoices; ++side) {
        const int32_t x = bar.x + side * half;
        if (side == chosen) {
            canvas.roundedRect(fx(x + 2), fx(bar.y + 2), fx(half - 4), fx(bar.height - 4), fx(5),
                               palette::kAccentDim);
            canvas.roundedFrame(fx(x + 2), fx(bar.y + 2), fx(half - 4), fx(bar.height - 4), fx(5),
                                fx(1), lit);
        }
        canvas.text(px(x + half / 2), px(bar.y + bar.height / 2 + 5), TextStyle::Value, s,
                    spec.choices[side], side == chosen ? palette::kText : palette::kLabel,
                    Align::Centre);
    }
}

// Takes its height from the number of presets: 24 units a row plus 2 above and below. The menu
// starts at y 38 on a face 352 high, so twelve rows end at 330 and a thirteenth would run off the
// bottom.
void Face::paintPresetMenu(Canvas& canvas) {
    if (!presetMenuOpen_) return;
    using namespace layout;
    const int s = scaleStep_;
    const Rect& box = kPresetBox;
    const int32_t top = box.y + box.height;
    const int32_t rows = model_.numPresets();
    canvas.roundedRect(fx(box.x), fx(top), fx(box.width), fx(rows * kPresetRowHeight + 4), fx(4),
                       palette::kMenu);
    canvas.roundedFrame(fx(box.x), fx(top), fx(box.width), fx(rows * kPresetRowHeight + 4), fx(4),
                        fx(1), palette::kPanelEdge);
    const int32_t loaded = loadedPreset();
    for (int32_t p = 0; p < rows; ++p) {
        const int32_t y = top + 2 + p * kPresetRowHeight;
        // With no preset loaded, `loaded` is negative and matches no row, so none is highlighted.
        if (p == loaded)
            canvas.roundedRect(fx(box.x + 3), fx(y + 1), fx(box.width - 6), fx(kPresetRowHeight - 2),
                               fx(3), palette::kMenuHover);
        canvas.text(px(box.x + 14), px(y + kPresetRowHeight / 2 + 5), TextStyle::Value, s,
                    model_.preset(p).name, p == loaded ? palette::kAccent : palette::kText);
    }
}

// The box's height on the face comes from the knobs' value baseline, not from the control's own
// area, so it fits a control in the knob row; a switch would get its box down there too.
void Face::paintEntry(Canvas& canvas) {
    if (entryControl_ < 0) return;
    using namespace layout;
    const int s = scaleStep_;
    const Control& control = controls_[entryControl_];
    const int32_t centreX = control.area.x + control.area.width / 2;
    const Rect box{centreX - kValueBoxWidth / 2, kKnobValueBaseline - 15, kValueBoxWidth, 20};
    canvas.roundedRect(fx(box.x), fx(box.y), fx(box.width), fx(box.height), fx(4), palette::kWell);
    canvas.roundedFrame(fx(box.x), fx(box.y), fx(box.width), fx(box.height), fx(4), fx(1),
                        palette::kAccent);
    // The text goes in as a plain C string, so `entryText_` needs its terminating zero: at most 23
    // of its 24 characters can be typed ones.
    const int32_t textWidth = canvas.text(px(centreX), px(kKnobValueBaseline), TextStyle::Value, s,
                                          entryText_.data(), palette::kText, Align::Centre);
    // The caret after the text.
    const Fixed caretX = fx(centreX) + (textWidth * kOne) / 2 + fx(2);
    canvas.line(caretX, fx(box.y + 4), caretX, fx(box.y + box.height - 4), fx(1), palette::kAccent);
}

}  // namespace editor
