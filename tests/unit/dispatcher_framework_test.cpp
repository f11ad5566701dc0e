// Dispatcher answers that depend on what an effect declares: no presets, long names, integer
// parameters, instruments and MIDI, and the automation report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/vst/host_record.h"
#include "recording_effect.h"

namespace {

using testing_effect::RecordingEffect;

// One audioMasterAutomate call as the host sees it: which record sent it, for which parameter and
// with what value.
struct AutomateCall {
    vst::AEffect* record;
    int32_t index;
    float value;
};
// Global because the host callback has no user pointer. A test that reads it clears it first,
// since it outlives the tests.
std::vector<AutomateCall> automateCalls;

// Only automation is recorded. The version query gets a real answer and every other opcode gets 0.
intptr_t recordingHost(vst::AEffect* record, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    if (opcode == vst::audioMasterAutomate) automateCalls.push_back({record, index, opt});
    return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

// Attaches a record to the effect and sends effClose when it goes out of scope. The effect must
// come from new and must not be deleted by the test; both pointers are good only while this object
// lives.
struct Opened {
    explicit Opened(RecordingEffect* e, vst::HostCallback callback = recordingHost)
        : effect(e), record(host::attachRecord(e, callback)) {}
    ~Opened() { record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f); }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return record->dispatcher(record, opcode, index, value, ptr, 0.0f);
    }
    // Fetches a text and also checks that nothing was written behind its NUL. The 128 bytes are
    // filled with '#', so any other byte after the end fails the test. Without a NUL the length is
    // 128, the loop has nothing to check, and the caller's comparison fails on the long string.
    std::string text(int32_t opcode, int32_t index, intptr_t* answer = nullptr) {
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        const intptr_t a = dispatch(opcode, index, 0, buffer);
        if (answer != nullptr) *answer = a;
        const size_t length = strnlen(buffer, sizeof buffer);
        for (size_t i = length + 1; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << opcode;
        return std::string(buffer, length);
    }
    RecordingEffect* effect;
    vst::AEffect* record;
};

// Forty characters: longer than the 8 of a parameter text and the 24 of a program name, yet short
// enough to fit whole into the label of the parameter properties.
const std::string kForty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";

TEST(DispatcherFramework, NoPresetsMeansOneProgramCalledDefault) {
    Opened opened(new RecordingEffect());
    EXPECT_EQ(opened.record->numPrograms, 1);
    EXPECT_EQ(opened.text(vst::effGetProgramName, 0), "Default");
    intptr_t answer = 0;
    EXPECT_EQ(opened.text(vst::effGetProgramNameIndexed, 0, &answer), "Default");
    EXPECT_EQ(answer, 1);
    // Without a buffer, the call still answers whether the program exists: 1 for index 0, and 0
    // for the indexes on either side of it.
    EXPECT_EQ(opened.dispatch(vst::effGetProgramNameIndexed, 0), 1);
    EXPECT_EQ(opened.dispatch(vst::effGetProgramNameIndexed, 1), 0);
    EXPECT_EQ(opened.dispatch(vst::effGetProgramNameIndexed, -1), 0);
    opened.dispatch(vst::effSetProgram, 0, 0);
    // There is no preset to load, so choosing the only program must not ask for a reset.
    EXPECT_FALSE(opened.effect->resetRequested.load());
}

TEST(DispatcherFramework, LongNamesAreCutAtTheirLimits) {
    auto* effect = new RecordingEffect();
    effect->effectName = "An effect name much longer than thirty-two characters";
    effect->vendorName = "A vendor name that runs on past sixty-four characters, far past them";
    zar::ParameterSpec spec;
    spec.id = "long";
    // The spec is given a bare pointer; kForty is a global, so the characters outlive the effect.
    spec.name = kForty.c_str();
    spec.unit = kForty.c_str();
    spec.decimals = 30;  // a long generic display text
    effect->addParameter(spec);
    effect->addPreset(kForty.c_str(), {});
    Opened opened(effect);
    EXPECT_EQ(opened.text(vst::effGetProgramName, 0), kForty.substr(0, 24));
    EXPECT_EQ(opened.text(vst::effGetProgramNameIndexed, 0), kForty.substr(0, 24));
    EXPECT_EQ(opened.text(vst::effGetParamName, 0), kForty.substr(0, 8));
    EXPECT_EQ(opened.text(vst::effGetParamLabel, 0), kForty.substr(0, 8));
    EXPECT_EQ(opened.text(vst::effGetEffectName, 0), std::string(effect->effectName).substr(0, 32));
    // The same name is cut to 32 characters as effect name but comes back whole as product string,
    // since its 53 characters stay below that text's limit. The vendor name, at 68, is cut to 64.
    EXPECT_EQ(opened.text(vst::effGetProductString, 0), std::string(effect->effectName));
    EXPECT_EQ(opened.text(vst::effGetVendorString, 0), std::string(effect->vendorName).substr(0, 64));
    vst::VstParameterProperties properties;
    ASSERT_EQ(opened.dispatch(vst::effGetParameterProperties, 0, 0, &properties), 1);
    EXPECT_EQ(std::string(properties.label), kForty);
    // The short label keeps 7 characters, one fewer than effGetParamLabel and effGetParamName
    // give.
    EXPECT_EQ(std::string(properties.shortLabel), kForty.substr(0, 7));
    // A long generic display text is cut too.
    EXPECT_EQ(opened.text(vst::effGetParamDisplay, 0), "0.000000");
}

TEST(DispatcherFramework, CurrentProgramOutsideThePresetsHasNoName) {
    auto* effect = new RecordingEffect();
    effect->addPreset("One", {});
    Opened opened(effect);
    // Set directly, past the only preset at index 0. The answer must be an empty text, not a read
    // beyond the preset list.
    effect->currentProgram = 3;
    EXPECT_EQ(opened.text(vst::effGetProgramName, 0), "");
}

TEST(DispatcherFramework, IntegerPropertiesTruncateTowardZero) {
    // The outermost floats that fit in 32 bits keep their value; beyond them the limit is 0.
    const struct {
        // Floats just below 2^31 are 128 apart, so 2147483520 is the largest that fits in 32 bits.
        // Below -2^31 they are 256 apart, which makes -2147483904 the first that does not.
        // Converting a float outside the range to int32_t is undefined, so such limits need a
        // check before the cast.
        float minValue, maxValue;
        int32_t minInteger, maxInteger;
    } rows[] = {
        {-3.7f, 12.9f, -3, 12},
        {-2147483648.0f, 2147483520.0f, INT32_MIN, 2147483520},
        {-2147483904.0f, 2147483648.0f, 0, 0},
    };
    for (const auto& row : rows) {
        // A fresh effect for each row; the Opened below closes it at the end of the pass.
        auto* effect = new RecordingEffect();
        zar::ParameterSpec spec;
        spec.kind = zar::ParameterKind::Integer;
        spec.name = "Steps";
        spec.minValue = row.minValue;
        spec.maxValue = row.maxValue;
        effect->addParameter(spec);
        Opened opened(effect);
        vst::VstParameterProperties p;
        ASSERT_EQ(opened.dispatch(vst::effGetParameterProperties, 0, 0, &p), 1);
        EXPECT_EQ(p.flags, 0x0A);
        EXPECT_EQ(p.minInteger, row.minInteger) << row.minValue;
        EXPECT_EQ(p.maxInteger, row.maxInteger) << row.maxValue;
        EXPECT_EQ(p.stepInteger, 1);
        EXPECT_EQ(p.largeStepInteger, 1);
    }
}

TEST(DispatcherFramework, InstrumentsAndMidi) {
    auto* synth = new RecordingEffect();
    synth->isSynth = true;
    synth->numInputs = 0;
    synth->numOutputs = 6;
    Opened opened(synth);
    EXPECT_EQ(opened.record->flags, 0x130);
    EXPECT_EQ(opened.dispatch(vst::effGetPlugCategory), 2);
    // Being an instrument is enough for 16 MIDI input channels here: the test does not set
    // acceptsMidi for it.
    EXPECT_EQ(opened.dispatch(vst::effGetNumMidiInputChannels), 16);
    EXPECT_EQ(opened.dispatch(vst::effGetNumMidiOutputChannels), 0);
    EXPECT_EQ(opened.dispatch(vst::effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    EXPECT_EQ(opened.dispatch(vst::effCanDo, 0, 0, const_cast<char*>("sendVstEvents")), -1);
    vst::VstPinProperties pin;
    // With numInputs at 0 there is no input pin 0, so the query is refused.
    EXPECT_EQ(opened.dispatch(vst::effGetInputProperties, 0, 0, &pin), 0);
    // Six outputs form three stereo pairs: the first pin of each answers 3 and its partner 1.
    const int32_t flags[] = {3, 1, 3, 1, 3, 1};
    for (int32_t i = 0; i < 6; ++i) {
        ASSERT_EQ(opened.dispatch(vst::effGetOutputProperties, i, 0, &pin), 1);
        EXPECT_EQ(pin.flags, flags[i]) << i;
    }

    auto* midiEffect = new RecordingEffect();
    midiEffect->acceptsMidi = true;
    midiEffect->producesMidi = true;
    midiEffect->numOutputs = 3;
    Opened other(midiEffect);
    EXPECT_EQ(other.record->flags, 0x30);
    EXPECT_EQ(other.dispatch(vst::effGetNumMidiInputChannels), 16);
    EXPECT_EQ(other.dispatch(vst::effGetNumMidiOutputChannels), 16);
    EXPECT_EQ(other.dispatch(vst::effCanDo, 0, 0, const_cast<char*>("receiveVstEvents")), 1);
    EXPECT_EQ(other.dispatch(vst::effCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent")), 1);
    // Pin 2 would start a pair by its even index, but with three outputs it has no partner.
    ASSERT_EQ(other.dispatch(vst::effGetOutputProperties, 2, 0, &pin), 1);
    EXPECT_EQ(pin.flags, 1) << "an odd last pin is not a stereo pair";
}

TEST(DispatcherFramework, ReportParameterSendsTheCellToTheHost) {
    automateCalls.clear();
    auto* effect = new RecordingEffect();
    effect->add("a");
    effect->add("b");
    Opened opened(effect);
    // 0.625 is exact in binary, so the comparison below can ask for equality.
    effect->setParameter(1, 0.625f);
    EXPECT_TRUE(automateCalls.empty()) << "writing a cell reports nothing by itself";
    effect->reportParameter(1);
    // Two parameters exist, at 0 and 1. Indexes 2 and -1 must be ignored, which leaves the single
    // call counted below.
    effect->reportParameter(2);
    effect->reportParameter(-1);
    ASSERT_EQ(automateCalls.size(), 1u);
    EXPECT_EQ(automateCalls[0].record, opened.record);
    EXPECT_EQ(automateCalls[0].index, 1);
    EXPECT_EQ(automateCalls[0].value, 0.625f);

    // Never given a record, so it can live on the stack, and its report has nowhere to go.
    RecordingEffect detached;
    detached.add("a");
    EXPECT_FALSE(detached.hostAttached());
    detached.reportParameter(0);
    // The other way to have no host: a record exists, but its callback is null. The report must
    // not call through it, so the count stays at 1.
    Opened withoutHost(new RecordingEffect(), nullptr);
    withoutHost.effect->add("a");
    EXPECT_FALSE(withoutHost.effect->hostAttached());
    withoutHost.effect->reportParameter(0);
    EXPECT_EQ(automateCalls.size(), 1u);
}

}  // namespace
