// The editor's view: an IPlugView that embeds the editor library's window (editor_session.h) in
// the host's X11 window (X11EmbedWindowID), sized and scaled by the host, and driven by the
// host's run loop, asked of the IPlugFrame: the X connection's descriptor and a timer of about
// 30 Hz. What the user does on the face reaches the host as the controller's own edits
// (beginEdit, performEdit, endEdit), so that a host records them as automation.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/editor_link.h"
#include "host/editor_session.h"
#include "host/vst3/vst3_abi.h"

namespace host::vst3binding {

class Component;

class View final : public vst3::IPlugView,
                   public vst3::IPlugViewContentScaleSupport,
                   public vst3::Linux::IEventHandler,
                   public vst3::Linux::ITimerHandler {
public:
    // The view a host asks for by `name`, holding one reference; null when there is no such
    // view or no editor (editor_library.h).
    static View* create(Component& component, vst3::FIDString name);

    // FUnknown
    vst3::tresult queryInterface(const char* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // IPlugView
    vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult attached(void* parent, vst3::FIDString type) override;
    vst3::tresult removed() override;
    vst3::tresult onWheel(float distance) override;
    vst3::tresult onKeyDown(vst3::char16 key, int16_t keyCode, int16_t modifiers) override;
    vst3::tresult onKeyUp(vst3::char16 key, int16_t keyCode, int16_t modifiers) override;
    vst3::tresult getSize(vst3::ViewRect* size) override;
    vst3::tresult onSize(vst3::ViewRect* newSize) override;
    vst3::tresult onFocus(vst3::TBool state) override;
    vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult canResize() override;
    vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

    // IPlugViewContentScaleSupport: 1 (or 100) is 100 %.
    vst3::tresult setContentScaleFactor(float factor) override;

    // The run loop's calls.
    void onFDIsSet(vst3::Linux::FileDescriptor fd) override;
    void onTimer() override;

    View(const View&) = delete;
    View& operator=(const View&) = delete;

private:
    View(Component& component, const VelvetronEditorApi& api);
    ~View();

    void startRunLoop();
    void stopRunLoop();
    // Asks the host for the editor's own size; false when it would not.
    bool askHostForSize(uint32_t width, uint32_t height);

    static void beginEdit(void* context, int32_t index);
    static void performEdit(void* context, int32_t index, float normalised);
    static void endEdit(void* context, int32_t index);
    static void selectPreset(void* context, int32_t preset);
    static bool requestResize(void* context, uint32_t width, uint32_t height);

    std::atomic<uint32_t> references{1};
    Component& component;
    EditorSession session;
    VelvetronEditorHost editorHost{};
    vst3::IPlugFrame* frame = nullptr;
    vst3::Linux::IRunLoop* runLoop = nullptr;
    bool watchingDescriptor = false;
    bool timing = false;
    // The size the host last heard of or gave, and whether it chose one itself.
    uint32_t hostWidth = 0;
    uint32_t hostHeight = 0;
    bool hostChoseSize = false;
};

}  // namespace host::vst3binding
