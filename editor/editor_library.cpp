// The editor library's entry: velvetron_editor_api, the calls a binding makes on an editor (the
// face over a model of the effect's parameters, shown in the X window), and the edits it hears
// passed on to the binding's host record.
#include <new>

#include "editor/editor_link.h"
#include "editor/face.h"
#include "editor/x11_window.h"
#include "effect/velvetron.h"

namespace {

// One open view. What an edit changes is already stored in the face or its model when the report
// arrives, so the overrides keep nothing and only forward to the host's record, skipping a
// callback that is null.
class Editor final : public editor::FaceEdits {
public:
    // The face's constructor looks its parameters up in the model, so model must stay declared
    // before face: members are built in declaration order.
    explicit Editor(const VelvetronEditorHost& host) : host(host), face(model, *this) {}
    // Runs before the members are destroyed, so the window goes while the face it was given still
    // exists. After a failed open the pointer is null and the delete does nothing.
    ~Editor() { delete window; }

    void beginEdit(int32_t index) override {
        if (host.beginEdit != nullptr) host.beginEdit(host.context, index);
    }
    void performEdit(int32_t index, float normalised) override {
        if (host.performEdit != nullptr) host.performEdit(host.context, index, normalised);
    }
    void endEdit(int32_t index) override {
        if (host.endEdit != nullptr) host.endEdit(host.context, index);
    }
    void selectPreset(int32_t preset) override {
        if (host.selectPreset != nullptr) host.selectPreset(host.context, preset);
    }

    // A copy, so the caller's record may go once open returns; what context points to must still
    // outlive the editor.
    VelvetronEditorHost host;
    // Holds the values the face shows; it never processes audio.
    Velvetron model;
    editor::Face face;
    editor::X11Window* window = nullptr;
};

Editor* from(void* editor) { return static_cast<Editor*>(editor); }

void* open(uint64_t parent, double scale, const VelvetronEditorHost* host) {
    if (host == nullptr) return nullptr;
    Editor* e = new (std::nothrow) Editor(*host);
    if (e == nullptr) return nullptr;
    // The calls below use window without testing it, so an editor that got none is deleted here
    // and not handed out.
    e->window = editor::X11Window::open(parent, scale, e->face);
    if (e->window == nullptr) {
        delete e;
        return nullptr;
    }
    return e;
}

void close(void* editor) { delete from(editor); }

// A null editor gives 0 by 0, and either result pointer may be null.
void getSize(void* editor, uint32_t* width, uint32_t* height) {
    uint32_t w = 0;
    uint32_t h = 0;
    if (editor != nullptr) from(editor)->window->size(w, h);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

void setSize(void* editor, uint32_t width, uint32_t height) {
    if (editor != nullptr) from(editor)->window->setSize(width, height);
}

void setScale(void* editor, double scale) {
    if (editor != nullptr) from(editor)->window->setScale(scale);
}

int fileDescriptor(void* editor) { return editor != nullptr ? from(editor)->window->fileDescriptor() : -1; }

void idle(void* editor) {
    if (editor != nullptr) from(editor)->window->idle();
}

// The face's setValue reports no edit, so a value from the host is not echoed back to it.
void setParameter(void* editor, int32_t index, float normalised) {
    if (editor != nullptr) from(editor)->face.setValue(index, normalised);
}

void setPreset(void* editor, int32_t preset) {
    if (editor != nullptr) from(editor)->face.setPreset(preset);
}

uint64_t window(void* editor) { return editor != nullptr ? from(editor)->window->window() : 0; }

// Filled by position, in the field order of VelvetronEditorApi. close and idle have the same type,
// so swapping them would still compile.
constexpr VelvetronEditorApi kApi = {kVelvetronEditorApiVersion,
                                     open,
                                     close,
                                     getSize,
                                     setSize,
                                     setScale,
                                     fileDescriptor,
                                     idle,
                                     setParameter,
                                     setPreset,
                                     window};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VelvetronEditorApi* velvetron_editor_api(void) {
    return &kApi;
}
