// What the stand-in editor library (fake_editor_library.cpp) records, read by the tests through
// its velvetron_fake_editor_state entry.
#pragma once

#include <cstdint>

#include "editor/editor_link.h"

constexpr uint32_t kFakeEditorWidth = 400;
constexpr uint32_t kFakeEditorHeight = 250;
constexpr int32_t kFakeEditorParameters = 16;

struct FakeEditor {
    uint64_t parent = 0;
    double scale = 0.0;
    const VelvetronEditorHost* host = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    // The host's size for the window (0 until it gives one).
    uint32_t hostWidth = 0;
    uint32_t hostHeight = 0;
    float values[kFakeEditorParameters] = {};
    int32_t valuesReceived = 0;
    int32_t preset = -2;
    int pipe[2] = {-1, -1};
    int idles = 0;
};

struct FakeEditorLibraryState {
    int opened = 0;
    int closed = 0;
    FakeEditor* last = nullptr;
};

using FakeEditorStateEntry = FakeEditorLibraryState* (*)();
