// Our own declarations of the parts of the published CLAP interface (version 1.2) this plug-in
// uses: the entry, the plug-in factory and the preset-discovery factory, the plug-in and host
// records, events, the process record and the extensions audio-ports, params, latency, tail,
// state, preset-load, and for the editor gui, posix-fd-support and timer-support. CLAP is plain C: records of function pointers with their natural
// layout, UTF-8 strings, parameter values as plain doubles. Only what the binding and its tests
// need is declared; field names follow the published ones, so that they read alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clap {

using Id = uint32_t;
// All bits set, 4294967295, so that zero stays usable as an identifier. An EditorEdit carries it
// until a parameter is filled in.
constexpr Id kInvalidId = UINT32_MAX;

// Both sizes are part of the record layouts below, not limits to be tuned: enlarging one would
// shift the fields behind it, and the host would read the wrong bytes.
constexpr size_t kNameSize = 256;
constexpr size_t kPathSize = 1024;

// Twelve bytes, which is not a multiple of eight: on 64-bit Linux a pointer after it starts at
// offset 16, behind four bytes of padding.
struct Version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
// The interface version these declarations follow.
constexpr Version kVersion = {1, 2, 2};
// Hosts and plug-ins of any 1.x version understand each other.
constexpr bool isCompatible(Version v) { return v.major >= 1; }

struct Host;
struct Plugin;

// ---- entry and plug-in factory ----

struct PluginEntry {
    Version clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    // Untyped, since the ID decides which factory record the pointer leads to; the caller casts
    // accordingly. An unknown ID gives null.
    const void* (*get_factory)(const char* factory_id);
};

constexpr const char* kPluginFactoryId = "clap.plugin-factory";

// Holds pointers only, so the strings and the feature list must outlive the host's use of the
// record. describe() fills it by position: moving a field here would silently mix up strings
// there.
struct PluginDescriptor {
    Version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // null-terminated
};

struct PluginFactory {
    uint32_t (*get_plugin_count)(const PluginFactory* factory);
    const PluginDescriptor* (*get_plugin_descriptor)(const PluginFactory* factory, uint32_t index);
    // Null when the host is null or its version incompatible, when the ID is unknown, or when no
    // instance can be made. A record that is returned stays alive until its destroy is called.
    const Plugin* (*create_plugin)(const PluginFactory* factory, const Host* host,
                                   const char* plugin_id);
};

// ---- host and plug-in ----

struct Host {
    Version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Null stands for an extension the host lacks. The result is untyped, and the editor tests
    // both the record and the function pointer inside it before calling.
    const void* (*get_extension)(const Host* host, const char* extension_id);
    void (*request_restart)(const Host* host);
    void (*request_process)(const Host* host);
    void (*request_callback)(const Host* host);
};

// ---- events ----

struct EventHeader {
    // Lets a reader step over or copy an event whose type it does not know. deliverEditorEdits
    // sets it from sizeof the full record, for example 56 for a value on 64-bit Linux and 20 for a
    // gesture.
    uint32_t size;  // of the whole event
    uint32_t time;  // frames from the start of the block
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

constexpr uint16_t kCoreEventSpaceId = 0;
constexpr uint16_t kEventParamValue = 5;
constexpr uint16_t kEventParamGestureBegin = 7;
constexpr uint16_t kEventParamGestureEnd = 8;

struct EventParamValue {
    // Must stay the first member: lists pass events as pointers to the header, and the reader
    // casts back to the full record once space and type are known.
    EventHeader header;
    Id param_id;
    // The pointer that ParamInfo gave for the parameter, handed back to save a lookup. It may be
    // null, as in the editor's own events, so the ID remains the reliable key.
    void* cookie;
    int32_t note_id;  // -1: all
    // As with note_id, -1 in these fields is a wildcard; the editor's edits set all of them to -1
    // because they concern the whole plug-in.
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;  // the plain value
};

struct InputEvents {
    void* ctx;
    uint32_t (*size)(const InputEvents* list);
    const EventHeader* (*get)(const InputEvents* list, uint32_t index);
};

struct OutputEvents {
    void* ctx;
    // False when the event was not taken, and the sender keeps it. The event needs to live only
    // for the call: deliverEditorEdits passes one from its stack.
    bool (*try_push)(const OutputEvents* list, const EventHeader* event);
};

// ---- processing ----

struct AudioBuffer {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Bit n set says that channel n holds one value for the whole block, bit 0 being the first
    // channel. It is not a sign of silence, since the value may be other than zero.
    uint64_t constant_mask;
};

struct EventTransport;

struct Process {
    int64_t steady_time;
    uint32_t frames_count;
    const EventTransport* transport;
    const AudioBuffer* audio_inputs;
    AudioBuffer* audio_outputs;
    // Ports, not channels: a stereo plug-in with one port each way has a count of 1 here and 2 in
    // the buffer's channel_count.
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const InputEvents* in_events;
    const OutputEvents* out_events;
};

using ProcessStatus = int32_t;
constexpr ProcessStatus kProcessError = 0;
constexpr ProcessStatus kProcessContinue = 1;
constexpr ProcessStatus kProcessContinueIfNotQuiet = 2;
constexpr ProcessStatus kProcessTail = 3;
constexpr ProcessStatus kProcessSleep = 4;

// The order of calls is init, activate, start_processing, process, stop_processing, deactivate,
// destroy. Each function gets the record itself, from which plugin_data can lead back to the
// implementation's object.
struct Plugin {
    const PluginDescriptor* desc;
    void* plugin_data;
    bool (*init)(const Plugin* plugin);
    void (*destroy)(const Plugin* plugin);
    // The frame counts bound the blocks of later process calls, so buffers can be sized here and
    // process need not allocate.
    bool (*activate)(const Plugin* plugin, double sample_rate, uint32_t min_frames_count,
                     uint32_t max_frames_count);
    void (*deactivate)(const Plugin* plugin);
    bool (*start_processing)(const Plugin* plugin);
    void (*stop_processing)(const Plugin* plugin);
    void (*reset)(const Plugin* plugin);
    ProcessStatus (*process)(const Plugin* plugin, const Process* process);
    const void* (*get_extension)(const Plugin* plugin, const char* id);
    void (*on_main_thread)(const Plugin* plugin);
};

// ---- audio-ports ----

constexpr const char* kExtAudioPorts = "clap.audio-ports";
constexpr const char* kPortMono = "mono";
constexpr const char* kPortStereo = "stereo";
constexpr uint32_t kAudioPortIsMain = 1u << 0;

struct AudioPortInfo {
    Id id;
    char name[kNameSize];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // The port of the other direction that may share this one's buffer, or kInvalidId where input
    // and output must be kept apart.
    Id in_place_pair;
};

struct PluginAudioPorts {
    uint32_t (*count)(const Plugin* plugin, bool is_input);
    bool (*get)(const Plugin* plugin, uint32_t index, bool is_input, AudioPortInfo* info);
};

// ---- params ----

constexpr const char* kExtParams = "clap.params";
// Single bits to be joined with OR, at positions the interface fixes. The jumps from 5 to 10 and
// on to 15 must stay: closing them would turn one flag into another.
constexpr uint32_t kParamIsStepped = 1u << 0;
constexpr uint32_t kParamIsPeriodic = 1u << 1;
constexpr uint32_t kParamIsHidden = 1u << 2;
constexpr uint32_t kParamIsReadonly = 1u << 3;
constexpr uint32_t kParamIsBypass = 1u << 4;
constexpr uint32_t kParamIsAutomatable = 1u << 5;
constexpr uint32_t kParamIsModulatable = 1u << 10;
constexpr uint32_t kParamRequiresProcess = 1u << 15;
constexpr uint32_t kParamIsEnum = 1u << 16;

struct ParamInfo {
    // What events and saved automation refer to. It must stay the same for a parameter from
    // version to version, whereas the index of get_info only walks the list.
    Id id;
    uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    double min_value;
    double max_value;
    double default_value;
};

struct PluginParams {
    uint32_t (*count)(const Plugin* plugin);
    bool (*get_info)(const Plugin* plugin, uint32_t param_index, ParamInfo* param_info);
    bool (*get_value)(const Plugin* plugin, Id param_id, double* out_value);
    bool (*value_to_text)(const Plugin* plugin, Id param_id, double value, char* out_buffer,
                          uint32_t out_buffer_capacity);
    bool (*text_to_value)(const Plugin* plugin, Id param_id, const char* param_value_text,
                          double* out_value);
    // Carries parameter events when no audio is processed. It never runs together with process,
    // which is what lets EditQueue do with a single reader.
    void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

constexpr uint32_t kParamRescanValues = 1u << 0;

struct HostParams {
    void (*rescan)(const Host* host, uint32_t flags);
    void (*clear)(const Host* host, Id param_id, uint32_t flags);
    void (*request_flush)(const Host* host);
};

// ---- latency and tail ----

constexpr const char* kExtLatency = "clap.latency";
struct PluginLatency {
    uint32_t (*get)(const Plugin* plugin);
};

constexpr const char* kExtTail = "clap.tail";
struct PluginTail {
    uint32_t (*get)(const Plugin* plugin);
};

// ---- state ----

constexpr const char* kExtState = "clap.state";

// A read may return fewer bytes than asked for without being at the end, so a reader loops until
// it has enough or gets 0 or less.
struct InputStream {
    void* ctx;
    // Bytes read, 0 at the end, negative on error.
    int64_t (*read)(const InputStream* stream, void* buffer, uint64_t size);
};

struct OutputStream {
    void* ctx;
    // Bytes written, negative on error.
    int64_t (*write)(const OutputStream* stream, const void* buffer, uint64_t size);
};

struct PluginState {
    bool (*save)(const Plugin* plugin, const OutputStream* stream);
    bool (*load)(const Plugin* plugin, const InputStream* stream);
};

// ---- preset-load and preset discovery ----

constexpr const char* kExtPresetLoad = "clap.preset-load/2";
// The same interface under its draft name, which hosts of 2023 and 2024 ask for.
constexpr const char* kExtPresetLoadCompat = "clap.preset-load.draft/2";

struct PluginPresetLoad {
    // Location and load key together name a preset. For presets inside the plug-in the location is
    // null and the key alone decides; selectPreset sends preset 7 as "7".
    bool (*from_location)(const Plugin* plugin, uint32_t location_kind, const char* location,
                          const char* load_key);
};

struct HostPresetLoad {
    void (*on_error)(const Host* host, uint32_t location_kind, const char* location,
                     const char* load_key, int32_t os_error, const char* msg);
    void (*loaded)(const Host* host, uint32_t location_kind, const char* location,
                   const char* load_key);
};

constexpr const char* kPresetDiscoveryFactoryId = "clap.preset-discovery-factory/2";
constexpr const char* kPresetDiscoveryFactoryIdCompat = "clap.preset-discovery-factory/draft-2";

constexpr uint32_t kPresetLocationFile = 0;
constexpr uint32_t kPresetLocationPlugin = 1;  // presets inside the plug-in; location is null

constexpr uint32_t kPresetIsFactoryContent = 1u << 0;

using Timestamp = uint64_t;
constexpr Timestamp kTimestampUnknown = 0;

struct UniversalPluginId {
    const char* abi;  // "clap"
    const char* id;
};

// begin_preset opens a preset and the calls after it describe that one, until the next
// begin_preset. It returns false when the host wants no more presets.
struct PresetDiscoveryMetadataReceiver {
    void* receiver_data;
    void (*on_error)(const PresetDiscoveryMetadataReceiver* receiver, int32_t os_error,
                     const char* error_message);
    bool (*begin_preset)(const PresetDiscoveryMetadataReceiver* receiver, const char* name,
                         const char* load_key);
    void (*add_plugin_id)(const PresetDiscoveryMetadataReceiver* receiver,
                          const UniversalPluginId* plugin_id);
    void (*set_soundpack_id)(const PresetDiscoveryMetadataReceiver* receiver,
                             const char* soundpack_id);
    void (*set_flags)(const PresetDiscoveryMetadataReceiver* receiver, uint32_t flags);
    void (*add_creator)(const PresetDiscoveryMetadataReceiver* receiver, const char* creator);
    void (*set_description)(const PresetDiscoveryMetadataReceiver* receiver,
                            const char* description);
    void (*set_timestamps)(const PresetDiscoveryMetadataReceiver* receiver, Timestamp creation_time,
                           Timestamp modification_time);
    void (*add_feature)(const PresetDiscoveryMetadataReceiver* receiver, const char* feature);
    void (*add_extra_info)(const PresetDiscoveryMetadataReceiver* receiver, const char* key,
                           const char* value);
};

struct PresetDiscoveryFiletype {
    const char* name;
    const char* description;
    const char* file_extension;
};

struct PresetDiscoveryLocation {
    uint32_t flags;
    const char* name;
    uint32_t kind;
    // Null for kPresetLocationPlugin, so kind must be read before this is used as a path.
    const char* location;
};

struct PresetDiscoverySoundpack;

struct PresetDiscoveryProviderDescriptor {
    Version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
};

// init comes first and is where the provider declares its file types and locations to the indexer;
// get_metadata is then called for those locations.
struct PresetDiscoveryProvider {
    const PresetDiscoveryProviderDescriptor* desc;
    void* provider_data;
    bool (*init)(const PresetDiscoveryProvider* provider);
    void (*destroy)(const PresetDiscoveryProvider* provider);
    bool (*get_metadata)(const PresetDiscoveryProvider* provider, uint32_t location_kind,
                         const char* location, const PresetDiscoveryMetadataReceiver* receiver);
    const void* (*get_extension)(const PresetDiscoveryProvider* provider, const char* extension_id);
};

struct PresetDiscoveryIndexer {
    Version clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool (*declare_filetype)(const PresetDiscoveryIndexer* indexer,
                             const PresetDiscoveryFiletype* filetype);
    bool (*declare_location)(const PresetDiscoveryIndexer* indexer,
                             const PresetDiscoveryLocation* location);
    bool (*declare_soundpack)(const PresetDiscoveryIndexer* indexer,
                              const PresetDiscoverySoundpack* soundpack);
    const void* (*get_extension)(const PresetDiscoveryIndexer* indexer, const char* extension_id);
};

struct PresetDiscoveryFactory {
    uint32_t (*count)(const PresetDiscoveryFactory* factory);
    const PresetDiscoveryProviderDescriptor* (*get_descriptor)(const PresetDiscoveryFactory* factory,
                                                               uint32_t index);
    const PresetDiscoveryProvider* (*create)(const PresetDiscoveryFactory* factory,
                                             const PresetDiscoveryIndexer* indexer,
                                             const char* provider_id);
};

// ---- the editor: gui, and the host's descriptors and timers ----

constexpr const char* kExtGui = "clap.gui";
constexpr const char* kWindowApiX11 = "x11";

// A user's adjustment of one parameter begins or ends.
struct EventParamGesture {
    EventHeader header;
    Id param_id;
};

struct Window {
    const char* api;
    // api says which member holds. An X11 window is a number, not a pointer, yet both take the
    // same room on Linux, which keeps the record at two pointers.
    union {
        unsigned long x11;
        void* ptr;
    };
};

struct GuiResizeHints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

// gui.cpp fills this table by position, so a function moved here must be moved there too; several
// share a signature, and the compiler would not notice a swap.
struct PluginGui {
    bool (*is_api_supported)(const Plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const Plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const Plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const Plugin* plugin);
    bool (*set_scale)(const Plugin* plugin, double scale);
    bool (*get_size)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const Plugin* plugin);
    bool (*get_resize_hints)(const Plugin* plugin, GuiResizeHints* hints);
    bool (*adjust_size)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const Plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const Plugin* plugin, const Window* window);
    bool (*set_transient)(const Plugin* plugin, const Window* window);
    void (*suggest_title)(const Plugin* plugin, const char* title);
    bool (*show)(const Plugin* plugin);
    bool (*hide)(const Plugin* plugin);
};

struct HostGui {
    void (*resize_hints_changed)(const Host* host);
    bool (*request_resize)(const Host* host, uint32_t width, uint32_t height);
    bool (*request_show)(const Host* host);
    bool (*request_hide)(const Host* host);
    void (*closed)(const Host* host, bool was_destroyed);
};

constexpr const char* kExtPosixFdSupport = "clap.posix-fd-support";
constexpr uint32_t kPosixFdRead = 1u << 0;
constexpr uint32_t kPosixFdWrite = 1u << 1;
constexpr uint32_t kPosixFdError = 1u << 2;

struct PluginPosixFdSupport {
    void (*on_fd)(const Plugin* plugin, int fd, uint32_t flags);
};

struct HostPosixFdSupport {
    bool (*register_fd)(const Host* host, int fd, uint32_t flags);
    bool (*modify_fd)(const Host* host, int fd, uint32_t flags);
    bool (*unregister_fd)(const Host* host, int fd);
};

constexpr const char* kExtTimerSupport = "clap.timer-support";

struct PluginTimerSupport {
    void (*on_timer)(const Plugin* plugin, Id timer_id);
};

struct HostTimerSupport {
    bool (*register_timer)(const Host* host, uint32_t period_ms, Id* timer_id);
    bool (*unregister_timer)(const Host* host, Id timer_id);
};

// ---- layouts, as the published records have them on 64- and 32-bit Linux ----

constexpr size_t kPointer = sizeof(void*);
static_assert(sizeof(Version) == 12);
// 12 bytes of version, 4 of padding and three pointers of 8 make 40; with 4-byte pointers there is
// no padding and the sum is 24.
static_assert(sizeof(PluginEntry) == 12 + (kPointer == 8 ? 4 : 0) + 3 * kPointer);
static_assert(offsetof(PluginDescriptor, features) == (kPointer == 8 ? 16 : 12) + 8 * kPointer);
static_assert(offsetof(Host, get_extension) == (kPointer == 8 ? 16 : 12) + 5 * kPointer);
static_assert(sizeof(Plugin) == 12 * kPointer);
static_assert(sizeof(EventHeader) == 16);
static_assert(offsetof(EventParamValue, param_id) == 16);
static_assert(offsetof(EventParamValue, cookie) == (kPointer == 8 ? 24 : 20));
static_assert(offsetof(EventParamValue, note_id) == (kPointer == 8 ? 32 : 24));
static_assert(offsetof(EventParamValue, key) == (kPointer == 8 ? 40 : 32));
// key ends at 42, rounded up to 48 for the double; on 32-bit it ends at 34 and becomes 40. That
// holds where a double is aligned to 8 bytes, as on ARM.
static_assert(offsetof(EventParamValue, value) == (kPointer == 8 ? 48 : 40));
static_assert(sizeof(EventParamValue) == (kPointer == 8 ? 56 : 48));
static_assert(offsetof(AudioBuffer, channel_count) == 2 * kPointer);
static_assert(offsetof(AudioBuffer, constant_mask) == 2 * kPointer + 8);
static_assert(sizeof(AudioBuffer) == 2 * kPointer + 16);
static_assert(offsetof(Process, transport) == (kPointer == 8 ? 16 : 12));
// 16 + 3 * 8 = 40 on 64-bit Linux; the two counts then fill 8 bytes, so in_events lands at 48
// without padding.
static_assert(offsetof(Process, audio_inputs_count) == offsetof(Process, transport) + 3 * kPointer);
static_assert(offsetof(Process, in_events) == offsetof(Process, audio_inputs_count) + 8);
static_assert(offsetof(AudioPortInfo, flags) == 260);
static_assert(offsetof(AudioPortInfo, port_type) == (kPointer == 8 ? 272 : 268));
static_assert(sizeof(AudioPortInfo) == (kPointer == 8 ? 288 : 276));
static_assert(offsetof(ParamInfo, name) == 8 + kPointer);
// 4 + 4 + 8 + 256 + 1024 = 1296 on 64-bit Linux. With 4-byte pointers the sum is 1292, and the
// alignment of the double brings it up to 1296.
static_assert(offsetof(ParamInfo, min_value) == 1296);
static_assert(sizeof(ParamInfo) == 1320);
static_assert(offsetof(PresetDiscoveryIndexer, indexer_data) == (kPointer == 8 ? 48 : 28));
static_assert(offsetof(PresetDiscoveryLocation, location) == (kPointer == 8 ? 24 : 12));
static_assert(sizeof(EventParamGesture) == 20);
static_assert(sizeof(Window) == 2 * kPointer);
static_assert(sizeof(GuiResizeHints) == 12);
static_assert(sizeof(PluginGui) == 15 * kPointer);
static_assert(sizeof(HostGui) == 5 * kPointer);

}  // namespace clap
