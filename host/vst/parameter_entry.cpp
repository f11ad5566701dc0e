// setParameter and getParameter of the record: one cell, from any host thread.
#include "host/vst/host_record.h"

namespace host {

void vstSetParameter(vst::AEffect* record, int32_t index, float value) {
    zar::Plugin* effect = effectOf(record);
    if (effect != nullptr) effect->setParameter(index, value);
}

float vstGetParameter(vst::AEffect* record, int32_t index) {
    zar::Plugin* effect = effectOf(record);
    return effect != nullptr ? effect->getParameter(index) : 0.0f;
}

}  // namespace host
