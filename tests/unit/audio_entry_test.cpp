// The audio entry: preparation and reset on demand, the MIDI queue, host time, output clearing
// and the floating-point mode, driven through a record around the recording effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "framework/fp_mode.h"
#include "host/vst/host_record.h"
#include "recording_effect.h"

namespace {

using testing_effect::RecordingEffect;

// Host callback state for these tests (the callback has no user pointer).
std::optional<vst::VstTimeInfo> hostTime;
// The value argument of each audioMasterGetTime call, so its size also tells how often the entry
// asked.
std::vector<intptr_t> timeRequests;

// Answers with the address of `hostTime`, or 0 while it is empty, so a test changes what the next
// block sees by assigning to it.
intptr_t fakeHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t value, void*, float) {
    if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
    if (opcode != vst::audioMasterGetTime) return 0;
    timeRequests.push_back(value);
    return hostTime ? reinterpret_cast<intptr_t>(&*hostTime) : 0;
}

// Wraps a RecordingEffect in a host record, and keeps the raw pointer so that tests can look at
// what reached the effect. The fixture deletes neither object: the effClose in the destructor ends
// both, so a test must not send it itself.
struct AudioEntry : ::testing::Test {
    AudioEntry() {
        // The callback's state is global and would otherwise carry over from the previous test.
        hostTime.reset();
        timeRequests.clear();
        effect = new RecordingEffect();
        effect->add("a");
        record = host::attachRecord(effect, fakeHost);
    }
    ~AudioEntry() override { record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f); }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }
    void run(int32_t frames) {
        // Zero or negative counts still get one-sample buffers, so the channel pointers are valid
        // while `frames` is passed on unchanged. A negative count cast to size_t would ask for a
        // huge buffer.
        left.assign(static_cast<size_t>(std::max(frames, 1)), 0.25f);
        right.assign(left.size(), 0.5f);
        float* channels[2] = {left.data(), right.data()};
        // The same arrays serve as inputs and outputs, so these blocks are processed in place.
        record->processReplacing(record, channels, channels, frames);
    }
    // Sends one batch of events through effProcessEvents. Everything it builds is local and gone
    // on return, so the entry must have copied what a later run() delivers.
    void sendMidi(std::vector<std::pair<int32_t, uint8_t>> offsetAndStatus, int32_t type = vst::kVstMidiType) {
        std::vector<vst::VstMidiEvent> midi(offsetAndStatus.size());
        std::vector<vst::VstEvent*> pointers;
        for (size_t i = 0; i < midi.size(); ++i) {
            midi[i] = {};
            midi[i].type = type;
            midi[i].byteSize = sizeof(vst::VstMidiEvent);
            midi[i].deltaFrames = offsetAndStatus[i].first;
            midi[i].midiData[0] = static_cast<char>(offsetAndStatus[i].second);
            // The first data byte is the event's position in its batch, which lets a test tell
            // events apart after sorting.
            midi[i].midiData[1] = static_cast<char>(i);
            midi[i].midiData[2] = 0x7F;
            // `midi` has its full size from the start, so these addresses stay valid while the
            // list is filled.
            pointers.push_back(reinterpret_cast<vst::VstEvent*>(&midi[i]));
        }
        // A VstEvents header followed by its pointer array, as hosts lay it out.
        std::vector<intptr_t> storage(2 + pointers.size() + 1);
        // Two words cover the fields ahead of the pointer list and one is spare. Using intptr_t
        // elements gives the pointers their alignment.
        auto* events = reinterpret_cast<vst::VstEvents*>(storage.data());
        events->numEvents = static_cast<int32_t>(pointers.size());
        // The record declares two entries; the list runs on past them, reached from the first.
        vst::VstEvent** list = events->events;
        for (size_t i = 0; i < pointers.size(); ++i) list[i] = pointers[i];
        EXPECT_EQ(dispatch(vst::effProcessEvents, 0, 0, events), 1);
    }

    RecordingEffect* effect;
    vst::AEffect* record;
    std::vector<float> left, right;
};

TEST_F(AudioEntry, FirstBlockPreparesWithTheDefaultSettings) {
    run(512);
    EXPECT_EQ(effect->log, (std::vector<std::string>{"prepare", "process"}));
    EXPECT_EQ(effect->prepares[0].sampleRate, 44100.0);
    // Preparation used the default of 128 although the block has 512 frames. The longer block then
    // raised the effect's maximum to 512 without a second prepare.
    EXPECT_EQ(effect->prepares[0].maxBlockSize, 128);
    EXPECT_EQ(effect->contexts[0].numFrames, 512);
    EXPECT_EQ(effect->maxBlockSize, 512);
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    run(256);
    EXPECT_EQ(effect->prepares.back().sampleRate, 48000.0);
    // The raised maximum is kept: this prepare gets 512, not the 256 frames of the block that
    // triggered it.
    EXPECT_EQ(effect->prepares.back().maxBlockSize, 512);
    run(64);
    // Nothing changed before the 64-frame block, so the count stays at two.
    EXPECT_EQ(effect->prepares.size(), 2u);
}

// With no size announced, the first block's own length, 256, goes into the prepare.
TEST_F(AudioEntry, ZeroBlockSizeLetsTheBlockDecide) {
    dispatch(vst::effSetBlockSize, 0, 0);
    run(256);
    EXPECT_EQ(effect->prepares.at(0).maxBlockSize, 256);
}

// Such a call must return before it prepares, asks for the time or empties the queue, so the event
// sent first is still waiting afterwards.
TEST_F(AudioEntry, EmptyOrNegativeBlocksDoNothing) {
    sendMidi({{0, 0x90}});
    for (int32_t frames : {0, -1, -512}) run(frames);
    EXPECT_TRUE(effect->log.empty());
    EXPECT_TRUE(timeRequests.empty());
    EXPECT_EQ(effect->numMidiEvents, 1);
}

TEST_F(AudioEntry, ResumePreparesOnlyAfterSettingsChange) {
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(vst::effMainsChanged, 0, 1);
    dispatch(vst::effMainsChanged, 0, 1);
    dispatch(vst::effMainsChanged, 0, 0);
    // The rate changes once, so switching on twice gives a single prepare.
    EXPECT_EQ(effect->log, (std::vector<std::string>{"prepare", "reset", "reset"}));
    EXPECT_EQ(effect->prepares[0].sampleRate, 48000.0);
    dispatch(vst::effSetBlockSize, 0, 0);
    dispatch(vst::effMainsChanged, 0, 1);
    // Switching on has no block to take a length from, so the announced 0 reaches prepare as it
    // is.
    EXPECT_EQ(effect->prepares.back().maxBlockSize, 0);
}

TEST_F(AudioEntry, ResetRequestIsServedOnceBeforeTheNextBlock) {
    effect->addPreset("P", {0.5f});
    // Gets the first prepare out of the way, so that the cleared log holds only what the request
    // causes.
    run(16);
    effect->log.clear();
    dispatch(vst::effSetProgram, 0, 0);
    dispatch(vst::effMainsChanged, 0, 1);  // resets directly but leaves the request
    run(16);
    run(16);
    // The first reset comes from switching on, the second from the program change's request just
    // before the next block. The last block finds no request left.
    EXPECT_EQ(effect->log, (std::vector<std::string>{"reset", "reset", "process", "process"}));
}

TEST_F(AudioEntry, MidiIsSortedStablyBoundedAndSized) {
    sendMidi({{7, 0x90}, {3, 0xC5}, {3, 0xF2}});
    // Offsets are held within the block: for 512 frames, 600 becomes 511 and -5 becomes 0. The
    // clamped event then shares offset 0 with 0xE0 and 0xF0 and stays ahead of them, because it
    // arrived first.
    sendMidi({{600, 0xF8}, {-5, 0xF1}, {2, 0xDF}, {1, 0xF3}, {0, 0xE0}, {0, 0xF0}});
    run(512);
    const std::vector<zar::MidiEvent>& events = effect->events;
    ASSERT_EQ(events.size(), 9u);
    const struct {
        int32_t offset;
        // The length follows from the status byte: 2 for 0xC5, 0xDF, 0xF1 and 0xF3, 1 for 0xF0 and
        // 0xF8, and 3 for the others here.
        uint8_t status, data1, length;
    } expected[] = {{0, 0xF1, 1, 2}, {0, 0xE0, 4, 3}, {0, 0xF0, 5, 1}, {1, 0xF3, 3, 2}, {2, 0xDF, 2, 2},
                    {3, 0xC5, 1, 2}, {3, 0xF2, 2, 3}, {7, 0x90, 0, 3},  {511, 0xF8, 0, 1}};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(events[i].frameOffset, expected[i].offset) << i;
        EXPECT_EQ(events[i].status, expected[i].status) << i;
        EXPECT_EQ(events[i].data1, expected[i].data1) << i;
        EXPECT_EQ(events[i].data2, 0x7F) << i;
        EXPECT_EQ(events[i].length, expected[i].length) << i;
    }
    EXPECT_EQ(effect->numMidiEvents, 0);
    // A second block must not see the same events again.
    run(8);
    EXPECT_TRUE(effect->events.empty());
}

TEST_F(AudioEntry, FullQueueDropsTheRestUntilTheNextBlock) {
    std::vector<std::pair<int32_t, uint8_t>> many(1000, {5, 0x90});
    sendMidi(many);
    // 1000 events are queued already, so 24 of these 30 fit before the limit of 1024 and 6 are
    // dropped.
    sendMidi(std::vector<std::pair<int32_t, uint8_t>>(30, {1, 0x80}));
    EXPECT_EQ(effect->numMidiEvents, 1024);
    // Dropped as well. At offset 0 it would sort to the front, so events[0] being 0x80 shows that
    // it did not get in.
    sendMidi({{0, 0x90}});
    run(64);
    ASSERT_EQ(effect->events.size(), 1024u);
    EXPECT_EQ(effect->events[0].status, 0x80);
    // Sorting puts the 24 events at offset 1 into places 0 to 23, ahead of the 1000 at offset 5.
    EXPECT_EQ(effect->events[23].status, 0x80);
    EXPECT_EQ(effect->events[24].status, 0x90);
    sendMidi({{0, 0xB0}});
    EXPECT_EQ(effect->numMidiEvents, 1);
}

TEST_F(AudioEntry, OnlyMidiEventsAreQueued) {
    sendMidi({{0, 0x90}, {1, 0x90}}, vst::kVstSysExType);
    EXPECT_EQ(dispatch(vst::effProcessEvents, 0, 0, nullptr), 1);
    // Zero initialisation leaves both declared entries null, so a count of 2 makes the entry walk
    // over two null pointers.
    vst::VstEvents withNull{};
    withNull.numEvents = 2;
    EXPECT_EQ(dispatch(vst::effProcessEvents, 0, 0, &withNull), 1);
    // A negative count is treated as an empty list, and the call is still answered 1.
    withNull.numEvents = -4;
    EXPECT_EQ(dispatch(vst::effProcessEvents, 0, 0, &withNull), 1);
    EXPECT_EQ(effect->numMidiEvents, 0);
}

// Events sent before switching on belong to no coming block and are thrown away.
TEST_F(AudioEntry, MidiQueueEmptiedBySwitchingOn) {
    sendMidi({{0, 0x90}});
    dispatch(vst::effMainsChanged, 0, 1);
    EXPECT_EQ(effect->numMidiEvents, 0);
}

TEST_F(AudioEntry, HostTimeAnsweredWithNull) {
    run(32);
    ASSERT_EQ(timeRequests.size(), 1u);
    EXPECT_EQ(timeRequests[0], 0x3E00);
    const zar::ProcessContext& c = effect->contexts.at(0);
    EXPECT_FALSE(c.timeInfoValid);
    EXPECT_FALSE(c.isPlaying || c.isRecording || c.isCycleActive || c.tempoValid || c.ppqValid);
    // With no answer from the host, the effect still gets usable values: 120 bpm, 4/4 and every
    // position at 0.
    EXPECT_EQ(c.tempo, 120.0);
    EXPECT_EQ(c.timeSignatureNumerator, 4);
    EXPECT_EQ(c.timeSignatureDenominator, 4);
    EXPECT_EQ(c.ppqPosition + c.barStartPosition + c.cycleStart + c.cycleEnd + c.samplePosition, 0.0);
    EXPECT_EQ(c.numInputs, 2);
    EXPECT_EQ(c.numOutputs, 2);
    EXPECT_EQ(c.sampleRate, 44100.0);
}

TEST_F(AudioEntry, HostTimeFieldsFollowTheirFlags) {
    // The values all differ from the defaults, so a field passed on without its flag would show.
    vst::VstTimeInfo time{};
    time.samplePos = 4410.0;
    time.ppqPos = 2.5;
    time.tempo = 98.0;
    time.barStartPos = 2.0;
    time.cycleStartPos = 1.0;
    time.cycleEndPos = 9.0;
    time.timeSigNumerator = 7;
    time.timeSigDenominator = 8;
    time.sampleRate = 96000.0;

    time.flags = vst::kVstTransportPlaying | vst::kVstTempoValid;
    hostTime = time;
    run(32);
    // A copy, since the next block adds to `contexts` and could move its elements.
    zar::ProcessContext c = effect->contexts.back();
    EXPECT_TRUE(c.timeInfoValid && c.isPlaying && c.tempoValid);
    EXPECT_FALSE(c.isRecording || c.isCycleActive || c.ppqValid);
    EXPECT_EQ(c.tempo, 98.0);
    EXPECT_EQ(c.ppqPosition, 0.0);
    EXPECT_EQ(c.barStartPosition, 0.0);
    EXPECT_EQ(c.cycleEnd, 0.0);
    EXPECT_EQ(c.timeSignatureNumerator, 4);
    // The sample position has no flag of its own and is passed on whenever the host answers.
    EXPECT_EQ(c.samplePosition, 4410.0);
    EXPECT_EQ(c.sampleRate, 44100.0) << "the host's time information does not set the rate";

    time.flags = vst::kVstTransportRecording | vst::kVstTransportCycleActive | vst::kVstPpqPosValid |
                 vst::kVstBarsValid | vst::kVstCyclePosValid | vst::kVstTimeSigValid;
    hostTime = time;
    run(32);
    c = effect->contexts.back();
    EXPECT_TRUE(c.isRecording && c.isCycleActive && c.ppqValid);
    EXPECT_FALSE(c.isPlaying || c.tempoValid);
    // Back to the default rather than the 98 of the block before: nothing carries over once a flag
    // is missing.
    EXPECT_EQ(c.tempo, 120.0);
    EXPECT_EQ(c.ppqPosition, 2.5);
    EXPECT_EQ(c.barStartPosition, 2.0);
    EXPECT_EQ(c.cycleStart, 1.0);
    EXPECT_EQ(c.cycleEnd, 9.0);
    EXPECT_EQ(c.timeSignatureNumerator, 7);
    EXPECT_EQ(c.timeSignatureDenominator, 8);
}

TEST_F(AudioEntry, SeparateOutputsStartSilentSharedOnesKeepTheirInput) {
    // The outputs start at 9 so that the clearing can be seen in what the effect finds on entry.
    std::vector<float> inL(64, 0.5f), inR(64, -0.5f), outL(64, 9.0f), outR(64, 9.0f);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    record->processReplacing(record, inputs, outputs, 64);
    EXPECT_EQ(effect->outputsAtStart.at(0), std::vector<float>(64, 0.0f));
    EXPECT_EQ(effect->outputsAtStart.at(1), std::vector<float>(64, 0.0f));

    // Output 0 is input 1's buffer (crossed in place); output 1 is separate.
    outputs[0] = inR.data();
    // Clearing output 0 here would wipe input 1 before the effect had read it, so a shared buffer
    // is compared with every input and not just the one of the same number.
    record->processReplacing(record, inputs, outputs, 64);
    EXPECT_EQ(effect->outputsAtStart.at(0), std::vector<float>(64, -0.5f));
    EXPECT_EQ(effect->outputsAtStart.at(1), std::vector<float>(64, 0.0f));

    // No inputs at all: every output is cleared and the null reaches the effect.
    outputs[0] = outL.data();
    std::fill(outL.begin(), outL.end(), 3.0f);
    record->processReplacing(record, nullptr, outputs, 16);
    EXPECT_EQ(effect->contexts.back().inputs, nullptr);
    EXPECT_EQ(effect->outputsAtStart.at(0), std::vector<float>(16, 0.0f));
    EXPECT_EQ(outL[16], 3.0f) << "only the block's frames are cleared";

    // Null channel pointers and a null output array are left alone.
    float* someNull[2] = {nullptr, outR.data()};
    // Only the absence of a crash is tested for the null channel; the null array has to reach the
    // effect as null.
    record->processReplacing(record, inputs, someNull, 16);
    record->processReplacing(record, inputs, nullptr, 16);
    EXPECT_EQ(effect->contexts.back().outputs, nullptr);
}

TEST_F(AudioEntry, FlushToZeroOnlyInsideTheBlock) {
    const zar::FloatingPointMode before = zar::floatingPointMode();
    ASSERT_EQ(before & zar::kFlushToZero, 0u) << "the test thread starts with denormals on";
    run(8);
    EXPECT_TRUE(effect->flushedToZero);
    EXPECT_EQ(zar::floatingPointMode(), before);
    // About 1e-39 lies below the smallest normal float, roughly 1.18e-38, and half of it is still
    // a denormal. volatile makes the multiplication happen at run time, under the mode being
    // tested.
    volatile float tiny = 1.0e-39f;
    volatile float product = tiny * 0.5f;
    EXPECT_NE(product, 0.0f);
    // A caller that already had the mode on keeps it.
    zar::setFloatingPointMode(before | zar::kFlushToZero);
    run(8);
    // The entry must restore the mode it found, not simply switch flushing off.
    EXPECT_EQ(zar::floatingPointMode(), before | zar::kFlushToZero);
    // Later tests on this thread expect denormals to be on, as the assertion at the top does.
    zar::setFloatingPointMode(before);
}

}  // namespace
