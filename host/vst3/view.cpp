/*
 * Joins the editor session to the host in both directions. Edits on the face enter through the
 * static callbacks held in editorHost and go to the Component, which sets its own value before it
 * tells the host's handler. The host in turn opens the session with attached, feeds it through
 * onFDIsSet and onTimer, and closes it with removed. The run loop needs both a frame and an open
 * session, which may come in either order, so attached and setFrame both try to start it. The size
 * methods share hostWidth, hostHeight and hostChoseSize, which decide whether attaching asks the
 * host for another size.
 */
#include "host/vst3/view.h"

#include <cstring>
#include <new>

#include "host/bypass_switch.h"
#include "host/editor_library.h"
#include "host/vst3/component.h"
#include "host/vst3/plugin_identity.h"

namespace host::vst3binding {
namespace {

// About 30 redraws a second while the meters move.
constexpr vst3::Linux::TimerInterval kTimerMilliseconds = 33;

// Null for a matches nothing; b has to be a real string, and the callers here pass constants.
bool same(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// Reversed or equal edges give 0 instead of wrapping to a huge unsigned number: 10 to 650 gives
// 640, 650 to 10 gives 0.
uint32_t extent(int32_t from, int32_t to) { return to > from ? static_cast<uint32_t>(to - from) : 0; }

}  // namespace

// ---- the controller's side of the editor's edits ----

void Component::beginEditFromView(int32_t index) {
    // The index is checked before idOfIndex uses it, and read-outs take no edits. endEditFromView
    // makes the same test, so a begin and its end are passed on or dropped alike while the handler
    // stays the same.
    if (componentHandler != nullptr && index >= 0 && index < effect->numParameters() &&
        !effect->isReadout(index))
        componentHandler->beginEdit(idOfIndex(index));
}

// The controller takes the value first, as the host will not send it back.
void Component::performEditFromView(int32_t index, float normalised) {
    if (index < 0 || index >= effect->numParameters() || effect->isReadout(index)) return;
    const vst3::ParamID id = idOfIndex(index);
    // The editor speaks of enable, the host of bypass, which has the opposite sense; the value is
    // converted here so that controller and host both get the bypass form.
    const vst3::ParamValue value =
        id == kBypassId ? bypassValueForEnable(*effect, normalised) : static_cast<vst3::ParamValue>(normalised);
    setParamNormalized(id, value);
    if (componentHandler != nullptr) componentHandler->performEdit(id, value);
}

void Component::endEditFromView(int32_t index) {
    if (componentHandler != nullptr && index >= 0 && index < effect->numParameters() &&
        !effect->isReadout(index))
        componentHandler->endEdit(idOfIndex(index));
}

// As a host's own program change: the program parameter, which the controller takes at once
// (setParamNormalized) and the host passes on to the processor.
void Component::selectPresetFromView(int32_t preset) {
    if (preset < 0 || preset >= effect->numPresets()) return;
    // The host knows the preset as a normalised parameter value, so the list index is converted
    // once and the same number goes to controller and host.
    const vst3::ParamValue value = normalisedOfPreset(preset);
    // A preset choice is one complete gesture, begun and ended within this call. Without a handler
    // the controller still takes the value.
    if (componentHandler != nullptr) componentHandler->beginEdit(kProgramId);
    setParamNormalized(kProgramId, value);
    if (componentHandler != nullptr) {
        componentHandler->performEdit(kProgramId, value);
        componentHandler->endEdit(kProgramId);
    }
}

vst3::IPlugView* Component::createView(vst3::FIDString name) { return View::create(*this, name); }

// ---- the view ----

View* View::create(Component& component, vst3::FIDString name) {
    if (!same(name, vst3::kEditorViewName)) return nullptr;
    // The library is looked up before anything is allocated, because the session is built on its
    // function table.
    const VelvetronEditorApi* api = editorLibrary();
    if (api == nullptr) return nullptr;
    return new (std::nothrow) View(component, *api);
}

View::View(Component& component, const VelvetronEditorApi& api) : component(component), session(api) {
    // The view uses the component through a plain reference, so it holds a count on it for its
    // whole life; the destructor gives it back.
    component.addRef();
    // The view itself is the context that the static callbacks cast back to View.
    editorHost = {this, beginEdit, performEdit, endEdit, selectPreset, requestResize};
}

View::~View() {
    // The handlers leave the run loop first, so that the host no longer calls a view that is going
    // away. The component is released last, as that may destroy it.
    stopRunLoop();
    session.close();
    if (frame != nullptr) frame->release();
    component.release();
}

vst3::tresult View::queryInterface(const char* iid, void** obj) {
    if (obj == nullptr) return vst3::kInvalidArgument;
    void* found = nullptr;
    // Each base has its own function table, so the pointer must be cast to the very interface
    // asked for before it becomes void*. FUnknown goes through IPlugView, since four bases contain
    // one and a direct cast would be ambiguous.
    if (vst3::sameUid(iid, vst3::kFUnknownIid) || vst3::sameUid(iid, vst3::kIPlugViewIid))
        found = static_cast<vst3::IPlugView*>(this);
    else if (vst3::sameUid(iid, vst3::kIPlugViewContentScaleSupportIid))
        found = static_cast<vst3::IPlugViewContentScaleSupport*>(this);
    else if (vst3::sameUid(iid, vst3::Linux::kIEventHandlerIid))
        found = static_cast<vst3::Linux::IEventHandler*>(this);
    else if (vst3::sameUid(iid, vst3::Linux::kITimerHandlerIid))
        found = static_cast<vst3::Linux::ITimerHandler*>(this);
    *obj = found;
    // The caller's pointer is already null here, and no reference is added for a refused
    // interface.
    if (found == nullptr) return vst3::kNoInterface;
    addRef();
    return vst3::kResultOk;
}

uint32_t View::addRef() { return references.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t View::release() {
    // The count is kept in a local, as the members are gone after delete. The acquire-release
    // order makes other threads' earlier writes visible before the destructor runs.
    const uint32_t left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

vst3::tresult View::isPlatformTypeSupported(vst3::FIDString type) {
    return same(type, vst3::kPlatformTypeX11EmbedWindowID) ? vst3::kResultTrue : vst3::kResultFalse;
}

vst3::tresult View::attached(void* parent, vst3::FIDString type) {
    if (!same(type, vst3::kPlatformTypeX11EmbedWindowID)) return vst3::kResultFalse;
    if (parent == nullptr) return vst3::kInvalidArgument;
    // A second attach is refused and leaves the open session as it is.
    if (session.isOpen()) return vst3::kResultFalse;
    // The X11 window ID travels in the pointer's own value; it is converted to a number and not
    // dereferenced.
    if (!session.open(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent)), editorHost,
                      component.shownEffect()))
        return vst3::kResultFalse;
    // Comes after open, since it registers the descriptor of the session's connection.
    startRunLoop();
    // The host sized its window by the size expected before the editor existed: ask for the
    // editor's own unless the host chose one.
    uint32_t width = 0;
    uint32_t height = 0;
    session.size(width, height);
    // If getSize reported 800 by 600 and the open session says 840 by 600, the host is asked for
    // 840 by 600. A refusal does not fail the attach.
    if (!hostChoseSize && (width != hostWidth || height != hostHeight)) askHostForSize(width, height);
    return vst3::kResultOk;
}

vst3::tresult View::removed() {
    // The descriptor is taken off the run loop before the session that owns it closes.
    stopRunLoop();
    session.close();
    return vst3::kResultOk;
}

// The editor's own window takes the keys and the wheel from the X server.
vst3::tresult View::onWheel(float) { return vst3::kResultFalse; }
vst3::tresult View::onKeyDown(vst3::char16, int16_t, int16_t) { return vst3::kResultFalse; }
vst3::tresult View::onKeyUp(vst3::char16, int16_t, int16_t) { return vst3::kResultFalse; }
vst3::tresult View::onFocus(vst3::TBool) { return vst3::kResultOk; }

vst3::tresult View::getSize(vst3::ViewRect* size) {
    if (size == nullptr) return vst3::kInvalidArgument;
    uint32_t width = 0;
    uint32_t height = 0;
    session.size(width, height);
    // Before the editor opens, a size the host has set counts for more than the session's own.
    if (!session.isOpen() && hostChoseSize) {
        width = hostWidth;
        height = hostHeight;
    }
    *size = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // Remembers what the host was told, so that attached can see whether the opened editor
    // differs.
    hostWidth = width;
    hostHeight = height;
    return vst3::kResultOk;
}

vst3::tresult View::onSize(vst3::ViewRect* newSize) {
    if (newSize == nullptr) return vst3::kInvalidArgument;
    const uint32_t width = extent(newSize->left, newSize->right);
    const uint32_t height = extent(newSize->top, newSize->bottom);
    // An empty or reversed rectangle is refused before any field changes.
    if (width == 0 || height == 0) return vst3::kResultFalse;
    hostWidth = width;
    hostHeight = height;
    // Also set when the host calls onSize from inside resizeView; requestResize clears it again
    // for that reason.
    hostChoseSize = true;
    session.resize(width, height);
    return vst3::kResultTrue;
}

vst3::tresult View::setFrame(vst3::IPlugFrame* newFrame) {
    // Setting the same frame again must not drop and re-register the handlers.
    if (newFrame == frame) return vst3::kResultOk;
    // The run loop came from the old frame.
    stopRunLoop();
    if (newFrame != nullptr) newFrame->addRef();
    if (frame != nullptr) frame->release();
    frame = newFrame;
    // A frame set after attaching starts the run loop here; with a null frame startRunLoop returns
    // at once.
    if (session.isOpen()) startRunLoop();
    return vst3::kResultOk;
}

// The face fills any size it is given, centred or scaled.
vst3::tresult View::canResize() { return vst3::kResultTrue; }

// Down to half the editor's own size; no limit upwards.
vst3::tresult View::checkSizeConstraint(vst3::ViewRect* rect) {
    if (rect == nullptr) return vst3::kInvalidArgument;
    uint32_t width = 0;
    uint32_t height = 0;
    session.size(width, height);
    // A size of 900 by 600 gives a minimum of 450 by 300. A narrower rectangle keeps its left and
    // top edges and grows to the right and downwards.
    const auto minimumWidth = static_cast<int32_t>(width / 2);
    const auto minimumHeight = static_cast<int32_t>(height / 2);
    if (rect->right - rect->left < minimumWidth) rect->right = rect->left + minimumWidth;
    if (rect->bottom - rect->top < minimumHeight) rect->bottom = rect->top + minimumHeight;
    return vst3::kResultTrue;
}

vst3::tresult View::setContentScaleFactor(float factor) {
    if (!session.setScale(factor)) return vst3::kResultFalse;
    // A size chosen at the old scale no longer counts, so before attaching, getSize goes back to
    // the session's size.
    hostChoseSize = false;
    if (session.isOpen()) {
        uint32_t width = 0;
        uint32_t height = 0;
        session.size(width, height);
        askHostForSize(width, height);
    }
    return vst3::kResultTrue;
}

void View::onFDIsSet(vst3::Linux::FileDescriptor) { session.handleEvents(); }

void View::onTimer() { session.tick(component.shownEffect()); }

void View::startRunLoop() {
    // A run loop already held means the handlers were registered, so a repeated call does nothing.
    if (frame == nullptr || runLoop != nullptr) return;
    void* found = nullptr;
    // A successful query hands over a reference, which stopRunLoop releases.
    if (frame->queryInterface(vst3::Linux::kIRunLoopIid.bytes, &found) != vst3::kResultOk || found == nullptr)
        return;
    runLoop = static_cast<vst3::Linux::IRunLoop*>(found);
    const int descriptor = session.fileDescriptor();
    // The two flags record what the host accepted, so that stopRunLoop undoes just that. The timer
    // is tried even when there is no descriptor to watch.
    watchingDescriptor = descriptor >= 0 &&
        runLoop->registerEventHandler(this, descriptor) == vst3::kResultOk;
    timing = runLoop->registerTimer(this, kTimerMilliseconds) == vst3::kResultOk;
}

void View::stopRunLoop() {
    if (runLoop == nullptr) return;
    if (watchingDescriptor) runLoop->unregisterEventHandler(this);
    if (timing) runLoop->unregisterTimer(this);
    watchingDescriptor = timing = false;
    runLoop->release();
    // Makes a second stop return at once, as when the destructor follows removed.
    runLoop = nullptr;
}

bool View::askHostForSize(uint32_t width, uint32_t height) {
    if (frame == nullptr || width == 0 || height == 0) return false;
    vst3::ViewRect rect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // The host answers with onSize, which passes the size on to the editor.
    if (frame->resizeView(this, &rect) != vst3::kResultOk) return false;
    // Recorded only once the host has agreed; a refusal leaves the last known size.
    hostWidth = width;
    hostHeight = height;
    return true;
}

// The editor's table takes plain function pointers, so these static functions recover the view
// from the context and forward the call.
void View::beginEdit(void* context, int32_t index) {
    static_cast<View*>(context)->component.beginEditFromView(index);
}

void View::performEdit(void* context, int32_t index, float normalised) {
    static_cast<View*>(context)->component.performEditFromView(index, normalised);
}

void View::endEdit(void* context, int32_t index) {
    static_cast<View*>(context)->component.endEditFromView(index);
}

void View::selectPreset(void* context, int32_t preset) {
    static_cast<View*>(context)->component.selectPresetFromView(preset);
}

bool View::requestResize(void* context, uint32_t width, uint32_t height) {
    auto* view = static_cast<View*>(context);
    if (!view->askHostForSize(width, height)) return false;
    // The size was the editor's wish, not the host's. Cleared after the request, because an onSize
    // during it would have set the flag.
    view->hostChoseSize = false;
    return true;
}

}  // namespace host::vst3binding
