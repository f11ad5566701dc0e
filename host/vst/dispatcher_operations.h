// The named operations behind the dispatcher's opcodes. Each takes the effect and the opcode's
// arguments and returns the dispatcher's answer.
#pragma once

#include <cstdint>

#include "framework/plugin.h"
#include "host/vst/vst_abi.h"

namespace host {

// Lifecycle and audio set-up
intptr_t closeEffect(vst::AEffect* record);
// Stores the rate and clears `prepared`, so the next switch-on prepares again with the new
// setting.
intptr_t setSampleRate(zar::Plugin& effect, float rate);
intptr_t setBlockSize(zar::Plugin& effect, intptr_t size);
// Only a nonzero `on` acts, by resuming the effect; switching off changes nothing.
intptr_t mainsChanged(zar::Plugin& effect, intptr_t on);
// Stops at the first message the effect's queue refuses, so later events of that list are dropped.
intptr_t processEvents(zar::Plugin& effect, const vst::VstEvents* events);

// Programs
intptr_t setProgram(zar::Plugin& effect, intptr_t index);
// Answers 0 even when a name was written, unlike programNameIndexed, whose 1 tells the host that
// the index names a program.
intptr_t programName(zar::Plugin& effect, char* text);
intptr_t programNameIndexed(zar::Plugin& effect, int32_t index, char* text);

// Parameters
intptr_t parameterLabel(zar::Plugin& effect, int32_t index, char* text);
// An index out of range leaves the host's buffer untouched, and the answer is 0 either way.
intptr_t parameterDisplayText(zar::Plugin& effect, int32_t index, char* text);
intptr_t parameterName(zar::Plugin& effect, int32_t index, char* text);
intptr_t canBeAutomated(zar::Plugin& effect, int32_t index);
intptr_t stringToParameter(zar::Plugin& effect, int32_t index, const char* text);
intptr_t parameterProperties(zar::Plugin& effect, int32_t index,
                             vst::VstParameterProperties* properties);

// State
intptr_t getChunk(zar::Plugin& effect, void** data);
// The answer is 1 only if the effect accepted the data.
intptr_t setChunk(zar::Plugin& effect, const void* data, intptr_t size);

// Identity and capabilities
intptr_t pinProperties(int32_t index, int32_t count, const char* word,
                       vst::VstPinProperties* properties);
// Has three answers: 1 for yes, -1 for no and 0 for a question it does not know.
intptr_t canDo(const zar::Plugin& effect, const char* text);
intptr_t plugCategory(const zar::Plugin& effect);
intptr_t effectNameText(const zar::Plugin& effect, char* text);
intptr_t vendorText(const zar::Plugin& effect, char* text);
intptr_t productText(const zar::Plugin& effect, char* text);
intptr_t processPrecision(intptr_t precision);
intptr_t midiInputChannels(const zar::Plugin& effect);
intptr_t midiOutputChannels(const zar::Plugin& effect);

}  // namespace host
