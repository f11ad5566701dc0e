// Our own declarations of the parts of the published VST 3 interface this plug-in uses: the
// reference-counted interfaces (FUnknown and those derived from it, as C++ classes whose virtual
// functions are the published ones in the published order, so that their tables match a host's),
// the records they exchange, their interface IDs and the constants. As on every non-Windows
// system: interface IDs are their four 32-bit words, each most significant byte first; the result
// codes are the small integers below; records have their natural layout; strings are UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using TChar = char16_t;
using String128 = char16_t[128];
using FIDString = const char*;
using ParamID = uint32_t;
using ParamValue = double;
using UnitID = int32_t;
using ProgramListID = int32_t;
using SpeakerArrangement = uint64_t;
using MediaType = int32_t;
using BusDirection = int32_t;
using IoMode = int32_t;

// Result codes.
constexpr tresult kNoInterface = -1;
// Success is zero, so a result must be compared with a code and not tested as a boolean.
constexpr tresult kResultOk = 0;
// The same number as kResultOk: a test against either accepts both, and the two names differ only
// for the reader.
constexpr tresult kResultTrue = kResultOk;
// A plain "no", used where a request is understood but declined, such as a view type that is not
// supported.
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;

// A 16-byte interface or class ID.
struct Uid {
    // Raw bytes, not text: zeros may stand anywhere and no NUL ends them, so string functions must
    // not be used on them.
    char bytes[16];
};

// For b = 0 to 3 the shift is 24, 16, 8 and 0, so the word 0x01020304 is stored as the bytes 1, 2,
// 3, 4 whatever the byte order of the machine. Being constexpr, it lets the IDs below be built at
// compile time.
constexpr Uid makeUid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
    Uid uid{};
    const uint32_t words[4] = {l1, l2, l3, l4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            uid.bytes[4 * w + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xffu);
    return uid;
}

// Null matches nothing. Otherwise id must point at 16 readable bytes, as the comparison has no
// length to go by.
inline bool sameUid(const char* id, const Uid& uid) {
    return id != nullptr && std::memcmp(id, uid.bytes, sizeof uid.bytes) == 0;
}

// ---- base interfaces ----

class FUnknown {
public:
    // These three fill the first slots of every table below. Adding a virtual function, even a
    // destructor, would move the slots that follow; objects are therefore ended through release
    // and not deleted through an interface pointer.
    virtual tresult queryInterface(const char* iid, void** obj) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};
constexpr Uid kFUnknownIid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

// Base of both IComponent and IEditController, so a class deriving from those two contains it
// twice and a cast to it has to name the path.
class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};
constexpr Uid kIPluginBaseIid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

class IBStream : public FUnknown {
public:
    // numBytesRead tells how much really arrived, which can be less than numBytes; a reader of
    // saved state has to check it.
    virtual tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
    virtual tresult seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual tresult tell(int64_t* pos) = 0;
};
constexpr Uid kIBStreamIid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

// ---- the factory ----

struct PFactoryInfo {
    static constexpr int32_t kUnicode = 1 << 4;
    // Fixed arrays with the NUL included: vendor holds at most 63 characters. The record is 64 +
    // 256 + 128 + 4 = 452 bytes, without padding.
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};

struct PClassInfo {
    // The largest int32_t, which puts no practical limit on the number of instances.
    static constexpr int32_t kManyInstances = 0x7FFFFFFF;
    // A bare 16-byte ID, copied with memcpy; a string copy would stop at the first zero byte.
    char cid[16];
    int32_t cardinality;
    char category[32];
    char name[64];
};

// Begins with the fields of PClassInfo under the same names, which is what lets the factory fill
// every form with one template. The rest adds 4 + 128 + 3 * 64 bytes to the first 116, giving 440.
struct PClassInfo2 {
    char cid[16];
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

// Four texts become UTF-16 here while category and subCategories stay char. Each of the four grows
// by 64 bytes, so 440 becomes 696.
struct PClassInfoW {
    char cid[16];
    int32_t cardinality;
    char category[32];
    char16 name[64];
    uint32_t classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    // Both IDs are typed as strings but point at 16 raw bytes, to be compared with sameUid and not
    // strcmp.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};
constexpr Uid kIPluginFactoryIid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

// Each newer factory interface extends the one before, so its table starts with the older one and
// a single pointer can answer for all of them.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};
constexpr Uid kIPluginFactory2Iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};
constexpr Uid kIPluginFactory3Iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

// ---- the component ----

constexpr const char* kAudioEffectClass = "Audio Module Class";

// The int32_t base fixes the size, and a plain enum converts by itself to MediaType, which is an
// int32_t alias.
enum MediaTypes : int32_t { kAudio = 0, kEvent = 1 };
enum BusDirections : int32_t { kInput = 0, kOutput = 1 };
enum BusTypes : int32_t { kMain = 0, kAux = 1 };

struct BusInfo {
    // A bit for the flags field, not a value of busType.
    static constexpr uint32_t kDefaultActive = 1 << 0;
    MediaType mediaType;
    BusDirection direction;
    int32_t channelCount;
    String128 name;
    int32_t busType;
    uint32_t flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32_t busIndex;
    int32_t channel;
};

class IComponent : public IPluginBase {
public:
    // classId must have room for a 16-byte ID; no capacity is passed and no NUL is expected.
    virtual tresult getControllerClassId(char* classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32_t getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32_t index, BusInfo& bus) = 0;
    // References in these signatures travel as addresses, so changing one to a value would break
    // the call between host and plug-in.
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32_t index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};
constexpr Uid kIComponentIid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

// ---- audio processing ----

constexpr SpeakerArrangement kSpeakerArrMono = 1u << 19;
// One bit for each speaker: bits 0 and 1 make 3, two channels, while mono is the single bit 19.
// Both fit in 32 bits before they widen; a speaker at bit 32 or above would need a 64-bit
// constant.
constexpr SpeakerArrangement kSpeakerArrStereo = (1u << 0) | (1u << 1);

// Selects which pointer of the union in AudioBusBuffers is meant.
enum SymbolicSampleSizes : int32_t { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

// Three int32_t take 12 bytes, then 4 bytes of padding bring the double to offset 16, for 24 in
// all.
struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags;
    // Both pointers share one place, so read only the one that matches symbolicSampleSize. The
    // union starts at offset 16, after a 4-byte count, 4 bytes of padding and the 8-byte flags.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

// Holds the points of one parameter within a block, each with its sample offset; valid indexes run
// from 0 to getPointCount() - 1.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    virtual tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
};
constexpr Uid kIParamValueQueueIid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

class IParameterChanges : public FUnknown {
public:
    virtual int32_t getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;
    // The ID goes in by reference, unlike elsewhere, and has to stay so: the other side expects an
    // address.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) = 0;
};
constexpr Uid kIParameterChangesIid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

class IEventList;       // never read: the plug-in takes no events
struct ProcessContext;  // never read: the plug-in asks for no transport

struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    // The event and context types are only declared, yet their pointers must stay, as they hold
    // the record's size and offsets.
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
public:
    // Each array comes with its own count, one arrangement per bus.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                       SpeakerArrangement* outputs, int32_t numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32_t index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;
};
constexpr Uid kIAudioProcessorIid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

class IProcessContextRequirements : public FUnknown {
public:
    // The answer is a mask of wanted items; zero asks for none.
    virtual uint32_t getProcessContextRequirements() = 0;
};
constexpr Uid kIProcessContextRequirementsIid =
    makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

// ---- the edit controller ----

struct ParameterInfo {
    // The flags are single bits to be combined with |, and their numbers have gaps, so a new one
    // cannot simply take the next free bit.
    static constexpr int32_t kCanAutomate = 1 << 0;
    static constexpr int32_t kIsReadOnly = 1 << 1;
    static constexpr int32_t kIsList = 1 << 3;
    static constexpr int32_t kIsHidden = 1 << 4;
    static constexpr int32_t kIsProgramChange = 1 << 15;
    static constexpr int32_t kIsBypass = 1 << 16;
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts steps, not values: 0 is continuous, 1 a switch with two values, and a list of 8
    // entries has 7.
    int32_t stepCount;
    // Normalised, from 0 to 1, as are the values exchanged with the handler.
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32_t flags;
};

// A bit for restartComponent, with the value 4; it is not one of the ParameterInfo flags.
constexpr int32_t kParamValuesChanged = 1 << 2;

class IComponentHandler : public FUnknown {
public:
    // An edit is a begin, any number of performEdit calls and an end for the same ID, which lets
    // the host treat them as one gesture.
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32_t flags) = 0;
};
constexpr Uid kIComponentHandlerIid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

class IPlugView;  // declared with the editor's interfaces below

class IEditController : public IPluginBase {
public:
    virtual tresult setComponentState(IBStream* state) = 0;
    // Same signature as in IComponent, so in a class that derives from both, one function
    // overrides the two and cannot tell which interface was called.
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(int32_t paramIndex, ParameterInfo& info) = 0;
    // The array type in a parameter is only a pointer; the implementer has to keep to 128 units,
    // NUL included, without help from the compiler.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                          String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string,
                                          ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
};
constexpr Uid kIEditControllerIid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

// ---- the editor's view (X11 embedding and the host's run loop) ----

constexpr const char* kEditorViewName = "editor";
// Names like this are compared as text, unlike the IDs, so the exact spelling matters.
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// Edges, not a position and a size: width is right - left, so {10, 10, 650, 490} is 640 by 480.
struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

class IPlugFrame : public FUnknown {
public:
    // The host may call the view's onSize before this returns, so a view must have its state in
    // order before asking.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};
constexpr Uid kIPlugFrameIid = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};
constexpr Uid kIPlugViewIid = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

// Separate from IPlugView, so a host finds it by its own ID and a view may leave it out.
class IPlugViewContentScaleSupport : public FUnknown {
public:
    virtual tresult setContentScaleFactor(float factor) = 0;
};
constexpr Uid kIPlugViewContentScaleSupportIid =
    makeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

namespace Linux {

using FileDescriptor = int;
using TimerInterval = uint64_t;

class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;
};
constexpr Uid kIEventHandlerIid = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

class ITimerHandler : public FUnknown {
public:
    // Carries no argument, so a handler registered for two timers could not tell which one fired.
    virtual void onTimer() = 0;
};
constexpr Uid kITimerHandlerIid = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

// The host's run loop, asked of the view's IPlugFrame.
class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    // Goes by the handler alone, so the caller need not keep the descriptor, but must pass the
    // same interface pointer it registered.
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};
constexpr Uid kIRunLoopIid = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

}  // namespace Linux

// ---- units and programs ----

constexpr UnitID kRootUnitId = 0;
// Zero is taken by the root unit itself, so "none" has to be negative.
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;

// 4 + 4 + 256 + 4 = 268 bytes; the name counts 256, since its 128 units take two bytes each.
struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32_t programCount;
};

class IUnitInfo : public FUnknown {
public:
    virtual int32_t getUnitCount() = 0;
    virtual tresult getUnitInfo(int32_t unitIndex, UnitInfo& info) = 0;
    virtual int32_t getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32_t listIndex, ProgramListInfo& info) = 0;
    // Takes the list's ID and not its index: getProgramListInfo translates one into the other.
    virtual tresult getProgramName(ProgramListID listId, int32_t programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32_t programIndex,
                                   const char* attributeId, String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32_t programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32_t programIndex,
                                        int16_t midiPitch, String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32_t busIndex,
                                 int32_t channel, UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                       IBStream* data) = 0;
};
constexpr Uid kIUnitInfoIid = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

// Record layouts of the published interface, so that a slip fails the build.
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(sizeof(PClassInfoW) == 696);
static_assert(sizeof(BusInfo) == 276);
static_assert(sizeof(ProcessSetup) == 24);
// The ID takes 4 bytes and the three texts 3 * 256, so stepCount starts at 772.
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(ParameterInfo) == 792);
static_assert(sizeof(UnitInfo) == 268);
static_assert(sizeof(ProgramListInfo) == 264);
static_assert(sizeof(ViewRect) == 16);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
// Five int32_t make 20 bytes. With 8-byte pointers 4 bytes of padding and 7 * 8 follow, 80 in all;
// with 4-byte pointers 7 * 4 follow directly, 48 in all.
static_assert(sizeof(void*) == 8 ? sizeof(ProcessData) == 80 : sizeof(ProcessData) == 48);
// Checks the byte order of makeUid at both ends of a word; reversed, no interface ID would match
// the host's.
static_assert(makeUid(0x01020304, 0, 0, 0).bytes[0] == 1 && makeUid(0x01020304, 0, 0, 0).bytes[3] == 4);

}  // namespace vst3
