// processReplacing of the record: the host's audio thread into the shared block entry.
#include "host/vst/host_record.h"

namespace host {

void vstProcessReplacing(vst::AEffect* record, float** inputs, float** outputs,
                         int32_t sampleFrames) {
    zar::Plugin* effect = effectOf(record);
    if (effect == nullptr || sampleFrames < 1) return;
    effect->processBlock(inputs, outputs, sampleFrames);
}

}  // namespace host
