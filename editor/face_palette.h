// The face's colours: a cool graphite case, an ivory meter and one warm accent for what the tube
// does (its glow, the value arcs), so the eye finds the moving parts first.
#pragma once

#include "editor/painter.h"

namespace editor::palette {

constexpr Color kCaseTop = 0x2b2f36;
constexpr Color kCaseBottom = 0x1c1f24;
constexpr Color kHeader = 0x15171b;
constexpr Color kPanel = 0x24282f;
constexpr Color kPanelEdge = 0x3a404a;
constexpr Color kWell = 0x17191d;
constexpr Color kText = 0xece6da;
constexpr Color kLabel = 0x9ba4af;
constexpr Color kAccent = 0xffa94d;
constexpr Color kAccentDim = 0x6b4a2a;
constexpr Color kOff = 0x5b626d;
constexpr Color kKnobBody = 0x343943;
constexpr Color kKnobEdge = 0x4c535f;
constexpr Color kTrack = 0x3b414b;
constexpr Color kPointer = 0xf4efe6;
constexpr Color kMeterFace = 0xf0e8d6;
constexpr Color kMeterInk = 0x26231f;
constexpr Color kMeterRed = 0xc8433a;
constexpr Color kNeedle = 0x1d1b19;
constexpr Color kGlass = 0x1f1b19;
constexpr Color kGlassEdge = 0x4a423c;
constexpr Color kLamp = 0xff9a3c;
constexpr Color kLampCore = 0xffe2a8;
constexpr Color kMenu = 0x2f343c;
constexpr Color kMenuHover = 0x3d434d;

}  // namespace editor::palette
