// Coverage of a pixel from the signed distance d of its centre to the shape's edge (negative
// inside), in 1/256 pixel: 128 - d limited to 0 .. 256, a one-pixel ramp across the edge.
#include "editor/painter.h"

#include <algorithm>
#include <cstdlib>

namespace editor {
namespace {

constexpr uint32_t coverage(int64_t distance) {
    const int64_t c = 128 - distance;
    return c <= 0 ? 0u : c >= 256 ? 256u : static_cast<uint32_t>(c);
}

constexpr uint32_t scaled(uint32_t coverage, uint32_t alpha) { return (coverage * alpha) >> 8; }

// Pixel centre in fixed point.
constexpr Fixed centre(int32_t pixel) { return pixel * kOne + kOne / 2; }

// Distance from the origin of (dx, dy), both in fixed point.
int64_t length(int64_t dx, int64_t dy) {
    return squareRoot(static_cast<uint64_t>(dx * dx + dy * dy));
}

// Signed distance to a rounded rectangle given by its centre, half size and corner radius.
int64_t roundedRectDistance(int64_t px, int64_t py, int64_t cx, int64_t cy, int64_t halfW,
                            int64_t halfH, int64_t radius) {
    // qx and qy measure from an inner rectangle whose corners are the arc centres. Within it,
    // outside is 0 and the negative max(qx, qy) counts instead. With half sizes of 1280 and a
    // radius of 512, the centre gives -768 - 512 = -1280 and the sharp corner 724 - 512 = 212,
    // beyond the arc.
    const int64_t qx = std::abs(px - cx) - halfW + radius;
    const int64_t qy = std::abs(py - cy) - halfH + radius;
    const int64_t outside = length(std::max<int64_t>(qx, 0), std::max<int64_t>(qy, 0));
    return outside + std::min<int64_t>(std::max(qx, qy), 0) - radius;
}

}  // namespace

Rect intersection(const Rect& a, const Rect& b) {
    const int32_t x0 = std::max(a.x, b.x);
    const int32_t y0 = std::max(a.y, b.y);
    const int32_t x1 = std::min(a.x + a.width, b.x + b.width);
    const int32_t y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// An empty rectangle is ignored together with its position, so it cannot stretch the union.
Rect unionOf(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int32_t x0 = std::min(a.x, b.x);
    const int32_t y0 = std::min(a.y, b.y);
    const int32_t x1 = std::max(a.x + a.width, b.x + b.width);
    const int32_t y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// alpha runs from 0 to 256; the early return also keeps 256 - alpha from wrapping. Red and blue
// share one multiplication: the weights add up to 256, so a channel needs at most 16 bits (255 *
// 256 = 0xff00) and blue cannot carry into red. The masks drop the leftover fractions.
Color mix(Color under, Color over, uint32_t alpha) {
    if (alpha >= 256) return over;
    const uint32_t keep = 256 - alpha;
    const uint32_t rb = ((over & 0xff00ffu) * alpha + (under & 0xff00ffu) * keep) >> 8;
    const uint32_t g = ((over & 0x00ff00u) * alpha + (under & 0x00ff00u) * keep) >> 8;
    return (rb & 0xff00ffu) | (g & 0x00ff00u);
}

// The canvas keeps the caller's pointer, so the buffer must outlive it. stride counts pixels, not
// bytes, because it is added to a uint32_t pointer.
Canvas::Canvas(uint32_t* pixels, int32_t width, int32_t height, int32_t stride)
    : pixels_(pixels), width_(width), height_(height), stride_(stride), clip_{0, 0, width, height} {}

// The clip is in buffer pixels, unaffected by the origin, and replaces the previous one. Cutting
// it to the buffer keeps the row writes in fill, copy and verticalGradient in bounds, as they
// check against clip_ alone.
void Canvas::setClip(const Rect& r) { clip_ = intersection(r, Rect{0, 0, width_, height_}); }

void Canvas::setOrigin(int32_t x, int32_t y) {
    originX_ = x;
    originY_ = y;
}

// Gives the buffer pixels a shape may touch. Right and bottom are exclusive, hence + 2 against -
// 1: from x0 = 2560 to x1 = 5120 with origin 0, columns 9 to 21 are visited before clipping.
Rect Canvas::box(Fixed x0, Fixed y0, Fixed x1, Fixed y1) const {
    // One pixel of margin for the edge's ramp.
    const int32_t left = (x0 >> 8) - 1 + originX_;
    const int32_t top = (y0 >> 8) - 1 + originY_;
    const int32_t right = (x1 >> 8) + 2 + originX_;
    const int32_t bottom = (y1 >> 8) + 2 + originY_;
    return intersection(Rect{left, top, right - left, bottom - top}, clip_);
}

void Canvas::fill(const Rect& r, Color c) {
    const Rect b = intersection(Rect{r.x + originX_, r.y + originY_, r.width, r.height}, clip_);
    for (int32_t y = b.y; y < b.y + b.height; ++y)
        std::fill_n(pixels_ + y * stride_ + b.x, b.width, c);
}

void Canvas::copy(const uint32_t* pixels, int32_t stride, const Rect& r) {
    const Rect on = onBuffer(r);
    // on is the target before clipping, so offsets from it skip the source pixels that clipping
    // removed: if on.x is -3 and b.x is 0, each row is read from its fourth pixel.
    const Rect b = intersection(on, clip_);
    for (int32_t y = b.y; y < b.y + b.height; ++y)
        std::copy_n(pixels + (y - on.y) * stride + (b.x - on.x), b.width, pixels_ + y * stride_ + b.x);
}

void Canvas::verticalGradient(const Rect& r, Color top, Color bottom) {
    const Rect b = intersection(Rect{r.x + originX_, r.y + originY_, r.width, r.height}, clip_);
    for (int32_t y = b.y; y < b.y + b.height; ++y) {
        // Counting from the unclipped top gives a partial repaint the same colours. Dividing by
        // height - 1 lets the last row reach 256, the pure bottom colour (height 5: 0, 64, 128,
        // 192, 256); a height of 1 would divide by zero and takes the top colour.
        const int32_t row = y - (r.y + originY_);
        const uint32_t alpha = r.height > 1 ? static_cast<uint32_t>(row * 256 / (r.height - 1)) : 0;
        std::fill_n(pixels_ + y * stride_ + b.x, b.width, mix(top, bottom, alpha));
    }
}

void Canvas::roundedRect(Fixed x, Fixed y, Fixed w, Fixed h, Fixed radius, Color c, uint32_t alpha) {
    const Rect b = box(x, y, x + w, y + h);
    const int64_t cx = x + w / 2 + originX_ * kOne;
    const int64_t cy = y + h / 2 + originY_ * kOne;
    const int64_t inner = std::max<int64_t>(radius, kOne);
    for (int32_t py = b.y; py < b.y + b.height; ++py) {
        for (int32_t px = b.x; px < b.x + b.width; ++px) {
            // Far from the corners the distance is the nearer side's.
            const int64_t ax = std::abs(centre(px) - cx) - w / 2;
            const int64_t ay = std::abs(centre(py) - cy) - h / 2;
            int64_t d;
            // If ax is below -radius, qx in roundedRectDistance is negative and the result is
            // exactly max(ax, ay), so this only saves the square root: ax = -2000, ay = -100 and
            // radius 512 give 412 - 512 = -100 either way.
            if (ax < -inner || ay < -inner)
                d = std::max(ax, ay);
            else
                d = roundedRectDistance(centre(px), centre(py), cx, cy, w / 2, h / 2, radius);
            const uint32_t a = coverage(d);
            if (a != 0) blend(px, py, c, scaled(a, alpha));
        }
    }
}

// The stroke lies inside the outline, apart from the edge ramp: it spans distances d from
// -thickness to 0. For a thickness of 256, d = -128 gives a band of -128 and full coverage, while
// d = 0 and d = -256 give half.
void Canvas::roundedFrame(Fixed x, Fixed y, Fixed w, Fixed h, Fixed radius, Fixed thickness, Color c,
                          uint32_t alpha) {
    const Rect b = box(x, y, x + w, y + h);
    const int64_t cx = x + w / 2 + originX_ * kOne;
    const int64_t cy = y + h / 2 + originY_ * kOne;
    for (int32_t py = b.y; py < b.y + b.height; ++py) {
        for (int32_t px = b.x; px < b.x + b.width; ++px) {
            const int64_t ax = std::abs(centre(px) - cx) - w / 2;
            const int64_t ay = std::abs(centre(py) - cy) - h / 2;
            // Well inside, past the band: nothing to draw.
            if (ax < -thickness - radius - kOne && ay < -thickness - radius - kOne) continue;
            const int64_t d = roundedRectDistance(centre(px), centre(py), cx, cy, w / 2, h / 2, radius);
            // Distance to the band between the edge and `thickness` inside it.
            const int64_t band = std::abs(d + thickness / 2) - thickness / 2;
            const uint32_t a = coverage(band);
            if (a != 0) blend(px, py, c, scaled(a, alpha));
        }
    }
}

void Canvas::disc(Fixed cx, Fixed cy, Fixed r, Color c, uint32_t alpha) {
    const Rect b = box(cx - r, cy - r, cx + r, cy + r);
    const int64_t ox = cx + originX_ * kOne;
    const int64_t oy = cy + originY_ * kOne;
    // Comparing squares leaves only the one-pixel ring around the edge to a square root. A radius
    // below half a pixel has no full interior, and squaring the negative difference would invent
    // one.
    const int64_t inside = r > kOne / 2 ? (r - kOne / 2) * (r - kOne / 2) : 0;
    const int64_t outside = (r + kOne / 2) * static_cast<int64_t>(r + kOne / 2);
    for (int32_t py = b.y; py < b.y + b.height; ++py) {
        const int64_t dy = centre(py) - oy;
        for (int32_t px = b.x; px < b.x + b.width; ++px) {
            const int64_t dx = centre(px) - ox;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 >= outside) continue;
            const uint32_t a = d2 <= inside ? 256u : coverage(length(dx, dy) - r);
            if (a != 0) blend(px, py, c, scaled(a, alpha));
        }
    }
}

// r is the middle of the stroke. A span of 0 draws the whole ring, since a full turn wraps to 0 in
// Angle (degrees(360) is 0); a caller that wants an empty arc has to skip the call.
void Canvas::arc(Fixed cx, Fixed cy, Fixed r, Fixed thickness, Angle from, Angle span, Color c,
                 uint32_t alpha) {
    const Fixed outer = r + thickness / 2;
    const Rect b = box(cx - outer, cy - outer, cx + outer, cy + outer);
    const int64_t ox = cx + originX_ * kOne;
    const int64_t oy = cy + originY_ * kOne;
    const int64_t outerLimit = static_cast<int64_t>(outer + kOne) * (outer + kOne);
    const int64_t innerEdge = std::max<int64_t>(r - thickness / 2 - kOne, 0);
    const int64_t innerLimit = innerEdge * innerEdge;
    for (int32_t py = b.y; py < b.y + b.height; ++py) {
        const int64_t dy = centre(py) - oy;
        for (int32_t px = b.x; px < b.x + b.width; ++px) {
            const int64_t dx = centre(px) - ox;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 >= outerLimit || d2 < innerLimit) continue;
            int64_t d = std::abs(length(dx, dy) - r) - thickness / 2;
            if (span != 0) {
                // Beyond either end: the distance along the circle, in fixed point
                // (a turn is 2 pi r; 411775 is 2 pi in 1/65536).
                const Angle rel = angleOf(dx, dy) - from;
                // rel wraps as angles do, so an arc across 12 o'clock needs no special case. along
                // is negative within the span and positive beyond it. From 350 degrees with a span
                // of 20, a pixel at 355 has rel 5 and along -5; one at 15 has rel 25 and along 5,
                // the smaller of 5 and 335.
                int64_t along;
                if (rel <= span) {
                    along = -static_cast<int64_t>(std::min(rel, span - rel));
                } else {
                    along = std::min<uint32_t>(rel - span, 0u - rel);
                }
                const int64_t alongPixels = ((along * r) >> 16) * 411775 >> 16;
                d = std::max(d, alongPixels);
            }
            const uint32_t a = coverage(d);
            if (a != 0) blend(px, py, c, scaled(a, alpha));
        }
    }
}

void Canvas::line(Fixed x0, Fixed y0, Fixed x1, Fixed y1, Fixed thickness, Color c, uint32_t alpha) {
    const Fixed half = thickness / 2;
    const Rect b = box(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
                       std::max(y0, y1) + half);
    const int64_t ax = x0 + originX_ * kOne;
    const int64_t ay = y0 + originY_ * kOne;
    const int64_t ex = x1 - x0;
    const int64_t ey = y1 - y0;
    const int64_t lengthSquared = ex * ex + ey * ey;
    // Pixels farther than the stroke's half width and a pixel from the line through the segment
    // are skipped without a square root: |cross product| is the distance times the length.
    const int64_t reach = (half + kOne) * static_cast<int64_t>(squareRoot(static_cast<uint64_t>(lengthSquared)) + 1);
    for (int32_t py = b.y; py < b.y + b.height; ++py) {
        const int64_t vy = centre(py) - ay;
        for (int32_t px = b.x; px < b.x + b.width; ++px) {
            const int64_t vx = centre(px) - ax;
            const int64_t cross = vx * ey - vy * ex;
            if (cross > reach || cross < -reach) continue;
            // The nearest point of the segment, as a fraction t of it in 1/65536.
            int64_t t = lengthSquared > 0 ? ((vx * ex + vy * ey) << 16) / lengthSquared : 0;
            // Clamping makes the ends round, as pixels past an end measure to the end point
            // itself; a segment of length 0 becomes a dot as wide as the thickness.
            t = std::clamp<int64_t>(t, 0, 65536);
            const int64_t d = length(vx - ((ex * t) >> 16), vy - ((ey * t) >> 16)) - half;
            const uint32_t a = coverage(d);
            if (a != 0) blend(px, py, c, scaled(a, alpha));
        }
    }
}

void Canvas::glow(Fixed cx, Fixed cy, Fixed radius, Color c, uint32_t strength) {
    // Rejecting a radius of 0 or less also keeps limit, the divisor below, above zero.
    if (strength == 0 || radius <= 0) return;
    const Rect b = box(cx - radius, cy - radius, cx + radius, cy + radius);
    const int64_t ox = cx + originX_ * kOne;
    const int64_t oy = cy + originY_ * kOne;
    const int64_t limit = static_cast<int64_t>(radius) * radius;
    for (int32_t py = b.y; py < b.y + b.height; ++py) {
        const int64_t dy = centre(py) - oy;
        for (int32_t px = b.x; px < b.x + b.width; ++px) {
            const int64_t dx = centre(px) - ox;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 >= limit) continue;
            // (1 - d^2/R^2)^2: a soft light, brightest at the centre, with no square root.
            const int64_t rest = 256 - (d2 << 8) / limit;
            // The light fades out towards the radius, so no edge ramp is needed. Halfway out, rest
            // is 256 - 64 = 192, and a strength of 256 gives 192 * 192 / 256 = 144.
            const uint32_t a = static_cast<uint32_t>((rest * rest >> 8) * strength >> 8);
            if (a != 0) blend(px, py, c, a);
        }
    }
}

}  // namespace editor
