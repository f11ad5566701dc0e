// Our own declarations of the published VST 2.4 plug-in interface: the records a host and a
// plug-in exchange, the callback type, and the opcodes and flags this plug-in uses.
// Layouts follow the published interface with natural alignment (8-byte packing on GCC), so a
// host built against it finds every field where it expects it on 32-bit and 64-bit targets.
#pragma once

#include <cstdint>

namespace vst {

// Declared ahead because the function types below take a pointer to it, while the struct itself
// holds members of those types.
struct AEffect;

using HostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt);
using DispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index,
                                    intptr_t value, void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                             int32_t sampleFrames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                   int32_t sampleFrames);
using SetParameterProc = void (*)(AEffect* effect, int32_t index, float parameter);
using GetParameterProc = float (*)(AEffect* effect, int32_t index);

constexpr int32_t kEffectMagic = 0x56737450;  // 'VstP'

// The order and width of the fields are the binary contract with the host, so none may be moved,
// resized or removed. Members that attachRecord does not set stay zero.
struct AEffect {
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process;  // deprecated accumulating process, always null here
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    // Channel counts, which also bound the pin indices that pinProperties accepts.
    int32_t numInputs;
    int32_t numOutputs;
    // Built from the effFlags bits: an effect gets 16 + 32 = 48, and a synth adds 256 for 304.
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    // Holds the zar::Plugin that the record owns; effectOf reads it back on each call from the
    // host.
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    ProcessProc processReplacing;
    // Stays null in this plug-in, in line with the missing effFlagsCanDoubleReplacing bit and the
    // refusal of 64-bit precision.
    ProcessDoubleProc processDoubleReplacing;
    // Reserved space that counts towards the size checked at the end of this header.
    char future[56];
};

// AEffect flags
constexpr int32_t effFlagsHasEditor = 1 << 0;
constexpr int32_t effFlagsCanReplacing = 1 << 4;
// Tells the host to save and restore state through effGetChunk and effSetChunk instead of single
// parameter values.
constexpr int32_t effFlagsProgramChunks = 1 << 5;
constexpr int32_t effFlagsIsSynth = 1 << 8;
constexpr int32_t effFlagsNoSoundInStop = 1 << 9;
constexpr int32_t effFlagsCanDoubleReplacing = 1 << 12;

// Plug-in opcodes (host -> plug-in)
enum EffectOpcode : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Host opcodes (plug-in -> host)
enum HostOpcode : int32_t {
    // The parameter index travels in `index` and its normalised value in `opt`.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
};

constexpr int32_t kPlugCategEffect = 1;
constexpr int32_t kPlugCategSynth = 2;
constexpr int32_t kVstProcessPrecision32 = 0;
constexpr int32_t kVstProcessPrecision64 = 1;
// Version 2.4 written as a four-digit number.
constexpr int32_t kVstVersion = 2400;

// Events
constexpr int32_t kVstMidiType = 1;
constexpr int32_t kVstSysExType = 6;

// The common head of the event kinds. Its first four fields are repeated at the start of
// VstMidiEvent and VstMidiSysexEvent, so `type` can be read before choosing which record to cast
// to.
struct VstEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    // The array starts at offset 16 on 64-bit targets, after 4 bytes of padding and `reserved`,
    // and at offset 8 on 32-bit ones. processEvents finds it with offsetof, so both work.
    VstEvent* events[2];  // variable length in practice
};

// Has the same 32 bytes as VstEvent, with the 16 data bytes divided into named fields.
struct VstMidiEvent {
    int32_t type;
    int32_t byteSize;
    // Passed to the effect's queue together with the message bytes.
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    // Plain char may be signed, so a status byte such as 0x90 could read as -112; processEvents
    // casts each byte to uint8_t. It uses the first three bytes only.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Unlike a MIDI event, the payload lies outside the record, behind sysexDump. processEvents skips
// this kind by its type.
struct VstMidiSysexEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t dumpBytes;
    intptr_t resvd1;
    char* sysexDump;
    intptr_t resvd2;
};

// Time information
struct VstTimeInfo {
    // The eight doubles come first, so the record needs no padding whether doubles align to 4 or 8
    // bytes: 64 + 6 * 4 = 88.
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    // Says which of the fields above hold meaningful values, and also carries the transport state.
    // Check it before reading an optional field.
    int32_t flags;
};

// Bits 0 to 3 describe the transport, while bits 8 to 15 mark fields as valid. A host that is
// playing with a known tempo and musical position sets 2 + 1024 + 512 = 1538.
constexpr int32_t kVstTransportChanged = 1 << 0;
constexpr int32_t kVstTransportPlaying = 1 << 1;
constexpr int32_t kVstTransportCycleActive = 1 << 2;
constexpr int32_t kVstTransportRecording = 1 << 3;
constexpr int32_t kVstNanosValid = 1 << 8;
constexpr int32_t kVstPpqPosValid = 1 << 9;
constexpr int32_t kVstTempoValid = 1 << 10;
constexpr int32_t kVstBarsValid = 1 << 11;
constexpr int32_t kVstCyclePosValid = 1 << 12;
constexpr int32_t kVstTimeSigValid = 1 << 13;
constexpr int32_t kVstSmpteValid = 1 << 14;
constexpr int32_t kVstClockValid = 1 << 15;

// Pin properties
struct VstPinProperties {
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    // Room for 7 characters and the NUL.
    char shortLabel[8];
    char future[48];
};

constexpr int32_t kVstPinIsActive = 1 << 0;
// Set on the first pin of a pair only, so a stereo output reports flags 3 and then 1.
constexpr int32_t kVstPinIsStereo = 1 << 1;
constexpr int32_t kVstPinUseSpeaker = 1 << 2;

// Parameter properties
struct VstParameterProperties {
    // The float steps stay zero here, since parameterProperties never sets
    // kVstParameterUsesFloatStep.
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    int32_t flags;
    // The integer fields count only when the matching flag bits are set. Integer and choice
    // parameters set both, 2 + 8 = 10; toggles and continuous parameters leave these fields zero.
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[8];
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[24];
    char future[16];
};

constexpr int32_t kVstParameterIsSwitch = 1 << 0;
constexpr int32_t kVstParameterUsesIntegerMinMax = 1 << 1;
constexpr int32_t kVstParameterUsesFloatStep = 1 << 2;
constexpr int32_t kVstParameterUsesIntStep = 1 << 3;
constexpr int32_t kVstParameterSupportsDisplayIndex = 1 << 4;
constexpr int32_t kVstParameterSupportsDisplayCategory = 1 << 5;
constexpr int32_t kVstParameterCanRamp = 1 << 6;

// Published text limits (bytes of text, a NUL follows)
constexpr int kVstMaxProgNameLen = 24;
// copyText writes the NUL after this many characters, so a buffer needs 9 bytes. "Tube Glow" has
// nine characters and arrives as "Tube Glo".
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxEffectNameLen = 32;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;

// Record sizes of the published interface, so a layout slip fails the build.
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(sizeof(VstParameterProperties) == 152);
// Pointers and the padding before them make the size differ by target, so each pointer width has
// its own expected value.
static_assert(sizeof(void*) == 8 ? sizeof(AEffect) == 192 : sizeof(AEffect) == 144);
static_assert(sizeof(void*) == 8 ? sizeof(VstEvents) == 32 : sizeof(VstEvents) == 16);

}  // namespace vst
