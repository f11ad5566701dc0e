// Cost of the editor's drawing: a full redraw of the face at each scale, and the frame of an open
// editor whose meters move (what it draws about 30 times a second while audio plays: the VU
// panel and the lamp, nothing else). The share of one core at 30 frames a second is reported
// beside the time per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "editor/face.h"
#include "effect/velvetron.h"
#include "tools/face_states.h"

namespace {

// Frames a second one core could draw; 30 of them take 3000 / frames_per_s percent of it.
void reportShare(benchmark::State& state) {
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void fullRedraw(benchmark::State& state) {
    Velvetron model;
    face_states::QuietEdits edits;
    editor::Face face(model, edits);
    face.setScaleStep(static_cast<int>(state.range(0)));
    face_states::find("meters-moving")->apply(model, face);
    std::vector<uint32_t> pixels(static_cast<size_t>(face.width()) * face.height());
    editor::Canvas canvas(pixels.data(), face.width(), face.height(), face.width());
    for (auto _ : state) {
        face.paint(canvas);
        benchmark::DoNotOptimize(pixels.data());
    }
    reportShare(state);
}
BENCHMARK(fullRedraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void movingMeters(benchmark::State& state) {
    Velvetron model;
    face_states::QuietEdits edits;
    editor::Face face(model, edits);
    face.setScaleStep(static_cast<int>(state.range(0)));
    face_states::find("meters-moving")->apply(model, face);
    std::vector<uint32_t> pixels(static_cast<size_t>(face.width()) * face.height());
    editor::Canvas canvas(pixels.data(), face.width(), face.height(), face.width());
    face.paint(canvas);
    face.takeDirty();
    int frame = 0;
    for (auto _ : state) {
        // A reading that moves every frame, as with music playing.
        ++frame;
        face_states::setPlain(model, face, "VU", -12.0f + static_cast<float>(frame % 13));
        face_states::setPlain(model, face, "Tube Glow", static_cast<float>(frame % 10) * 0.1f);
        // As the window draws it: each changed part apart.
        std::array<editor::Rect, editor::Face::kMaxDirty> parts;
        const int32_t count = face.takeDirty(parts);
        for (int32_t i = 0; i < count; ++i) {
            canvas.setClip(parts[i]);
            face.paint(canvas);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    reportShare(state);
}
BENCHMARK(movingMeters)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
