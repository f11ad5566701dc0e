// The painter: draws into a plain 32-bit pixel buffer (0x00RRGGBB, as an X server's 24-bit
// TrueColor image holds it). Shapes are anti-aliased from a signed distance per pixel, computed in
// 1/256 pixel with integers only, so the same calls give the same pixels on every processor.
// Everything is limited to the clip rectangle.
#pragma once

#include <cstdint>

#include "editor/fixed_geometry.h"
#include "editor/glyphs.h"

namespace editor {

using Color = uint32_t;

// Whole pixels.
struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(int32_t px, int32_t py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};
Rect intersection(const Rect& a, const Rect& b);
// The smallest rectangle holding both (an empty one adds nothing).
Rect unionOf(const Rect& a, const Rect& b);

// `over` laid on `under` with `alpha` of 256.
Color mix(Color under, Color over, uint32_t alpha);

enum class Align : uint8_t { Left, Centre, Right };

class Canvas {
public:
    Canvas(uint32_t* pixels, int32_t width, int32_t height, int32_t stride);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Later drawing stays inside `r` (and the buffer).
    void setClip(const Rect& r);
    const Rect& clip() const { return clip_; }
    // Moves the origin of every later call by whole pixels (the face drawn centred in a window).
    void setOrigin(int32_t x, int32_t y);

    // A rectangle of the caller's coordinates on the buffer (moved by the origin).
    Rect onBuffer(const Rect& r) const { return {r.x + originX_, r.y + originY_, r.width, r.height}; }

    void fill(const Rect& r, Color c);
    // Copies `r` from pixels laid out `stride` apart whose first is r's top-left corner.
    void copy(const uint32_t* pixels, int32_t stride, const Rect& r);
    void verticalGradient(const Rect& r, Color top, Color bottom);
    void roundedRect(Fixed x, Fixed y, Fixed w, Fixed h, Fixed radius, Color c, uint32_t alpha = 256);
    // An outline `thickness` wide inside the rounded rectangle's edge.
    void roundedFrame(Fixed x, Fixed y, Fixed w, Fixed h, Fixed radius, Fixed thickness, Color c,
                      uint32_t alpha = 256);
    void disc(Fixed cx, Fixed cy, Fixed r, Color c, uint32_t alpha = 256);
    // A band `thickness` wide centred on the circle of radius r, from angle `from` clockwise over
    // `span` (a whole circle when span is 0).
    void arc(Fixed cx, Fixed cy, Fixed r, Fixed thickness, Angle from, Angle span, Color c,
             uint32_t alpha = 256);
    // A stroke with round ends.
    void line(Fixed x0, Fixed y0, Fixed x1, Fixed y1, Fixed thickness, Color c, uint32_t alpha = 256);
    // Light falling off from the centre: `strength` of 256 at the centre, none at `radius`.
    void glow(Fixed cx, Fixed cy, Fixed radius, Color c, uint32_t strength);
    // Text on a baseline, aligned at x; returns its width in pixels.
    int32_t text(int32_t x, int32_t baseline, TextStyle style, int scaleStep, const char* s, Color c,
                 Align align = Align::Left);
    static int32_t textWidth(TextStyle style, int scaleStep, const char* s);

private:
    // Pixel box (buffer coordinates) of a shape's bounds in fixed point, clipped; empty when
    // nothing of it can show.
    Rect box(Fixed x0, Fixed y0, Fixed x1, Fixed y1) const;
    void blend(int32_t x, int32_t y, Color c, uint32_t alpha) {
        uint32_t& p = pixels_[y * stride_ + x];
        p = mix(p, c, alpha);
    }

    uint32_t* pixels_;
    int32_t width_;
    int32_t height_;
    int32_t stride_;
    Rect clip_;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
};

}  // namespace editor
