/*
 * Builds and destroys the record through which a host drives an effect, and carries the effect's
 * own requests back to the host. Attaching copies the effect's counts and identity into the record
 * and registers two hooks whose context is the instance. The hooks therefore need the instance to
 * outlive the effect, which is the order detachRecord keeps.
 */
#include "host/vst/host_record.h"

#include <new>

#include "host/vst/host_time.h"

namespace host {
namespace {

// Valid only for records made by attachRecord, where the record is the first member of a
// VstInstance.
VstInstance* instanceOf(vst::AEffect* record) { return reinterpret_cast<VstInstance*>(record); }

// Reports go out as audioMasterAutomate, the only place that sends it.
void automate(void* context, int32_t index, float normalised) {
    VstInstance* instance = static_cast<VstInstance*>(context);
    instance->callback(&instance->record, vst::audioMasterAutomate, index, 0, nullptr, normalised);
}

void askForTime(void* context, zar::ProcessContext& block) {
    VstInstance* instance = static_cast<VstInstance*>(context);
    // The host answers with an address carried in an integer; 0 becomes a null pointer, which
    // fillTransport ignores.
    const intptr_t answer = instance->callback(&instance->record, vst::audioMasterGetTime, 0,
                                               kTimeRequest, nullptr, 0.0f);
    fillTransport(block, reinterpret_cast<const vst::VstTimeInfo*>(answer));
}

}  // namespace

vst::AEffect* attachRecord(zar::Plugin* effect, vst::HostCallback callback) {
    if (effect == nullptr) return nullptr;
    auto* instance = new (std::nothrow) VstInstance{};
    if (instance == nullptr) {
        // Ownership passed to this function on entry, so the effect must be freed here or it would
        // leak.
        delete effect;
        return nullptr;
    }
    vst::AEffect* record = &instance->record;
    record->magic = vst::kEffectMagic;
    record->dispatcher = vstDispatcher;
    record->setParameter = vstSetParameter;
    record->getParameter = vstGetParameter;
    record->processReplacing = vstProcessReplacing;
    // An effect without presets still shows one program, the one that programNameIndexed calls
    // "Default". The counts are copied once, so they must be settled before attaching.
    record->numPrograms = effect->numPresets() == 0 ? 1 : effect->numPresets();
    record->numParams = effect->numParameters();
    record->numInputs = effect->numInputs;
    record->numOutputs = effect->numOutputs;
    record->flags = vst::effFlagsCanReplacing | vst::effFlagsProgramChunks |
                    (effect->isSynth ? vst::effFlagsIsSynth : 0);
    record->initialDelay = effect->initialDelay;
    record->ioRatio = 1.0f;
    record->object = effect;
    record->uniqueID = effect->uniqueId;
    record->version = effect->version;
    instance->callback = callback;
    // Without a callback the hooks would call through null, so they are not registered.
    if (callback != nullptr) {
        effect->setParameterReport(automate, instance);
        effect->setTransportQuery(askForTime, instance);
    }
    return record;
}

void detachRecord(vst::AEffect* record) {
    // The effect goes first because its pointer is read from the record.
    delete effectOf(record);
    delete instanceOf(record);
}

}  // namespace host
