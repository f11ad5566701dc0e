/*
 * Connects the host's gui, descriptor and timer calls to the editor, and the editor's edits back
 * to the host. The static functions find the instance's Gui, which is null while no editor exists,
 * and pass the call on; Gui opens a session in the host's window and registers its descriptor and
 * a timer while it is open. Edits from the session change the effect at once and go into the
 * instance's queue, which deliverEditorEdits empties in process or flush. Sizes travel both ways,
 * and hostChoseSize records whose size counts.
 */
#include "host/clap/gui.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "host/bypass_switch.h"
#include "host/clap/instance.h"
#include "host/clap/plugin_identity.h"
#include "host/editor_library.h"

namespace host::clapbinding {
namespace {

// About 30 redraws a second while the meters move.
constexpr uint32_t kTimerMilliseconds = 33;

bool same(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// The cast is unchecked, so the ID must belong to the type named. Null means that the host lacks
// the extension.
template <class Extension>
const Extension* hostExtension(const clap::Host* host, const char* id) {
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return static_cast<const Extension*>(host->get_extension(host, id));
}

Instance* self(const clap::Plugin* plugin) { return Instance::of(plugin); }
Gui* guiOf(const clap::Plugin* plugin) { return self(plugin)->editor(); }

bool guiIsApiSupported(const clap::Plugin*, const char* api, bool isFloating) {
    return !isFloating && same(api, clap::kWindowApiX11) && editorLibrary() != nullptr;
}
bool guiPreferredApi(const clap::Plugin*, const char** api, bool* isFloating) {
    if (api == nullptr || isFloating == nullptr || editorLibrary() == nullptr) return false;
    *api = clap::kWindowApiX11;
    *isFloating = false;
    return true;
}
bool guiCreate(const clap::Plugin* p, const char* api, bool isFloating) {
    return !isFloating && same(api, clap::kWindowApiX11) && self(p)->createEditor();
}
void guiDestroy(const clap::Plugin* p) { self(p)->destroyEditor(); }
bool guiSetScale(const clap::Plugin* p, double scale) {
    return guiOf(p) != nullptr && guiOf(p)->setScale(scale);
}
bool guiGetSize(const clap::Plugin* p, uint32_t* width, uint32_t* height) {
    if (guiOf(p) == nullptr || width == nullptr || height == nullptr) return false;
    guiOf(p)->size(*width, *height);
    return true;
}
// The face fills any size it is given, centred or scaled.
bool guiCanResize(const clap::Plugin* p) { return guiOf(p) != nullptr; }
bool guiResizeHints(const clap::Plugin* p, clap::GuiResizeHints* hints) {
    if (guiOf(p) == nullptr || hints == nullptr) return false;
    *hints = {true, true, false, 0, 0};
    return true;
}
bool guiAdjustSize(const clap::Plugin* p, uint32_t* width, uint32_t* height) {
    if (guiOf(p) == nullptr || width == nullptr || height == nullptr) return false;
    guiOf(p)->adjustSize(*width, *height);
    return true;
}
bool guiSetSize(const clap::Plugin* p, uint32_t width, uint32_t height) {
    return guiOf(p) != nullptr && guiOf(p)->setSize(width, height);
}
bool guiSetParent(const clap::Plugin* p, const clap::Window* window) {
    // The api is compared before the union is read, since x11 holds a window only for that name.
    return guiOf(p) != nullptr && window != nullptr && same(window->api, clap::kWindowApiX11) &&
           guiOf(p)->setParent(window->x11);
}
// Serves floating windows only, and guiCreate refuses those.
bool guiSetTransient(const clap::Plugin*, const clap::Window*) { return false; }
void guiSuggestTitle(const clap::Plugin*, const char*) {}
bool guiShow(const clap::Plugin* p) { return guiOf(p) != nullptr && guiOf(p)->show(); }
bool guiHide(const clap::Plugin* p) { return guiOf(p) != nullptr && guiOf(p)->hide(); }

// The readiness flags are dropped: the session is told to handle its events whatever they say.
void onDescriptor(const clap::Plugin* p, int fd, uint32_t) {
    if (guiOf(p) != nullptr) guiOf(p)->onDescriptor(fd);
}
void onTimer(const clap::Plugin* p, clap::Id timer) {
    if (guiOf(p) != nullptr) guiOf(p)->onTimer(timer);
}

}  // namespace

// Filled by position in the order of PluginGui. The extern is needed because a const at namespace
// scope is otherwise private to its source file.
extern const clap::PluginGui kGui = {
    guiIsApiSupported, guiPreferredApi, guiCreate,      guiDestroy,    guiSetScale,
    guiGetSize,        guiCanResize,    guiResizeHints, guiAdjustSize, guiSetSize,
    guiSetParent,      guiSetTransient, guiSuggestTitle, guiShow,      guiHide};
extern const clap::PluginPosixFdSupport kPosixFdSupport = {onDescriptor};
extern const clap::PluginTimerSupport kTimerSupport = {onTimer};

// ---- the instance's side ----

bool Instance::createEditor() {
    // A second create is refused rather than replacing the first, whose window and registrations
    // may still be in use.
    if (gui != nullptr) return false;
    gui = Gui::create(*this);
    return gui != nullptr;
}

void Instance::destroyEditor() {
    delete gui;
    gui = nullptr;
}

// Process or flush: the editor's edits, in the order the user made them, as far as the host's
// list takes them; the rest wait for the next call.
void Instance::deliverEditorEdits(const clap::OutputEvents* out) {
    if (out == nullptr || out->try_push == nullptr) return;
    while (const EditorEdit* edit = editorEdits.front()) {
        bool taken = false;
        if (edit->kind == EditorEdit::Value) {
            clap::EventParamValue event{};
            event.header = {sizeof event, 0, clap::kCoreEventSpaceId, clap::kEventParamValue, 0};
            event.param_id = edit->id;
            event.note_id = -1;
            event.port_index = event.channel = event.key = -1;
            event.value = edit->value;
            taken = out->try_push(out, &event.header);
        } else {
            clap::EventParamGesture event{};
            const uint16_t type = edit->kind == EditorEdit::Begin ? clap::kEventParamGestureBegin
                                                                  : clap::kEventParamGestureEnd;
            event.header = {sizeof event, 0, clap::kCoreEventSpaceId, type, 0};
            event.param_id = edit->id;
            taken = out->try_push(out, &event.header);
        }
        // Stops at the first refusal, and only a taken edit is popped. Skipping ahead could send
        // the end of a gesture before its value.
        if (!taken) return;
        editorEdits.pop();
    }
}

// ---- the editor ----

Gui* Gui::create(Instance& instance) {
    const VelvetronEditorApi* api = editorLibrary();
    if (api == nullptr) return nullptr;
    return new (std::nothrow) Gui(instance, *api);
}

Gui::Gui(Instance& instance, const VelvetronEditorApi& api) : instance(instance), session(api) {
    // Filled by position: this comes first, and the static callbacks get it back as their context.
    editorHost = {this, beginEdit, performEdit, endEdit, selectPreset, requestResize};
    hostGui = hostExtension<clap::HostGui>(instance.host, clap::kExtGui);
    hostDescriptors = hostExtension<clap::HostPosixFdSupport>(instance.host, clap::kExtPosixFdSupport);
    hostTimers = hostExtension<clap::HostTimerSupport>(instance.host, clap::kExtTimerSupport);
    hostParams = hostExtension<clap::HostParams>(instance.host, clap::kExtParams);
}

// Closing here gives back the descriptor and timer registrations, which would otherwise outlive
// the editor in the host.
Gui::~Gui() { close(); }

bool Gui::setScale(double scale) {
    if (!session.setScale(scale)) return false;
    // A new scale overrides a size the host set earlier; a closed editor only forgets it, and
    // open() compares sizes later.
    hostChoseSize = false;
    if (session.isOpen()) {
        uint32_t width = 0;
        uint32_t height = 0;
        session.size(width, height);
        askHostForSize(width, height);
    }
    return true;
}

void Gui::size(uint32_t& width, uint32_t& height) const {
    session.size(width, height);
    if (!session.isOpen() && hostChoseSize) {
        width = hostWidth;
        height = hostHeight;
    }
}

// Down to half the editor's own size; no limit upwards.
void Gui::adjustSize(uint32_t& width, uint32_t& height) const {
    uint32_t ownWidth = 0;
    uint32_t ownHeight = 0;
    session.size(ownWidth, ownHeight);
    // Each side by itself: with an own size of 900 by 600, a request for 400 by 700 becomes 450 by
    // 700.
    if (width < ownWidth / 2) width = ownWidth / 2;
    if (height < ownHeight / 2) height = ownHeight / 2;
}

bool Gui::setSize(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return false;
    hostWidth = width;
    hostHeight = height;
    // Kept so that a closed editor still reports this size and open() does not ask the host to
    // change it.
    hostChoseSize = true;
    session.resize(width, height);
    return true;
}

bool Gui::setParent(unsigned long window) {
    if (window == 0 || session.isOpen()) return false;
    // Stored before opening, so that show() can try again after a failure and reopen after hide().
    parent = window;
    return open();
}

// Hidden, the editor is closed: no window, no descriptor, no timer. Shown again, it opens anew
// in the same parent.
bool Gui::show() { return session.isOpen() || (parent != 0 && open()); }

bool Gui::hide() {
    close();
    return true;
}

void Gui::onDescriptor(int fd) {
    if (fd == watchedDescriptor) session.handleEvents();
}

void Gui::onTimer(clap::Id id) {
    // timing is tested first because the ID of a stopped timer is left in place.
    if (timing && id == timer) session.tick(*instance.effect);
}

bool Gui::open() {
    // The size the host last heard of, before the editor existed.
    uint32_t expectedWidth = 0;
    uint32_t expectedHeight = 0;
    // Must be read before session.open, as size() answers with the session's figures afterwards.
    size(expectedWidth, expectedHeight);
    if (!session.open(parent, editorHost, *instance.effect)) return false;
    startWatching();
    uint32_t width = 0;
    uint32_t height = 0;
    session.size(width, height);
    // If the host was told 900 by 600 and the session opens at 1200 by 800, the host is asked to
    // follow; a size the host chose itself is left alone.
    if (!hostChoseSize && (width != expectedWidth || height != expectedHeight))
        askHostForSize(width, height);
    return true;
}

void Gui::close() {
    // Before session.close, so that the host stops watching the descriptor while it is still
    // valid; a closed number may be reused for another file.
    stopWatching();
    session.close();
}

void Gui::startWatching() {
    const int fd = session.fileDescriptor();
    // Recorded only once the host accepts, so onDescriptor ignores others and stopWatching gives
    // back just what was registered.
    if (fd >= 0 && hostDescriptors != nullptr && hostDescriptors->register_fd != nullptr &&
        hostDescriptors->register_fd(instance.host, fd, clap::kPosixFdRead | clap::kPosixFdError))
        watchedDescriptor = fd;
    timing = hostTimers != nullptr && hostTimers->register_timer != nullptr &&
             hostTimers->register_timer(instance.host, kTimerMilliseconds, &timer);
}

void Gui::stopWatching() {
    if (watchedDescriptor >= 0 && hostDescriptors->unregister_fd != nullptr)
        hostDescriptors->unregister_fd(instance.host, watchedDescriptor);
    watchedDescriptor = -1;
    if (timing && hostTimers->unregister_timer != nullptr)
        hostTimers->unregister_timer(instance.host, timer);
    timing = false;
}

bool Gui::askHostForSize(uint32_t width, uint32_t height) {
    if (hostGui == nullptr || hostGui->request_resize == nullptr || width == 0 || height == 0)
        return false;
    return hostGui->request_resize(instance.host, width, height);
}

// A host that is not processing still gets the edits: it is asked for a flush.
void Gui::queue(const EditorEdit& edit) {
    instance.editorEdits.push(edit);
    if (hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush(instance.host);
}

void Gui::beginEdit(void* context, int32_t index) {
    auto* gui = static_cast<Gui*>(context);
    const zar::Plugin& effect = *gui->instance.effect;
    // The same test stands in all three edit callbacks, so an index out of range or a readout
    // yields no part of a gesture.
    if (index < 0 || index >= effect.numParameters() || effect.isReadout(index)) return;
    gui->queue({EditorEdit::Begin, gui->instance.idOfIndex(index), 0.0});
}

void Gui::performEdit(void* context, int32_t index, float normalised) {
    auto* gui = static_cast<Gui*>(context);
    zar::Plugin& effect = *gui->instance.effect;
    if (index < 0 || index >= effect.numParameters() || effect.isReadout(index)) return;
    effect.setParameter(index, normalised);
    // Read back because the effect may hold a different value from the one given; the host must
    // hear what is in force.
    const float cell = effect.getParameter(index);
    const clap::Id id = gui->instance.idOfIndex(index);
    // The host gets plain values, not the editor's normalised one; bypass has its own conversion
    // from the effect's cell.
    const double value = id == kBypassId ? bypassValueForEnable(effect, cell)
                                         : static_cast<double>(effect.parameterSpec(index).toPlain(cell));
    gui->queue({EditorEdit::Value, id, value});
}

void Gui::endEdit(void* context, int32_t index) {
    auto* gui = static_cast<Gui*>(context);
    const zar::Plugin& effect = *gui->instance.effect;
    if (index < 0 || index >= effect.numParameters() || effect.isReadout(index)) return;
    gui->queue({EditorEdit::End, gui->instance.idOfIndex(index), 0.0});
}

// As the preset-load extension loads one: its load key is its number.
void Gui::selectPreset(void* context, int32_t preset) {
    // Room enough: the longest number, -2147483648, takes 11 characters and the terminating zero.
    char key[16];
    std::snprintf(key, sizeof key, "%d", static_cast<int>(preset));
    static_cast<Gui*>(context)->instance.loadPreset(clap::kPresetLocationPlugin, nullptr, key);
}

bool Gui::requestResize(void* context, uint32_t width, uint32_t height) {
    auto* gui = static_cast<Gui*>(context);
    if (!gui->askHostForSize(width, height)) return false;
    // Cleared after the call, since a host may call set_size from inside request_resize and so set
    // it again. A refusal leaves the flag as it was.
    gui->hostChoseSize = false;
    return true;
}

}  // namespace host::clapbinding
