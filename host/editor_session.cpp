#include "host/editor_session.h"

#include <cstring>

#include "host/editor_library.h"

namespace host {

bool EditorSession::open(uint64_t parent, const VelvetronEditorHost& host, const zar::Plugin& effect) {
    if (editor != nullptr || parent == 0) return false;
    editor = api.open(parent, scale, &host);
    if (editor == nullptr) return false;
    uint32_t width = 0;
    uint32_t height = 0;
    api.getSize(editor, &width, &height);
    rememberEditorSize(scale, width, height);
    // A host that sized the window before it existed: the face fills what it was given.
    if (hostWidth != 0 && hostHeight != 0 && (hostWidth != width || hostHeight != height))
        api.setSize(editor, hostWidth, hostHeight);
    sendChanges(effect, true);
    return true;
}

void EditorSession::close() {
    if (editor == nullptr) return;
    api.close(editor);
    editor = nullptr;
}

void EditorSession::size(uint32_t& width, uint32_t& height) const {
    if (editor != nullptr) {
        api.getSize(editor, &width, &height);
        return;
    }
    expectedEditorSize(scale, width, height);
}

void EditorSession::resize(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return;
    hostWidth = width;
    hostHeight = height;
    if (editor != nullptr) api.setSize(editor, width, height);
}

bool EditorSession::setScale(double hostScale) {
    const double value = editorScaleOf(hostScale);
    if (value == 0.0) return false;
    scale = value;
    // The window's size follows the scale: the host's old size no longer holds.
    hostWidth = hostHeight = 0;
    if (editor != nullptr) {
        api.setScale(editor, value);
        uint32_t width = 0;
        uint32_t height = 0;
        api.getSize(editor, &width, &height);
        rememberEditorSize(scale, width, height);
    }
    return true;
}

int EditorSession::fileDescriptor() const { return editor != nullptr ? api.fileDescriptor(editor) : -1; }

void EditorSession::handleEvents() {
    if (editor != nullptr) api.idle(editor);
}

void EditorSession::tick(const zar::Plugin& effect) {
    if (editor == nullptr) return;
    sendChanges(effect, false);
    api.idle(editor);
}

// Compared by the bits, so that a value is sent once however it compares (a NaN never sits in
// a cell, but -0 may).
void EditorSession::sendChanges(const zar::Plugin& effect, bool everything) {
    const int32_t count = effect.numParameters() < zar::kMaxParameters ? effect.numParameters()
                                                                       : zar::kMaxParameters;
    for (int32_t i = 0; i < count; ++i) {
        const float value = effect.getParameter(i);
        float& last = sent[static_cast<size_t>(i)];
        if (!everything && std::memcmp(&value, &last, sizeof value) == 0) continue;
        last = value;
        api.setParameter(editor, i, value);
    }
    // The first preset is also where an effect starts before any is loaded: until the number
    // changes, the face is told of none and finds the preset its values match, if any.
    const int32_t preset = effect.currentProgram.load(std::memory_order_relaxed);
    if (everything) {
        sentPreset = preset;
        api.setPreset(editor, preset == 0 ? -1 : preset);
    } else if (preset != sentPreset) {
        sentPreset = preset;
        api.setPreset(editor, preset);
    }
}

}  // namespace host
