// effProcessEvents: the MIDI messages of the host's event list go into the effect's queue; other
// event kinds (system exclusive among them) are ignored. Answered 1 in every case.
#include "host/vst/dispatcher_operations.h"

namespace host {

intptr_t processEvents(zar::Plugin& effect, const vst::VstEvents* events) {
    if (events == nullptr) return 1;
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const vst::VstEvent* event = events->events[i];
        if (event == nullptr || event->type != vst::kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
        const auto byte = [midi](int k) { return static_cast<uint8_t>(midi->midiData[k]); };
        if (!effect.enqueueMidi(midi->deltaFrames, byte(0), byte(1), byte(2))) break;
    }
    return 1;
}

}  // namespace host
