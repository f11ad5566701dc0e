// A small effect for framework tests: it declares whatever parameters and presets a test gives
// it and records every call the framework makes into it.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/plugin.h"

namespace testing_effect {

struct PrepareCall {
    double sampleRate;
    int32_t maxBlockSize;
};

struct ChangeCall {
    int32_t index;
    float plain;
};

// The log shares one order across prepare, reset and process only. Parameter changes and
// extra-state calls go into vectors of their own, so their order against those three can't be read
// from it. The vectors grow with each call, except events, outputsAtStart and loadedExtension,
// which hold the latest call's data.
class RecordingEffect : public zar::Plugin {
public:
    RecordingEffect() {
        effectName = "Recorder";
        vendorName = "Tests";
        version = 1;
    }

    // Plain continuous parameter with range 0 .. 1 (enough for most framework tests).
    int add(const char* id, float minValue = 0.0f, float maxValue = 1.0f, float defaultValue = 0.0f) {
        zar::ParameterSpec spec;
        spec.id = id;
        spec.name = id;
        spec.minValue = minValue;
        spec.maxValue = maxValue;
        spec.defaultValue = defaultValue;
        return addParameter(spec);
    }

    void prepare(double rate, int32_t maxBlock) override {
        log.push_back("prepare");
        prepares.push_back({rate, maxBlock});
    }
    void reset() override { log.push_back("reset"); }
    void process(zar::ProcessContext& context) override {
        log.push_back("process");
        // The stored context still points at the caller's buffers, so the events and output
        // samples are copied out below for tests to read after the block.
        contexts.push_back(context);
        events.assign(context.events, context.events + context.numEvents);
        outputsAtStart.clear();
        if (context.outputs != nullptr)
            for (int32_t c = 0; c < context.numOutputs; ++c) {
                const float* output = context.outputs[c];
                // A null channel adds an empty vector, so positions in outputsAtStart still match
                // channel numbers.
                outputsAtStart.push_back(output != nullptr
                                             ? std::vector<float>(output, output + context.numFrames)
                                             : std::vector<float>());
            }
        // A denormal operand and product: zero when flush-to-zero is on.
        volatile float tiny = 1.0e-39f;
        // Volatile keeps the multiplication at run time, under the thread's current floating-point
        // mode. Without flushing, the product is about 5e-40, still above zero.
        volatile float product = tiny * 0.5f;
        flushedToZero = product == 0.0f;
    }
    void parameterChanged(int32_t index, float plain) override { changes.push_back({index, plain}); }
    size_t saveExtraState(uint8_t* out, size_t capacity) override {
        // An extension larger than the capacity is cut to fit, and the returned size counts only
        // the bytes written.
        const size_t size = std::min(extension.size(), capacity);
        std::copy(extension.begin(), extension.begin() + static_cast<long>(size), out);
        return size;
    }
    void loadExtraState(const uint8_t* data, size_t size) override {
        loadedExtension.assign(data, data + size);
        // One size is added per call, zero sizes included, so the length of this vector counts the
        // calls.
        extensionSizes.push_back(size);
    }

    std::vector<std::string> log;
    std::vector<PrepareCall> prepares;
    std::vector<zar::ProcessContext> contexts;
    std::vector<zar::MidiEvent> events;
    std::vector<std::vector<float>> outputsAtStart;
    bool flushedToZero = false;
    std::vector<ChangeCall> changes;
    std::vector<uint8_t> extension;
    std::vector<uint8_t> loadedExtension;
    std::vector<size_t> extensionSizes;
};

}  // namespace testing_effect
