/*
 * Paints a lamp and a horizontal level bar back to front: background, lamp, well, level, 0 VU
 * mark. Sizes follow from the height, and the bar takes the width left beside the lamp. Nothing is
 * kept between calls, so each repaints the whole area.
 */
#include "editor/inline_meters.h"

#include <algorithm>

#include "editor/face_palette.h"
#include "editor/vu_scale.h"

namespace editor {

void paintInlineMeters(Canvas& canvas, int32_t width, int32_t height, int32_t vu256, int32_t glow65536) {
    canvas.fill({0, 0, width, height}, palette::kCaseBottom);
    const int32_t lamp = std::max(height - 4, 4);
    const Fixed lampR = lamp * kOne / 2;
    const Fixed cx = 2 * kOne + lampR;
    const Fixed cy = height * kOne / 2;
    // As on the face: light rises quickly at first.
    const uint32_t linear = static_cast<uint32_t>(std::clamp(glow65536, 0, 65536) >> 8);
    // Squaring the missing light lifts low readings: a glow of 32768 gives linear 128 and light
    // 192 of 256.
    const uint32_t light = 256 - (256 - linear) * (256 - linear) / 256;
    canvas.disc(cx, cy, lampR, palette::kGlassEdge);
    canvas.disc(cx, cy, lampR - kOne, palette::kGlass);
    canvas.glow(cx, cy, lampR - kOne, palette::kLamp, 40 + light * 216 / 256);
    canvas.glow(cx, cy, lampR * (96 + static_cast<int32_t>(light) * 160 / 256) / 256, palette::kLampCore, light);

    const int32_t barX = lamp + 6;
    const int32_t barWidth = width - barX - 2;
    // The lamp is already painted, so a narrow space shows it alone; at height 20 the bar needs a
    // width of 32.
    if (barWidth < 8) return;
    const int32_t barHeight = std::max(height / 3, 3);
    const Fixed top = (height - barHeight) * kOne / 2;
    const Fixed radius = barHeight * kOne / 2;
    canvas.roundedRect(barX * kOne, top, barWidth * kOne, barHeight * kOne, radius, palette::kWell);
    // The level: amber to 0 VU, red beyond.
    const int32_t zero = vuPosition(0);
    const int32_t level = vuPosition(vu256);
    const Fixed levelEnd = static_cast<Fixed>(static_cast<int64_t>(barWidth) * kOne * level >> 16);
    const Fixed zeroAt = static_cast<Fixed>(static_cast<int64_t>(barWidth) * kOne * zero >> 16);
    if (level > 0)
        canvas.roundedRect(barX * kOne, top, std::min(levelEnd, zeroAt), barHeight * kOne, radius, palette::kAccent);
    // Red starts one radius early so that its rounded end overlaps the amber; the added width
    // keeps its right end at levelEnd.
    if (level > zero)
        canvas.roundedRect(barX * kOne + zeroAt - radius, top, levelEnd - zeroAt + radius, barHeight * kOne, radius,
                           palette::kMeterRed);
    // 0 VU.
    canvas.line(barX * kOne + zeroAt, top - kOne, barX * kOne + zeroAt, top + (barHeight + 1) * kOne, kOne,
                palette::kLabel);
}

}  // namespace editor
