#include "host/vst/host_record.h"

#include <cstdlib>

namespace host {

vst::AEffect* attachRecord(zar::Plugin* effect, vst::HostCallback callback) {
    if (effect == nullptr) return nullptr;
    auto* record = static_cast<vst::AEffect*>(std::calloc(1, sizeof(vst::AEffect)));
    if (record == nullptr) {
        delete effect;
        return nullptr;
    }
    record->magic = vst::kEffectMagic;
    record->dispatcher = vstDispatcher;
    record->setParameter = vstSetParameter;
    record->getParameter = vstGetParameter;
    record->processReplacing = vstProcessReplacing;
    record->numPrograms = effect->presets.empty() ? 1 : effect->numPresets();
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
    effect->effectRecord = record;
    effect->hostCallback = callback;
    return record;
}

}  // namespace host
