// Writes editor/glyph_table.cpp: the face's text styles rasterised by FreeType from Debian's
// fonts-dejavu-core at each scale step, as one hexadecimal coverage digit per pixel. Run at
// development time only (the editor library never links FreeType); a test runs it again and
// compares its output with the checked-in table.
//
//   velvetron-glyph-table FONT_DIR > editor/glyph_table.cpp
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Style {
    const char* name;
    const char* file;
    int basePixels;
    const char* characters;  // null: printable ASCII
};

constexpr Style kStyles[] = {
    {"Small", "DejaVuSans.ttf", 9, nullptr},
    {"Label", "DejaVuSans-Bold.ttf", 11, nullptr},
    {"Value", "DejaVuSans.ttf", 12, nullptr},
    {"Title", "DejaVuSans-Bold.ttf", 20, " ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
};
constexpr int kScaleHalves[] = {2, 3, 4};

std::string characterSet(const Style& style) {
    if (style.characters != nullptr) return style.characters;
    std::string all;
    for (int c = 32; c < 127; ++c) all += static_cast<char>(c);
    return all;
}

std::string literal(char c) {
    if (c == '\'' || c == '\\') return std::string("'\\") + c + "'";
    return std::string("'") + c + "'";
}

bool writeFont(FT_Library library, const std::string& folder, const Style& style, int step,
               std::string& out) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, (folder + "/" + style.file).c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "velvetron-glyph-table: cannot open %s/%s\n", folder.c_str(), style.file);
        return false;
    }
    // Sizes in 1/64 pixel, so that 1.5 times an odd size is exact.
    const FT_F26Dot6 size = style.basePixels * 64 * kScaleHalves[step] / 2;
    FT_Set_Char_Size(face, 0, size, 72, 72);
    const std::string name = std::string("k") + style.name + std::to_string(step);
    std::string glyphs = "constexpr Glyph " + name + "Glyphs[] = {\n";
    std::string coverage = "constexpr char " + name + "Coverage[] =\n";
    uint32_t offset = 0;
    int ascent = 0;
    const std::string characters = characterSet(style);
    for (const char c : characters) {
        if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
            std::fprintf(stderr, "velvetron-glyph-table: no glyph for '%c'\n", c);
            FT_Done_Face(face);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (c == 'H') ascent = slot->bitmap_top;
        char line[160];
        std::snprintf(line, sizeof line, "    {%s, %ld, %d, %d, %u, %u, %u},\n", literal(c).c_str(),
                      static_cast<long>(slot->advance.x), slot->bitmap_left, slot->bitmap_top,
                      bitmap.width, bitmap.rows, offset);
        glyphs += line;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            std::string digits;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const unsigned value = bitmap.buffer[row * bitmap.pitch + column];
                // 0..255 to 0..15, rounded.
                digits += "0123456789abcdef"[(value * 15 + 127) / 255];
            }
            coverage += "    \"" + digits + "\"";
            coverage += row == 0 ? std::string("  // ") + (c == '\\' ? "backslash" : std::string(1, c)) + "\n" : "\n";
        }
        offset += bitmap.width * bitmap.rows;
    }
    coverage += "    \"\";\n";
    glyphs += "};\n";
    const int lineHeight = static_cast<int>((face->size->metrics.height + 63) / 64);
    FT_Done_Face(face);
    out += glyphs + coverage;
    out += "constexpr GlyphFont " + name + " = {" + name + "Glyphs, " +
           std::to_string(characters.size()) + ", " + name + "Coverage, " + std::to_string(ascent) +
           ", " + std::to_string(lineHeight) + "};\n\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velvetron-glyph-table FONT_DIR > editor/glyph_table.cpp\n");
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 1;
    std::string out =
        "// The face's glyphs: DejaVu Sans and DejaVu Sans Bold (fonts-dejavu-core; Bitstream Vera\n"
        "// license with public-domain changes) rasterised by tools/glyph_table_generator.cpp.\n"
        "// Generated: do not edit; run the generator again instead.\n"
        "#include \"editor/glyphs.h\"\n\nnamespace editor {\nnamespace {\n\n";
    for (const Style& style : kStyles)
        for (int step = 0; step < 3; ++step)
            if (!writeFont(library, argv[1], style, step, out)) return 1;
    out += "constexpr const GlyphFont* kFonts[kTextStyleCount][kScaleStepCount] = {\n";
    for (const Style& style : kStyles) {
        const std::string name = std::string("&k") + style.name;
        out += "    {" + name + "0, " + name + "1, " + name + "2},\n";
    }
    out += "};\n\n}  // namespace\n\n"
           "const GlyphFont& glyphFont(TextStyle style, int scaleStep) {\n"
           "    return *kFonts[static_cast<int>(style)][scaleStep];\n}\n\n}  // namespace editor\n";
    FT_Done_FreeType(library);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
