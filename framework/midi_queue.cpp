// The queue of MIDI messages received for the next block: a fixed array, never allocated on the
// audio thread. Filled unsorted; ordered and bounded to the block just before `process`.
#include "framework/plugin.h"

namespace zar {
namespace {

// Bytes that carry meaning for a message with this status byte.
uint8_t messageLength(uint8_t status) {
    if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;  // program change, channel pressure
    if (status == 0xF1 || status == 0xF3) return 2;
    if (status == 0xF2) return 3;
    return 1;
}

}  // namespace

bool Plugin::enqueueMidi(int32_t deltaFrames, uint8_t status, uint8_t data1, uint8_t data2) {
    if (numMidiEvents < 0 || numMidiEvents >= kMidiQueueCapacity) return false;
    midiEvents[numMidiEvents++] =
        MidiEvent{deltaFrames < 0 ? 0 : deltaFrames, status, data1, data2, messageLength(status)};
    return true;
}

void Plugin::sortAndBoundMidi(int32_t numFrames) {
    // Stable insertion sort: messages at the same frame keep their order of arrival.
    for (int32_t i = 1; i < numMidiEvents; ++i) {
        const MidiEvent event = midiEvents[i];
        int32_t j = i;
        for (; j > 0 && midiEvents[j - 1].frameOffset > event.frameOffset; --j)
            midiEvents[j] = midiEvents[j - 1];
        midiEvents[j] = event;
    }
    for (int32_t i = 0; i < numMidiEvents; ++i)
        if (midiEvents[i].frameOffset >= numFrames) midiEvents[i].frameOffset = numFrames - 1;
}

}  // namespace zar
