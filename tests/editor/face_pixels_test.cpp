// Golden pixels: a hash of the face's buffer for a table of states at each scale, the same on
// every processor the plug-in is built for (the painter computes with integers only). A change of
// looks changes these on purpose; any other change of them is a fault.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <vector>

#include "editor/face.h"
#include "editor/inline_meters.h"
#include "effect/velvetron.h"
#include "tools/face_states.h"

namespace {

uint64_t fnv1a(const std::vector<uint32_t>& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (const uint32_t p : pixels)
        for (int b = 0; b < 4; ++b) {
            h ^= (p >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    return h;
}

std::vector<uint32_t> draw(const char* state, int scaleStep, int32_t& width, int32_t& height) {
    Velvetron model;
    face_states::QuietEdits edits;
    editor::Face face(model, edits);
    face.setScaleStep(scaleStep);
    face_states::find(state)->apply(model, face);
    width = face.width();
    height = face.height();
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xdeadbeefu);
    editor::Canvas canvas(pixels.data(), width, height, width);
    face.paint(canvas);
    return pixels;
}

struct Golden {
    const char* state;
    int scaleStep;
    uint64_t hash;
};

constexpr Golden kGolden[] = {
    {"defaults", 0, 0xc8a9c870ba651bfcull},
    {"defaults", 1, 0xb96b014cc124f62bull},
    {"defaults", 2, 0x6e4ea993566d4dd2ull},
    {"beast", 0, 0xbbbe42a7af24cfb2ull},
    {"power-off", 0, 0x66f99c727f339b39ull},
    {"preset", 0, 0xce32e7a34055d2faull},
    {"preset-changed", 0, 0x57fda7e02070fe40ull},
    {"meters-full", 0, 0xa955585ce18207eull},
    {"meters-full", 2, 0x7614980bec51a0d0ull},
    {"meters-moving", 1, 0x18f2cd797eb3e58full},
    {"preset-menu", 0, 0x9c70e43768710003ull},
    {"typing", 2, 0xc83970ef38d289f8ull},
};

TEST(FacePixels, EachStateDrawsItsGoldenPixels) {
    for (const Golden& g : kGolden) {
        int32_t width = 0;
        int32_t height = 0;
        const std::vector<uint32_t> pixels = draw(g.state, g.scaleStep, width, height);
        EXPECT_EQ(fnv1a(pixels), g.hash) << g.state << " at scale step " << g.scaleStep << ": "
                                         << std::hex << "0x" << fnv1a(pixels) << "ull";
    }
}

// The whole buffer is painted (no pixel keeps what was there before) and the sizes follow the
// scale: 640 x 352 at 1, 960 x 528 at 1.5, 1280 x 704 at 2.
TEST(FacePixels, EveryPixelIsPaintedAtEveryScale) {
    constexpr int32_t kSizes[3][2] = {{640, 352}, {960, 528}, {1280, 704}};
    for (int step = 0; step < 3; ++step) {
        int32_t width = 0;
        int32_t height = 0;
        const std::vector<uint32_t> pixels = draw("defaults", step, width, height);
        EXPECT_EQ(width, kSizes[step][0]);
        EXPECT_EQ(height, kSizes[step][1]);
        size_t unpainted = 0;
        for (const uint32_t p : pixels) unpainted += p == 0xdeadbeefu || (p >> 24) != 0;
        EXPECT_EQ(unpainted, 0u) << "scale step " << step;
    }
}

// Painting only what changed gives the same pixels as painting everything.
TEST(FacePixels, DirtyRegionRepaintEqualsFullPaint) {
    Velvetron model;
    face_states::QuietEdits edits;
    editor::Face face(model, edits);
    face.setScaleStep(1);
    std::vector<uint32_t> pixels(static_cast<size_t>(face.width()) * face.height());
    editor::Canvas canvas(pixels.data(), face.width(), face.height(), face.width());
    canvas.setClip(face.takeDirty());
    face.paint(canvas);
    EXPECT_TRUE(face.takeDirty().empty());
    // The meters alone move: only where the needle was and is, the lamp and their texts are
    // drawn again, apart.
    face_states::setPlain(model, face, "VU", -1.0f);
    face_states::setPlain(model, face, "Tube Glow", 0.8f);
    std::array<editor::Rect, editor::Face::kMaxDirty> parts;
    const int32_t count = face.takeDirty(parts);
    EXPECT_GE(count, 2);
    int32_t area = 0;
    for (int32_t i = 0; i < count; ++i) {
        area += parts[i].width * parts[i].height;
        canvas.setClip(parts[i]);
        face.paint(canvas);
    }
    EXPECT_LT(area, face.width() * face.height() / 4);
    face_states::setPlain(model, face, "De-Ess", 4.0f);
    canvas.setClip(face.takeDirty());
    face.paint(canvas);

    std::vector<uint32_t> whole(pixels.size());
    editor::Canvas fresh(whole.data(), face.width(), face.height(), face.width());
    face.paint(fresh);
    EXPECT_EQ(pixels, whole);
}

// The readouts alone, as the LV2 library draws them in a host's mixer strip.
TEST(FacePixels, InlineMetersDrawTheirGoldenPixels) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t vu256;
        int32_t glow65536;
        uint64_t hash;
    };
    constexpr Case kCases[] = {
        {120, 40, -20 * 256, 0, 0x5572ab84c0b74a67ull},
        {120, 40, 3 * 256, 65536, 0x93aca7d2a6d6542full},
        {96, 24, -3 * 256, 32768, 0xb96d57e4ab22fa37ull},
    };
    for (const Case& c : kCases) {
        std::vector<uint32_t> pixels(static_cast<size_t>(c.width) * c.height, 0xdeadbeefu);
        editor::Canvas canvas(pixels.data(), c.width, c.height, c.width);
        editor::paintInlineMeters(canvas, c.width, c.height, c.vu256, c.glow65536);
        EXPECT_EQ(fnv1a(pixels), c.hash) << c.width << "x" << c.height << " vu " << c.vu256 << ": 0x"
                                         << std::hex << fnv1a(pixels) << "ull";
    }
}

}  // namespace
