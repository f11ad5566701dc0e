// effProcessEvents: the MIDI messages of the host's event list go into the effect's queue; other
// event kinds (system exclusive among them) are ignored. Answered 1 in every case.
#include <cstddef>

#include "host/vst/dispatcher_operations.h"

namespace host {
namespace {

// The host allocates the list with as many entries as it holds; the two the record declares are
// only its smallest size. So the entries are read from the address of the first one rather than
// through the two-entry array, which may not be indexed past its end.
const vst::VstEvent* const* eventEntries(const vst::VstEvents* events) {
    const auto* first = reinterpret_cast<const unsigned char*>(events) + offsetof(vst::VstEvents, events);
    return reinterpret_cast<const vst::VstEvent* const*>(first);
}

}  // namespace

intptr_t processEvents(zar::Plugin& effect, const vst::VstEvents* events) {
    if (events == nullptr) return 1;
    const vst::VstEvent* const* entries = eventEntries(events);
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const vst::VstEvent* event = entries[i];
        if (event == nullptr || event->type != vst::kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
        const auto byte = [midi](int k) { return static_cast<uint8_t>(midi->midiData[k]); };
        if (!effect.enqueueMidi(midi->deltaFrames, byte(0), byte(1), byte(2))) break;
    }
    return 1;
}

}  // namespace host
