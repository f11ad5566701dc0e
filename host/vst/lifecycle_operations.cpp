// Opening hours of the effect: audio settings, switching on, and the end of the instance.
#include "host/vst/dispatcher_operations.h"
#include "host/vst/host_record.h"

namespace host {

intptr_t closeEffect(vst::AEffect* record) {
    detachRecord(record);
    return 0;
}

intptr_t setSampleRate(zar::Plugin& effect, float rate) {
    effect.sampleRate = static_cast<double>(rate);
    effect.prepared = false;
    return 0;
}

intptr_t setBlockSize(zar::Plugin& effect, intptr_t size) {
    effect.maxBlockSize = static_cast<int32_t>(size);
    effect.prepared = false;
    return 0;
}

// Switching on prepares if the settings changed and always starts from a clean state. A pending
// reset request is left for the audio entry, which serves it before the next block.
intptr_t mainsChanged(zar::Plugin& effect, intptr_t on) {
    if (on != 0) effect.resume();
    return 0;
}

intptr_t getChunk(zar::Plugin& effect, void** data) {
    if (data == nullptr) return 0;
    // The bytes stay put until the same thread asks again, so a host thread can copy them while
    // another asks.
    const zar::ChunkView chunk = effect.getChunk();
    if (chunk.data == nullptr) return 0;
    *data = const_cast<uint8_t*>(chunk.data);
    return static_cast<intptr_t>(chunk.size);
}

intptr_t setChunk(zar::Plugin& effect, const void* data, intptr_t size) {
    // A negative length is no chunk at all (as an unsigned size it would claim most of memory).
    if (size < 0) return 0;
    return effect.setChunk(data, static_cast<size_t>(size)) ? 1 : 0;
}

}  // namespace host
