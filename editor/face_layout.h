// Where everything sits on the face, in units of one pixel at scale 1. The face is a header
// (name, presets, Power), a row of readouts (the VU meter, the glow lamp) beside the switches, and
// a row of knobs; knobs and switches that the effect does not have leave no gap.
#pragma once

#include <cstdint>

#include "editor/painter.h"

namespace editor::layout {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 352;

constexpr int32_t kHeaderHeight = 48;
constexpr Rect kPresetBox{214, 10, 252, 28};
constexpr int32_t kPresetArrowWidth = 28;
constexpr int32_t kPresetRowHeight = 24;
constexpr Rect kPowerSwitch{568, 13, 52, 22};
constexpr int32_t kPowerLabelRight = 558;

constexpr Rect kMeterPanel{20, 60, 300, 150};
constexpr Rect kMeterFace{32, 70, 276, 112};
constexpr int32_t kNeedlePivotX = 170;
constexpr int32_t kNeedlePivotY = 200;
constexpr int32_t kScaleRadius = 104;
constexpr int32_t kNeedleLength = 108;
constexpr int32_t kScaleHalfSpan = 46;  // degrees each side of straight up

constexpr Rect kLampPanel{332, 60, 120, 150};
constexpr int32_t kLampX = 392;
constexpr int32_t kLampY = 118;
constexpr int32_t kLampRadius = 30;

// The switches' column: one row each, a label on the left and the switch on the right; the
// engine's two-way switch spans the column under its label.
constexpr int32_t kSwitchColumnX = 464;
constexpr int32_t kSwitchColumnWidth = 156;
constexpr int32_t kSwitchRowTop = 60;
constexpr int32_t kSwitchRowHeight = 50;
constexpr int32_t kToggleWidth = 52;
constexpr int32_t kToggleHeight = 22;

constexpr int32_t kKnobRowLeft = 20;
constexpr int32_t kKnobRowWidth = 600;
constexpr int32_t kKnobRowTop = 222;
constexpr int32_t kKnobY = 268;
constexpr int32_t kKnobRadius = 34;
constexpr int32_t kKnobLabelBaseline = 324;
constexpr int32_t kKnobValueBaseline = 342;
constexpr int32_t kValueBoxWidth = 104;

// A knob turns over 270 degrees, from 135 degrees left of straight up.
constexpr int32_t kKnobStartDegrees = -135;
constexpr int32_t kKnobSweepDegrees = 270;

}  // namespace editor::layout
