// The host record and the functions stored in it. attachRecord wraps an effect in a new record;
// the functions below are the host's only way into the effect.
#pragma once

#include <cstdint>

#include "framework/plugin.h"
#include "host/vst/vst_abi.h"

namespace host {

// The record the host sees, followed by what the binding keeps for it. The host only ever holds
// a pointer to `record`, the first member, so the two convert into each other.
struct VstInstance {
    vst::AEffect record;
    vst::HostCallback callback;
};

// Allocates a zero-filled record that owns `effect` (made with new) and fills it from the
// effect's members. On failure the effect is destroyed and null is returned.
vst::AEffect* attachRecord(zar::Plugin* effect, vst::HostCallback callback);

// The effect a record owns, or null for a null record or one without an effect.
inline zar::Plugin* effectOf(vst::AEffect* record) {
    return record != nullptr ? static_cast<zar::Plugin*>(record->object) : nullptr;
}

// Destroys the effect and the record.
void detachRecord(vst::AEffect* record);

intptr_t vstDispatcher(vst::AEffect* record, int32_t opcode, int32_t index, intptr_t value,
                       void* ptr, float opt);
void vstSetParameter(vst::AEffect* record, int32_t index, float value);
float vstGetParameter(vst::AEffect* record, int32_t index);
void vstProcessReplacing(vst::AEffect* record, float** inputs, float** outputs,
                         int32_t sampleFrames);

}  // namespace host
