// The host's way into the effect for everything but parameters and audio: one switch, each case
// one named operation. Unknown opcodes, a missing effect and any failure answer 0. Nothing here
// throws: the plug-in's code is built without exceptions.
#include "host/vst/dispatcher_operations.h"
#include "host/vst/host_record.h"

namespace host {
namespace {

// This is the highest opcode that dispatch() has a case for, 79, and vstDispatcher turns away
// anything above it. A case added for a larger opcode stays unreachable until this bound moves
// with it.
constexpr int32_t kLastOpcode = vst::effGetNumMidiOutputChannels;

// The meaning of index, value, ptr and opt depends on the opcode, so each case picks and casts
// what its operation needs. The record is passed next to the effect only for closing, which has to
// free both.
intptr_t dispatch(vst::AEffect* record, zar::Plugin& effect, int32_t opcode, int32_t index,
                  intptr_t value, void* ptr, float opt) {
    // Casting before the opcode is known is harmless, because nothing is read through the pointer
    // here. Only the text cases use it.
    auto* text = static_cast<char*>(ptr);
    switch (opcode) {
        // After this call both the record and the effect reference are dangling, so the case
        // returns at once and nothing may touch either afterwards.
        case vst::effClose: return closeEffect(record);
        case vst::effSetProgram: return setProgram(effect, value);
        // A relaxed load gives an untorn index but no ordering with other data, which is enough
        // for a number that is only reported.
        case vst::effGetProgram: return effect.currentProgram.load(std::memory_order_relaxed);
        case vst::effGetProgramName: return programName(effect, text);
        case vst::effGetParamLabel: return parameterLabel(effect, index, text);
        case vst::effGetParamDisplay: return parameterDisplayText(effect, index, text);
        case vst::effGetParamName: return parameterName(effect, index, text);
        case vst::effSetSampleRate: return setSampleRate(effect, opt);
        case vst::effSetBlockSize: return setBlockSize(effect, value);
        case vst::effMainsChanged: return mainsChanged(effect, value);
        // Here ptr is the address of a pointer that the operation sets to the chunk's bytes, and
        // the return value is their count.
        case vst::effGetChunk: return getChunk(effect, static_cast<void**>(ptr));
        case vst::effSetChunk: return setChunk(effect, ptr, value);
        case vst::effProcessEvents: return processEvents(effect, static_cast<vst::VstEvents*>(ptr));
        case vst::effCanBeAutomated: return canBeAutomated(effect, index);
        case vst::effString2Parameter: return stringToParameter(effect, index, text);
        case vst::effGetProgramNameIndexed: return programNameIndexed(effect, index, text);
        // The word becomes the start of the pin's labels: index 0 gives "In 1" and "In1".
        case vst::effGetInputProperties:
            return pinProperties(index, effect.numInputs, "In",
                                 static_cast<vst::VstPinProperties*>(ptr));
        case vst::effGetOutputProperties:
            return pinProperties(index, effect.numOutputs, "Out",
                                 static_cast<vst::VstPinProperties*>(ptr));
        case vst::effGetPlugCategory: return plugCategory(effect);
        case vst::effGetEffectName: return effectNameText(effect, text);
        case vst::effGetVendorString: return vendorText(effect, text);
        case vst::effGetProductString: return productText(effect, text);
        case vst::effGetVendorVersion: return effect.version;
        case vst::effCanDo: return canDo(effect, text);
        case vst::effGetTailSize: return effect.tailSize;
        case vst::effGetParameterProperties:
            return parameterProperties(effect, index,
                                       static_cast<vst::VstParameterProperties*>(ptr));
        case vst::effGetVstVersion: return vst::kVstVersion;
        case vst::effSetProcessPrecision: return processPrecision(value);
        case vst::effGetNumMidiInputChannels: return midiInputChannels(effect);
        case vst::effGetNumMidiOutputChannels: return midiOutputChannels(effect);
        // Opcodes inside the accepted range but without a case end here, for example effEditOpen
        // (14).
        default: return 0;
    }
}

}  // namespace

intptr_t vstDispatcher(vst::AEffect* record, int32_t opcode, int32_t index, intptr_t value,
                       void* ptr, float opt) {
    zar::Plugin* effect = effectOf(record);
    // The effect must be checked before it is dereferenced for dispatch(). The lower bound also
    // answers effOpen (0) with 0, since the instance is already complete when attachRecord
    // returns.
    if (effect == nullptr || opcode < 1 || opcode > kLastOpcode) return 0;
    return dispatch(record, *effect, opcode, index, value, ptr, opt);
}

}  // namespace host
