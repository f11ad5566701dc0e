// What passes between a plug-in library and the editor's own library (the only one that links
// X11). A binding loads the editor library (kVelvetronEditorLibraryName, in the same folder as
// the binding's own library file) only when a host asks for a view and finds its one entry,
// velvetron_editor_api; without the library (or without X) the binding reports no editor.
// Plain C records so that the two libraries share no C++ runtime and no exception can pass.
//
// Threads: every call in both directions happens on the host's user-interface thread. The
// binding passes the host's values in; the editor passes the user's edits out. Parameter indexes
// are the framework's table indexes of the effect; values are normalised (0 to 1).
#pragma once

#include <stdint.h>

extern "C" {

// What the editor asks of the binding that opened it.
struct VelvetronEditorHost {
    void* context;
    // One gesture on one control: begin, any number of values, end.
    void (*beginEdit)(void* context, int32_t index);
    void (*performEdit)(void* context, int32_t index, float normalised);
    void (*endEdit)(void* context, int32_t index);
    // The user chose factory preset `preset`; the binding applies it as the format's own
    // program change would, then passes every changed value back through setParameter.
    void (*selectPreset)(void* context, int32_t preset);
    // The editor would like this size in pixels; null when the host cannot resize. True when the
    // host took it.
    bool (*requestResize)(void* context, uint32_t width, uint32_t height);
};

struct VelvetronEditorApi {
    // kVelvetronEditorApiVersion of the library; a binding refuses any other.
    uint32_t version;
    // Opens the editor as a child of the X window `parent` at `scale` (1, 1.5, 2; 0 asks the X
    // server's Xft.dpi). Null when no display can be opened.
    void* (*open)(uint64_t parent, double scale, const VelvetronEditorHost* host);
    void (*close)(void* editor);
    // Size in pixels at the current scale.
    void (*getSize)(void* editor, uint32_t* width, uint32_t* height);
    // The host's size for the window: the face fills it (centred or scaled).
    void (*setSize)(void* editor, uint32_t width, uint32_t height);
    void (*setScale)(void* editor, double scale);
    // The X connection's descriptor, for a host run loop to watch; -1 when none.
    int (*fileDescriptor)(void* editor);
    // Handles pending X events and redraws when due; call on the descriptor's readiness and
    // from a timer about 30 times a second.
    void (*idle)(void* editor);
    // A value from the host: automation, a preset, a state, a readout.
    void (*setParameter)(void* editor, int32_t index, float normalised);
    // The factory preset the host last loaded (-1 when none).
    void (*setPreset)(void* editor, int32_t preset);
    // The editor's own X window, for formats that hand it to the host (LV2's widget); 0 when
    // none. Added after the first version's fields, which keep their places.
    uint64_t (*window)(void* editor);
};

// The editor library's only entry besides its LV2 UI descriptor.
const VelvetronEditorApi* velvetron_editor_api(void);
typedef const VelvetronEditorApi* (*VelvetronEditorEntry)(void);

}

constexpr uint32_t kVelvetronEditorApiVersion = 1;
constexpr const char* kVelvetronEditorEntryName = "velvetron_editor_api";
constexpr const char* kVelvetronEditorLibraryName = "Velvetron-ui.so";
