// The painter's text: glyphs from the table blended at whole pixels, so that a drawing without
// text (the inline display in the plug-in library) does not carry the table.
#include <algorithm>

#include "editor/painter.h"

namespace editor {
namespace {

// The 16 coverage digits of a glyph as alpha of 256.
constexpr uint32_t kDigitAlpha[16] = {0, 17, 34, 51, 68, 85, 102, 119, 137, 154, 171, 188, 205, 222, 239, 256};

uint32_t digitAlpha(char d) {
    return kDigitAlpha[d <= '9' ? d - '0' : d - 'a' + 10];
}

}  // namespace

int32_t Canvas::textWidth(TextStyle style, int scaleStep, const char* s) {
    const GlyphFont& font = glyphFont(style, scaleStep);
    int32_t advance = 0;
    for (; *s != '\0'; ++s)
        if (const Glyph* g = findGlyph(font, *s)) advance += g->advance;
    return (advance + 32) >> 6;
}

int32_t Canvas::text(int32_t x, int32_t baseline, TextStyle style, int scaleStep, const char* s,
                     Color c, Align align) {
    const int32_t width = textWidth(style, scaleStep, s);
    if (align == Align::Centre) x -= width / 2;
    if (align == Align::Right) x -= width;
    const GlyphFont& font = glyphFont(style, scaleStep);
    int32_t pen = 0;  // 1/64 pixel
    for (; *s != '\0'; ++s) {
        const Glyph* g = findGlyph(font, *s);
        if (g == nullptr) continue;
        const int32_t left = x + originX_ + ((pen + 32) >> 6) + g->left;
        const int32_t top = baseline + originY_ - g->top;
        const Rect b = intersection(Rect{left, top, g->width, g->height}, clip_);
        for (int32_t py = b.y; py < b.y + b.height; ++py) {
            const char* row = font.coverage + g->offset + (py - top) * g->width;
            for (int32_t px = b.x; px < b.x + b.width; ++px) {
                const uint32_t a = digitAlpha(row[px - left]);
                if (a != 0) blend(px, py, c, a);
            }
        }
        pen += g->advance;
    }
    return width;
}

const Glyph* findGlyph(const GlyphFont& font, char c) {
    const Glyph* first = font.glyphs;
    const Glyph* last = font.glyphs + font.count;
    const Glyph* g = std::lower_bound(first, last, static_cast<uint8_t>(c),
                                      [](const Glyph& glyph, uint8_t code) { return glyph.code < code; });
    return g != last && g->code == static_cast<uint8_t>(c) ? g : nullptr;
}

}  // namespace editor
