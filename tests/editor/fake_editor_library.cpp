// A stand-in for the editor library (editor/editor_link.h) in tests without an X server: it
// opens no window, records what the binding tells it, and lets a test act as the user through
// the binding's host record. Its size is not the size a binding guesses before any editor opened,
// so that the correction through the host's resize request is exercised. Its descriptor is a
// pipe's reading end, which a test host can watch.
#include <unistd.h>

#include <cstdint>
#include <new>

#include "editor/editor_link.h"
#include "tests/editor/fake_editor_state.h"

#ifndef FAKE_EDITOR_API_VERSION
#define FAKE_EDITOR_API_VERSION kVelvetronEditorApiVersion
#endif

#ifdef FAKE_EDITOR_NEEDS_MISSING_LIBRARY
// A function of a library that the test does not install beside this one, as libX11 missing.
extern "C" int velvetron_fake_x11_function(void);
#endif

namespace {

FakeEditorLibraryState state;

double effectiveScale(double scale) { return scale > 0.0 ? scale : 1.0; }

void* openEditor(uint64_t parent, double scale, const VelvetronEditorHost* host) {
#ifdef FAKE_EDITOR_NEEDS_MISSING_LIBRARY
    if (velvetron_fake_x11_function() != 0) return nullptr;
#endif
    auto* editor = new (std::nothrow) FakeEditor();
    if (editor == nullptr) return nullptr;
    editor->parent = parent;
    editor->scale = scale;
    editor->host = host;
    editor->width = static_cast<uint32_t>(kFakeEditorWidth * effectiveScale(scale));
    editor->height = static_cast<uint32_t>(kFakeEditorHeight * effectiveScale(scale));
    for (float& value : editor->values) value = -1.0f;
    if (pipe(editor->pipe) != 0) editor->pipe[0] = editor->pipe[1] = -1;
    ++state.opened;
    state.last = editor;
    return editor;
}

void closeEditor(void* e) {
    auto* editor = static_cast<FakeEditor*>(e);
    if (editor->pipe[0] >= 0) ::close(editor->pipe[0]);
    if (editor->pipe[1] >= 0) ::close(editor->pipe[1]);
    if (state.last == editor) state.last = nullptr;
    ++state.closed;
    delete editor;
}

void getSize(void* e, uint32_t* width, uint32_t* height) {
    *width = static_cast<FakeEditor*>(e)->width;
    *height = static_cast<FakeEditor*>(e)->height;
}

void setSize(void* e, uint32_t width, uint32_t height) {
    auto* editor = static_cast<FakeEditor*>(e);
    editor->hostWidth = width;
    editor->hostHeight = height;
}

void setScale(void* e, double scale) {
    auto* editor = static_cast<FakeEditor*>(e);
    editor->scale = scale;
    editor->width = static_cast<uint32_t>(kFakeEditorWidth * effectiveScale(scale));
    editor->height = static_cast<uint32_t>(kFakeEditorHeight * effectiveScale(scale));
}

int fileDescriptor(void* e) { return static_cast<FakeEditor*>(e)->pipe[0]; }

void idle(void* e) { ++static_cast<FakeEditor*>(e)->idles; }

void setParameter(void* e, int32_t index, float normalised) {
    auto* editor = static_cast<FakeEditor*>(e);
    if (index >= 0 && index < kFakeEditorParameters) editor->values[index] = normalised;
    ++editor->valuesReceived;
}

void setPreset(void* e, int32_t preset) { static_cast<FakeEditor*>(e)->preset = preset; }

uint64_t window(void*) { return 0; }

const VelvetronEditorApi api = {FAKE_EDITOR_API_VERSION, openEditor, closeEditor, getSize, setSize,
                                setScale, fileDescriptor, idle, setParameter, setPreset, window};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VelvetronEditorApi* velvetron_editor_api(void) {
    return &api;
}

extern "C" __attribute__((visibility("default"))) FakeEditorLibraryState* velvetron_fake_editor_state(void) {
    return &state;
}
