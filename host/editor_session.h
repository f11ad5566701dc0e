// One open editor (editor/editor_link.h) as both the VST 3 view and the CLAP gui drive it: opens
// it into the host's window at the host's scale and size, and keeps it in step with the effect.
// Every value reaches the face the same way, whatever moved it (the host's automation, a preset,
// a restored state, a generic view, a readout the audio thread measured): the effect's cells are
// read on each timer tick and what changed is sent, so no path can be forgotten and the audio
// thread is never asked for anything. UI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "editor/editor_link.h"
#include "framework/plugin.h"

namespace host {

class EditorSession {
public:
    explicit EditorSession(const VelvetronEditorApi& api) : api(api) {}
    ~EditorSession() { close(); }
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // False when no editor could be opened (no display, say). `host` outlives the editor.
    bool open(uint64_t parent, const VelvetronEditorHost& host, const zar::Plugin& effect);
    void close();
    bool isOpen() const { return editor != nullptr; }

    // The editor's size; before it opens, the size it is expected to ask for.
    void size(uint32_t& width, uint32_t& height) const;
    // The host's size for the window, kept for an editor not open yet.
    void resize(uint32_t width, uint32_t height);
    // A host's scale (1 or 100 for 100 %); false when unusable.
    bool setScale(double hostScale);

    // The X connection's descriptor (-1 when closed or none).
    int fileDescriptor() const;
    // The descriptor is readable: the editor handles its events.
    void handleEvents();
    // The timer: what changed in the effect goes to the face, then the editor redraws if due.
    void tick(const zar::Plugin& effect);

private:
    void sendChanges(const zar::Plugin& effect, bool everything);

    const VelvetronEditorApi& api;
    void* editor = nullptr;
    double scale = 0.0;  // 0: the X server's setting
    uint32_t hostWidth = 0;
    uint32_t hostHeight = 0;
    std::array<float, zar::kMaxParameters> sent{};
    int32_t sentPreset = -1;
};

}  // namespace host
