// Draws the editor's face in a named state (tools/face_states.h) at a scale step into a binary
// PPM file, the same pixels the editor shows in a host: for the README's picture and for tests
// that compare a host's screenshot with it.
//
//   velvetron-face-picture OUT.ppm STATE [SCALE_STEP]     (0, 1, 2 for 1, 1.5, 2)
//   velvetron-face-picture --list
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "editor/face.h"
#include "effect/velvetron.h"
#include "tools/face_states.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (const face_states::State& s : face_states::kStates) std::printf("%s\n", s.name);
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: velvetron-face-picture OUT.ppm STATE [SCALE_STEP]\n");
        return 2;
    }
    const face_states::State* state = face_states::find(argv[2]);
    if (state == nullptr) {
        std::fprintf(stderr, "velvetron-face-picture: no state %s (--list shows them)\n", argv[2]);
        return 2;
    }
    Velvetron model;
    face_states::QuietEdits edits;
    editor::Face face(model, edits);
    face.setScaleStep(argc == 4 ? std::atoi(argv[3]) : 0);
    state->apply(model, face);
    std::vector<uint32_t> pixels(static_cast<size_t>(face.width()) * face.height());
    editor::Canvas canvas(pixels.data(), face.width(), face.height(), face.width());
    face.paint(canvas);
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "velvetron-face-picture: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", face.width(), face.height());
    for (const uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
