// What the audio entry hands to the effect for one block.
#pragma once

#include <cstdint>

namespace zar {

struct MidiEvent {
    int32_t frameOffset;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t length;
};

struct ProcessContext {
    float** inputs = nullptr;
    float** outputs = nullptr;
    int32_t numInputs = 0;
    int32_t numOutputs = 0;
    int32_t numFrames = 0;
    const MidiEvent* events = nullptr;
    int32_t numEvents = 0;
    double sampleRate = 44100.0;
    bool timeInfoValid = false;
    bool isPlaying = false;
    bool isRecording = false;
    bool isCycleActive = false;
    bool tempoValid = false;
    bool ppqValid = false;
    double tempo = 120.0;
    double ppqPosition = 0.0;
    double barStartPosition = 0.0;
    double cycleStart = 0.0;
    double cycleEnd = 0.0;
    double samplePosition = 0.0;
    int32_t timeSignatureNumerator = 4;
    int32_t timeSignatureDenominator = 4;
};

// Zeroes the block's output channels from `firstChannel` on, except a null one and one that is
// also an input (processing in place keeps the input's samples).
void clearSeparateOutputs(const ProcessContext& context, int32_t firstChannel = 0);

}  // namespace zar
