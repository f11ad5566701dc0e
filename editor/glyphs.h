// The face's text: glyphs of DejaVu Sans (fonts-dejavu-core) rasterised once, at each text style's
// size for each scale step, into a table (glyph_table.cpp, written by
// tools/glyph_table_generator.cpp). Coverage is one hexadecimal digit per pixel (0 empty, f full),
// so the table reads the same everywhere and draws the same pixels on every processor.
#pragma once

#include <cstdint>

namespace editor {

enum class TextStyle : uint8_t {
    Small,  // scale numbers of the meter
    Label,  // control names
    Value,  // values, the preset menu
    Title,  // the name on the face (capitals and spaces only)
};
constexpr int kTextStyleCount = 4;

// The scales the face is drawn at: 1, 1.5 and 2, in halves.
constexpr int kScaleStepCount = 3;
constexpr int scaleHalves(int step) { return step + 2; }

struct Glyph {
    uint8_t code;      // the character (ASCII)
    int16_t advance;   // pen advance in 1/64 pixel
    int8_t left;       // from the pen to the bitmap's left column
    int8_t top;        // from the baseline up to the bitmap's top row
    uint8_t width;
    uint8_t height;
    uint32_t offset;   // of the first pixel in the font's coverage digits
};

struct GlyphFont {
    const Glyph* glyphs;  // sorted by code
    int32_t count;
    const char* coverage;
    int16_t ascent;       // pixels above the baseline of the tallest capitals
    int16_t lineHeight;
};

// The font of a style at a scale step (0, 1, 2 for 1, 1.5, 2).
const GlyphFont& glyphFont(TextStyle style, int scaleStep);
// The glyph of a character, or null when the font has none.
const Glyph* findGlyph(const GlyphFont& font, char c);

}  // namespace editor
