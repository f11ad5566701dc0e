// What the plug-in is and can do: names, category, pins, can-do answers, precision, MIDI.
#include <cstdio>
#include <cstring>

#include "host/vst/bounded_copy.h"
#include "host/vst/dispatcher_operations.h"

namespace host {
namespace {

// A MIDI status byte keeps its channel in four bits, which gives 16 channels.
constexpr int32_t kMidiChannels = 16;

// A plain no is -1, because canDo uses 0 for an unknown question.
intptr_t yesOrNo(bool yes) { return yes ? 1 : -1; }

}  // namespace

intptr_t pinProperties(int32_t index, int32_t count, const char* word,
                       vst::VstPinProperties* properties) {
    // With index below count, index + 1 in the labels cannot overflow.
    if (index < 0 || properties == nullptr || index >= count) return 0;
    // Clearing first leaves the arrangement type and the reserved bytes at zero.
    std::memset(properties, 0, sizeof *properties);
    char text[32];
    std::snprintf(text, sizeof text, "%s %d", word, index + 1);
    // The limit leaves room for the NUL: 63 characters here and 7 in the short label, which is why
    // that one drops the space.
    copyText(properties->label, text, sizeof properties->label - 1);
    std::snprintf(text, sizeof text, "%s%d", word, index + 1);
    copyText(properties->shortLabel, text, sizeof properties->shortLabel - 1);
    // Pins pair up as 0-1, 2-3 and so on, and only the first of a full pair is marked stereo. With
    // three pins, index 0 is marked, 1 is odd, and 2 has no partner since 3 < 3 fails.
    const bool firstOfPair = index % 2 == 0 && index + 1 < count;
    properties->flags = vst::kVstPinIsActive | (firstOfPair ? vst::kVstPinIsStereo : 0);
    return 1;
}

intptr_t canDo(const zar::Plugin& effect, const char* text) {
    if (text == nullptr) return 0;
    const bool takesMidi = effect.isSynth || effect.acceptsMidi;
    const struct {
        const char* text;
        intptr_t answer;
    } answers[] = {
        {"receiveVstEvents", yesOrNo(takesMidi)},
        {"receiveVstMidiEvent", yesOrNo(takesMidi)},
        {"sendVstEvents", yesOrNo(effect.producesMidi)},
        {"sendVstMidiEvent", yesOrNo(effect.producesMidi)},
        {"receiveVstTimeInfo", 1},
        {"bypass", -1},
        {"offline", -1},
    };
    // The match is exact and case-sensitive, so a new capability needs its own row in the table.
    for (const auto& entry : answers)
        if (std::strcmp(text, entry.text) == 0) return entry.answer;
    return 0;
}

intptr_t plugCategory(const zar::Plugin& effect) {
    return effect.isSynth ? vst::kPlugCategSynth : vst::kPlugCategEffect;
}

intptr_t effectNameText(const zar::Plugin& effect, char* text) {
    // A null buffer skips the copy but still answers 1.
    if (text != nullptr) copyText(text, effect.effectName, vst::kVstMaxEffectNameLen);
    return 1;
}

intptr_t vendorText(const zar::Plugin& effect, char* text) {
    if (text != nullptr) copyText(text, effect.vendorName, vst::kVstMaxVendorStrLen);
    return 1;
}

// The product name is the effect name again, cut at 64 characters instead of 32.
intptr_t productText(const zar::Plugin& effect, char* text) {
    if (text != nullptr) copyText(text, effect.effectName, vst::kVstMaxProductStrLen);
    return 1;
}

intptr_t processPrecision(intptr_t precision) {
    return precision == vst::kVstProcessPrecision32 ? 1 : 0;
}

// Uses the same condition as canDo's receive answers; keep the two in step.
intptr_t midiInputChannels(const zar::Plugin& effect) {
    return effect.isSynth || effect.acceptsMidi ? kMidiChannels : 0;
}

intptr_t midiOutputChannels(const zar::Plugin& effect) {
    return effect.producesMidi ? kMidiChannels : 0;
}

}  // namespace host
