// The LV2 editor: the editor library's face as the X11 UI of both plug-ins. Port events bring the
// host's values and readouts (plain, in the parameter's units); edits leave through the host's
// write function, framed by ui:touch where the host gives it; the host drives redraws through
// the idle interface and may set the size through the resize interface.
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "editor/editor_link.h"
#include "effect/velvetron.h"
#include "host/lv2/plugin_uris.h"
#include "host/lv2/port_layout.h"
#include "host/lv2/ui_uris.h"

namespace {

using host::lv2::Variant;

// One open editor: the handle the host holds and also the context the face's callbacks get back,
// so from() serves both directions. instantiate creates it and cleanup frees it.
struct Lv2Editor {
    Variant variant = Variant::Stereo;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    // Null when the host does not offer ui:touch; edits then go out without the begin and end
    // marks.
    const LV2UI_Touch* touch = nullptr;
    const VelvetronEditorApi* api = nullptr;
    void* editor = nullptr;
    // The parameter table, for the ports' plain values.
    Velvetron table;

    // With a first set of 10, stereo index 3 is port 4 + 3 = 7, while index 10 lies past the
    // latency port 14 and is port 15.
    uint32_t port(int32_t index) const {
        return host::lv2::controlPort(variant, index, table.firstSetSize());
    }
    // Format 0 is LV2's protocol for a single float control value, so the size must be that of one
    // float.
    void writePlain(int32_t index, float plain) {
        write(controller, port(index), sizeof(float), 0, &plain);
    }
};

Lv2Editor* from(void* context) { return static_cast<Lv2Editor*>(context); }

void beginEdit(void* context, int32_t index) {
    Lv2Editor* e = from(context);
    if (e->touch != nullptr) e->touch->touch(e->touch->handle, e->port(index), true);
}

// The face works in normalised values and the ports in plain ones, so the parameter's spec
// converts on the way out.
void performEdit(void* context, int32_t index, float normalised) {
    Lv2Editor* e = from(context);
    // A readout is an output port of the plug-in, which a UI must not write; the range check comes
    // first because isReadout is asked by index.
    if (index < 0 || index >= e->table.numParameters() || e->table.isReadout(index)) return;
    e->writePlain(index, e->table.parameterSpec(index).toPlain(normalised));
}

void endEdit(void* context, int32_t index) {
    Lv2Editor* e = from(context);
    if (e->touch != nullptr) e->touch->touch(e->touch->handle, e->port(index), false);
}

// LV2 has no program change a UI could ask for: the preset's values go out port by port, as the
// host would write them loading the preset, and the face is told which one it is.
void selectPreset(void* context, int32_t preset) {
    Lv2Editor* e = from(context);
    if (preset < 0 || preset >= e->table.numPresets()) return;
    const zar::Preset& values = e->table.preset(preset);
    // Bounded by both counts, so a preset with fewer values than there are parameters is not read
    // past its end; the remaining parameters get no write.
    for (int32_t i = 0; i < values.numValues && i < e->table.numParameters(); ++i) {
        if (e->table.isReadout(i)) continue;
        const zar::ParameterSpec& spec = e->table.parameterSpec(i);
        // Preset values are already plain, so the host gets them unchanged and only the face needs
        // the normalised form.
        e->writePlain(i, values.values[i]);
        e->api->setParameter(e->editor, i, spec.toNormalised(values.values[i]));
    }
    e->api->setPreset(e->editor, preset);
}

// The list ends at a null pointer, and a null list counts as empty. Null means the feature is
// absent or carries no data.
const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (; features != nullptr && *features != nullptr; ++features)
        if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    return nullptr;
}

// The host's scale factor from its options (0 when it gives none).
double hostScale(const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    // Option keys and types are mapped numbers, so without the host's map nothing in the list can
    // be recognised.
    if (map == nullptr || options == nullptr) return 0.0;
    const LV2_URID scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID floatType = map->map(map->handle, "http://lv2plug.in/ns/ext/atom#Float");
    // A zero key ends the array. Type and size are both checked before the value is read as a
    // float.
    for (; options->key != 0; ++options)
        if (options->key == scaleKey && options->type == floatType && options->size == sizeof(float))
            return static_cast<double>(*static_cast<const float*>(options->value));
    return 0.0;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    const void* parent = feature(features, LV2_UI__parent);
    // Checked before anything is allocated, so these refusals leave nothing to free.
    if (parent == nullptr || write == nullptr || widget == nullptr) return nullptr;
    Lv2Editor* e = new (std::nothrow) Lv2Editor;
    if (e == nullptr) return nullptr;
    // A missing or unknown plug-in URI counts as stereo; the variant decides every port number
    // used later.
    e->variant = pluginUri != nullptr && std::strcmp(pluginUri, host::lv2::kMonoUri) == 0 ? Variant::Mono
                                                                                          : Variant::Stereo;
    e->write = write;
    e->controller = controller;
    e->touch = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
    e->api = velvetron_editor_api();
    const VelvetronEditorHost host = {e, beginEdit, performEdit, endEdit, selectPreset, nullptr};
    // The fields above are set first because the callbacks reach them through e. The parent's data
    // pointer is itself the X11 window number, not an address to read.
    e->editor = e->api->open(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent)),
                             hostScale(features), &host);
    // There is no editor to close here, so only the struct is freed.
    if (e->editor == nullptr) {
        delete e;
        return nullptr;
    }
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(e->api->window(e->editor)));
    // Optional: a host with the resize feature is told the size the face opened with.
    if (const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize))) {
        uint32_t width = 0;
        uint32_t height = 0;
        e->api->getSize(e->editor, &width, &height);
        resize->ui_resize(resize->handle, static_cast<int>(width), static_cast<int>(height));
    }
    return e;
}

void cleanup(LV2UI_Handle handle) {
    Lv2Editor* e = from(handle);
    // The editor goes first, since its callbacks still point at e.
    e->api->close(e->editor);
    delete e;
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    Lv2Editor* e = from(handle);
    // Other protocols carry other data, so only a single float of format 0 is read.
    if (format != 0 || size != sizeof(float) || buffer == nullptr) return;
    const int32_t index =
        host::lv2::parameterOfPort(e->variant, port, e->table.numParameters(), e->table.firstSetSize());
    // Audio ports, the latency port and numbers out of range all give -1 and are ignored; readouts
    // pass, which is how the meters reach the face.
    if (index < 0) return;
    const float plain = *static_cast<const float*>(buffer);
    e->api->setParameter(e->editor, index, e->table.parameterSpec(index).toNormalised(plain));
}

int idle(LV2UI_Handle handle) {
    Lv2Editor* e = from(handle);
    e->api->idle(e->editor);
    // Nonzero would tell the host that the UI has been closed.
    return 0;
}

int resize(LV2UI_Feature_Handle handle, int width, int height) {
    Lv2Editor* e = from(handle);
    // Refused before the casts, which would turn -1 into 4294967295.
    if (width <= 0 || height <= 0) return 1;
    e->api->setSize(e->editor, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return 0;
}

constexpr LV2UI_Idle_Interface kIdle = {idle};
// The handle stays null because the host passes the UI's own handle when it calls this.
constexpr LV2UI_Resize kResize = {nullptr, resize};

const void* extensionData(const char* uri) {
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
    return nullptr;
}

const LV2UI_Descriptor kDescriptors[] = {
    {host::lv2::kStereoUiUri, instantiate, cleanup, portEvent, extensionData},
    {host::lv2::kMonoUiUri, instantiate, cleanup, portEvent, extensionData},
};

}  // namespace

// Hosts count up from 0 until they get null: 0 is the stereo editor, 1 the mono one.
extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index < 2 ? &kDescriptors[index] : nullptr;
}
