// The readouts alone, for a small space a host gives beside its own controls (Ardour's mixer
// strip): the glow lamp on the left, the VU as a bar from -20 to +3 VU (red above 0 VU) on the
// right. No text, no parameter table: the values come as numbers.
#pragma once

#include <cstdint>

#include "editor/painter.h"

namespace editor {

// vu256: the VU reading in 1/256 VU; glow65536: the glow reading, 0 to 65536.
void paintInlineMeters(Canvas& canvas, int32_t width, int32_t height, int32_t vu256, int32_t glow65536);

}  // namespace editor
