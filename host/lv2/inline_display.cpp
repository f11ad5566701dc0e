/*
 * Paints the readouts into a pixel buffer that is reused between drawings, and asks the host for a
 * new drawing when a readout differs from the last one announced. The request side touches only
 * the last values and the host's callback, while drawing touches only the buffer and the image
 * record, so the two threads share no changing state here.
 */
#include "host/lv2/inline_display.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editor/inline_meters.h"

namespace host::lv2 {

InlineDisplay::~InlineDisplay() { delete[] pixels; }

void InlineDisplay::setHost(const LV2_Feature* const* features) {
    for (; features != nullptr && *features != nullptr; ++features)
        if (std::strcmp((*features)->URI, kInlineDisplayQueueDrawUri) == 0)
            queueDraw = static_cast<const InlineDisplayQueueDraw*>((*features)->data);
}

void InlineDisplay::readoutsChanged(float vu, float glow) {
    if (queueDraw == nullptr || (vu == lastVu && glow == lastGlow)) return;
    lastVu = vu;
    lastGlow = glow;
    queueDraw->queueDraw(queueDraw->handle);
}

InlineDisplayImage* InlineDisplay::render(uint32_t width, uint32_t maxHeight, float vu, float glow) {
    // A strip a third as high as wide, within what the host allows.
    const uint32_t w = std::clamp<uint32_t>(width, 16, 2048);
    // Width 90 gives 30 rows; width 300 would give 100 but stops at 40, or at 20 if maxHeight is
    // 20.
    const uint32_t h = std::clamp<uint32_t>(std::min<uint32_t>(w / 3, 40), 8, std::max<uint32_t>(maxHeight, 8));
    // Capacity counts pixels and only grows, so a smaller drawing reuses the larger buffer.
    if (w * h > capacity) {
        delete[] pixels;
        pixels = new (std::nothrow) uint32_t[w * h];
        // Zero after a failed allocation makes the next call try again instead of painting through
        // null.
        capacity = pixels != nullptr ? w * h : 0;
        if (pixels == nullptr) return nullptr;
    }
    editor::Canvas canvas(pixels, static_cast<int32_t>(w), static_cast<int32_t>(h), static_cast<int32_t>(w));
    // The painter takes fixed point: a vu of -3.5 becomes -896, a glow of 0.5 becomes 32768.
    const int32_t vu256 = static_cast<int32_t>(std::clamp(vu, -64.0f, 64.0f) * 256.0f);
    const int32_t glow65536 = static_cast<int32_t>(std::clamp(glow, 0.0f, 1.0f) * 65536.0f);
    editor::paintInlineMeters(canvas, static_cast<int32_t>(w), static_cast<int32_t>(h), vu256, glow65536);
    for (uint32_t i = 0; i < w * h; ++i) pixels[i] |= 0xff000000u;  // opaque
    image.data = reinterpret_cast<unsigned char*>(pixels);
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.stride = static_cast<int>(w * 4);
    // The image and its pixels stay owned by this object; a later render overwrites or replaces
    // them.
    return &image;
}

}  // namespace host::lv2
