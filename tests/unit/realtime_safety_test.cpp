// The audio path allocates nothing: blocks with MIDI and host time, parameter writes and reads,
// and automation reports.
#include <gtest/gtest.h>

#include <memory>

#include "common/heap_counter.h"
#include "effect/velvetron.h"
#include "host/vst/host_record.h"

namespace {

vst::VstTimeInfo hostTime{};

intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
    if (opcode == vst::audioMasterGetTime) return reinterpret_cast<intptr_t>(&hostTime);
    return 0;
}

// Reports a parameter from the audio thread, as the metering does.
struct ReportingEffect : zar::Plugin {
    ReportingEffect() {
        zar::ParameterSpec spec;
        spec.id = "meter";
        addParameter(spec);
    }
    void process(zar::ProcessContext&) override {
        setParameter(0, 0.5f);
        reportParameter(0);
    }
};

void runBlocks(vst::AEffect* record) {
    std::vector<float> inL(256, 0.1f), inR(256, 0.1f), outL(256), outR(256);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    vst::VstMidiEvent note{};
    note.type = vst::kVstMidiType;
    note.deltaFrames = 300;
    note.midiData[0] = static_cast<char>(0x90);
    vst::VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<vst::VstEvent*>(&note);
    record->processReplacing(record, inputs, outputs, 256);  // prepares

    const heap_counter::AllocationScope scope;
    for (int block = 0; block < 8; ++block) {
        record->dispatcher(record, vst::effProcessEvents, 0, 0, &events, 0.0f);
        record->setParameter(record, block % 8, 0.25f);
        (void)record->getParameter(record, 0);
        record->processReplacing(record, inputs, outputs, 256);
        record->processReplacing(record, inputs, inputs, 64);
    }
    EXPECT_EQ(scope.count(), 0);
}

// Where the pointer escapes, so no compiler may drop the allocation as unobservable (clang drops
// a new/delete pair it can see whole).
int* volatile escapedPointer = nullptr;

TEST(RealtimeSafety, CounterSeesAllocations) {
    const heap_counter::AllocationScope scope;
    auto value = std::make_unique<int>(1);
    escapedPointer = value.get();
    EXPECT_EQ(scope.count(), 1);
    escapedPointer = nullptr;
}

TEST(RealtimeSafety, AudioPathOfTheFrameworkAllocatesNothing) {
    vst::AEffect* record = host::attachRecord(new ReportingEffect(), quietHost);
    runBlocks(record);
    record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f);
}

TEST(RealtimeSafety, VelvetronAudioPathAllocatesNothing) {
    vst::AEffect* record = host::attachRecord(new Velvetron(), quietHost);
    record->dispatcher(record, vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    record->dispatcher(record, vst::effSetBlockSize, 0, 256, nullptr, 0.0f);
    record->dispatcher(record, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    runBlocks(record);
    record->dispatcher(record, vst::effSetProgram, 0, 2, nullptr, 0.0f);  // reset on the next block
    runBlocks(record);
    record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f);
}

}  // namespace
