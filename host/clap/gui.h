// The gui extension: the editor (editor_session.h) embedded in the host's X11 window (the "x11"
// API, never floating), sized and scaled by the host (set_scale's 1 or 100 both 100 %), driven by
// the host's posix-fd-support (the X connection's descriptor) and timer-support (about 30 Hz).
// The user's edits go out as gesture begin, value and gesture end events in the next process
// or flush (edit_queue.h), and the host is asked for a flush so that they arrive while it is not
// processing too; the value itself takes effect at once, as the host does not send it back.
#pragma once

#include <cstdint>

#include "editor/editor_link.h"
#include "host/clap/clap_abi.h"
#include "host/clap/edit_queue.h"
#include "host/editor_session.h"

namespace host::clapbinding {

class Instance;

class Gui {
public:
    // Null when there is no editor (editor_library.h) or no memory.
    static Gui* create(Instance& instance);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    bool setScale(double scale);
    void size(uint32_t& width, uint32_t& height) const;
    void adjustSize(uint32_t& width, uint32_t& height) const;
    bool setSize(uint32_t width, uint32_t height);
    bool setParent(unsigned long window);
    bool show();
    bool hide();
    void onDescriptor(int fd);
    void onTimer(clap::Id timer);

private:
    Gui(Instance& instance, const VelvetronEditorApi& api);

    bool open();
    void close();
    void startWatching();
    void stopWatching();
    bool askHostForSize(uint32_t width, uint32_t height);
    void queue(const EditorEdit& edit);

    static void beginEdit(void* context, int32_t index);
    static void performEdit(void* context, int32_t index, float normalised);
    static void endEdit(void* context, int32_t index);
    static void selectPreset(void* context, int32_t preset);
    static bool requestResize(void* context, uint32_t width, uint32_t height);

    Instance& instance;
    EditorSession session;
    VelvetronEditorHost editorHost{};
    const clap::HostGui* hostGui = nullptr;
    const clap::HostPosixFdSupport* hostDescriptors = nullptr;
    const clap::HostTimerSupport* hostTimers = nullptr;
    const clap::HostParams* hostParams = nullptr;
    unsigned long parent = 0;
    int watchedDescriptor = -1;
    clap::Id timer = clap::kInvalidId;
    bool timing = false;
    // The size the host last heard of or gave, and whether it chose one itself.
    uint32_t hostWidth = 0;
    uint32_t hostHeight = 0;
    bool hostChoseSize = false;
};

// The extensions' records (gui.cpp).
extern const clap::PluginGui kGui;
extern const clap::PluginPosixFdSupport kPosixFdSupport;
extern const clap::PluginTimerSupport kTimerSupport;

}  // namespace host::clapbinding
