// The dispatcher as a host sees it: fixed answers, texts with their limits, programs,
// properties and can-do answers.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "test_host.h"

namespace {

using testhost::TestHost;

// A host buffer with canaries: the plug-in may write at most `limit` characters and a NUL.
struct TextBuffer {
    // Far larger than the limits tested, so an overlong text lands on canaries instead of outside
    // the buffer.
    static constexpr size_t kSize = 256;
    char bytes[kSize];
    TextBuffer() { std::memset(bytes, '#', kSize); }
    // strnlen stops at the buffer's end, so without a NUL the text is 256 characters long.
    std::string text() const { return std::string(bytes, strnlen(bytes, kSize)); }
    // Bytes written: up to and including the NUL; everything after it untouched.
    bool untouchedAfterText() const {
        // Starts one past the NUL. Without a NUL the start is 257 and the loop checks nothing; the
        // length limit in Dispatcher::text catches that case.
        for (size_t i = strnlen(bytes, kSize) + 1; i < kSize; ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
    bool untouched() const {
        for (char c : bytes)
            if (c != '#') return false;
        return true;
    }
};

struct Dispatcher : ::testing::Test {
    Dispatcher() { effect = host.open(); }
    // The null check stands here because a fatal gtest assertion cannot be used in a constructor.
    // A failure skips the test body.
    void SetUp() override { ASSERT_NE(effect, nullptr); }

    // The limit counts characters without the NUL. Its default of 255 is one less than a buffer
    // without a NUL would give, so a missing terminator fails.
    std::string text(int32_t opcode, int32_t index = 0, size_t limit = 255) {
        TextBuffer buffer;
        host.dispatch(opcode, index, 0, buffer.bytes);
        EXPECT_TRUE(buffer.untouchedAfterText()) << opcode;
        EXPECT_LE(buffer.text().size(), limit) << opcode;
        return buffer.text();
    }

    TestHost host;
    vst::AEffect* effect = nullptr;
};

TEST_F(Dispatcher, FixedAnswers) {
    // The rows run in order on one instance, with index 0 and no buffer. The unusual opcodes at
    // the end, -1 among them, must answer 0.
    const struct {
        int32_t opcode;
        intptr_t value;
        intptr_t answer;
    } rows[] = {
        {vst::effGetVstVersion, 0, 2400},       {vst::effGetVendorVersion, 0, 2100},
        {vst::effGetTailSize, 0, 1},            {vst::effGetPlugCategory, 0, 1},
        {vst::effGetProgram, 0, 0},             {vst::effSetProcessPrecision, 0, 1},
        {vst::effSetProcessPrecision, 1, 0},    {vst::effGetNumMidiInputChannels, 0, 0},
        {vst::effGetNumMidiOutputChannels, 0, 0}, {vst::effOpen, 0, 0},
        {vst::effSetProgramName, 0, 0},         {vst::effEditGetRect, 0, 0},
        {vst::effEditOpen, 0, 0},               {vst::effSetBypass, 1, 0},
        {vst::effStartProcess, 0, 0},           {vst::effStopProcess, 0, 0},
        {vst::effSetSpeakerArrangement, 0, 0},  {vst::effVendorSpecific, 0, 0},
        {80, 0, 0},                             {-1, 0, 0},
        {1000, 0, 0},
    };
    for (const auto& row : rows) EXPECT_EQ(host.dispatch(row.opcode, 0, row.value), row.answer) << row.opcode;
}

TEST_F(Dispatcher, NamesWithinTheirLimits) {
    EXPECT_EQ(text(vst::effGetEffectName, 0, 32), "Velvetron");
    EXPECT_EQ(text(vst::effGetVendorString, 0, 64), "Orvanti");
    EXPECT_EQ(text(vst::effGetProductString, 0, 64), "Velvetron");
    // A null buffer still answers 1 here, whereas the parameter texts answer 0, so 1 does not mean
    // that a text was written.
    for (int32_t opcode : {vst::effGetEffectName, vst::effGetVendorString, vst::effGetProductString})
        EXPECT_EQ(host.dispatch(opcode, 0, 0, nullptr), 1);
}

TEST_F(Dispatcher, ParameterTextsAreCutAtEightCharacters) {
    // "Tube Glow" has nine characters and loses its last one; the full name appears in the
    // parameter properties.
    const char* names[] = {"Output", "Drive", "Flair", "De-Ess", "Power", "Tube Glo", "VU", "Engine"};
    const char* labels[] = {"dB", "dB", "", "", "", "", "VU", ""};
    const char* displays[] = {"+0.0 dB", "+9.0 dB", "Off", "Off", "On", "0 %", "-20.0 VU", "Beauty"};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(text(vst::effGetParamName, i, 8), names[i]);
        EXPECT_EQ(text(vst::effGetParamLabel, i, 8), labels[i]);
        EXPECT_EQ(text(vst::effGetParamDisplay, i, 8), displays[i]);
    }
    // Drive shows +9.0 dB at its initial 0.3 and +30.0 dB at 1, which fills the eight characters
    // exactly.
    host.setParameter(1, 1.0f);
    EXPECT_EQ(text(vst::effGetParamDisplay, 1, 8), "+30.0 dB");
    host.setParameter(0, 0.0f);
    EXPECT_EQ(text(vst::effGetParamDisplay, 0, 8), "-24.0 dB");
}

TEST_F(Dispatcher, InvalidIndexesAndNullBuffersWriteNothing) {
    for (int32_t opcode : {vst::effGetParamName, vst::effGetParamLabel, vst::effGetParamDisplay})
        for (int32_t index : {-1, 8, 1 << 30}) {
            TextBuffer buffer;
            EXPECT_EQ(host.dispatch(opcode, index, 0, buffer.bytes), 0);
            EXPECT_TRUE(buffer.untouched()) << opcode << " " << index;
            // Index 0 is valid, so the answer 0 comes from the null buffer alone.
            EXPECT_EQ(host.dispatch(opcode, 0, 0, nullptr), 0);
        }
}

TEST_F(Dispatcher, Programs) {
    const char* names[] = {"Clean Warmth", "Vocal Gold", "Air & Presence", "Hot Tube", "Tame & Glow", "Meltdown"};
    EXPECT_EQ(text(vst::effGetProgramName, 0, 24), "Clean Warmth");
    // Program 0 is reported as current from the start, but its values are not loaded. Drive keeps
    // its own default until effSetProgram is sent.
    EXPECT_EQ(host.getParameter(1), 0.3f) << "a new instance applies no program";
    for (int32_t p = 0; p < 6; ++p) {
        TextBuffer buffer;
        EXPECT_EQ(host.dispatch(vst::effGetProgramNameIndexed, p, 0, buffer.bytes), 1);
        EXPECT_EQ(buffer.text(), names[p]);
        EXPECT_TRUE(buffer.untouchedAfterText());
        // The indexed name answers 1 for a valid program even without a buffer, while
        // effGetProgramName with null answers 0 at the end of this test.
        EXPECT_EQ(host.dispatch(vst::effGetProgramNameIndexed, p, 0, nullptr), 1);
    }
    for (int32_t p : {6, -1}) {
        TextBuffer buffer;
        EXPECT_EQ(host.dispatch(vst::effGetProgramNameIndexed, p, 0, buffer.bytes), 0);
        EXPECT_TRUE(buffer.untouched());
    }
    EXPECT_EQ(host.dispatch(vst::effSetProgram, 0, 3), 0);
    EXPECT_EQ(host.dispatch(vst::effGetProgram), 3);
    EXPECT_EQ(text(vst::effGetProgramName), "Hot Tube");
    EXPECT_EQ(host.getParameter(1), 0.6f);
    // Program 3 is current at this point, so reading 3 back shows that an invalid number is
    // ignored and neither resets to 0 nor is clamped to 5.
    for (intptr_t invalid : {intptr_t{6}, intptr_t{-1}, std::numeric_limits<intptr_t>::max()}) {
        host.dispatch(vst::effSetProgram, 0, invalid);
        EXPECT_EQ(host.dispatch(vst::effGetProgram), 3);
    }
    EXPECT_EQ(host.dispatch(vst::effGetProgramName, 0, 0, nullptr), 0);
}

TEST_F(Dispatcher, TextEntry) {
    EXPECT_EQ(host.dispatch(vst::effString2Parameter, 7, 0, const_cast<char*>("Beast")), 1);
    EXPECT_EQ(host.getParameter(7), 0.0f);
    // Differs from the displayed "Beauty" in case alone and is still refused.
    EXPECT_EQ(host.dispatch(vst::effString2Parameter, 7, 0, const_cast<char*>("beauty")), 0);
    EXPECT_EQ(host.dispatch(vst::effString2Parameter, 0, 0, const_cast<char*>("-6.5 dB")), 1);
    // Reads the accepted text back through the stored value, so parsing and formatting must agree
    // on -6.5.
    EXPECT_EQ(text(vst::effGetParamDisplay, 0), "-6.5 dB");
    EXPECT_EQ(host.dispatch(vst::effString2Parameter, 0, 0, const_cast<char*>("nan")), 0);
    EXPECT_EQ(host.dispatch(vst::effString2Parameter, 0, 0, nullptr), 0);
    EXPECT_EQ(host.dispatch(vst::effString2Parameter, 9, 0, const_cast<char*>("1")), 0);
    // Repeated after three refusals, to show that they left Output as it was.
    EXPECT_EQ(text(vst::effGetParamDisplay, 0), "-6.5 dB");
}

TEST_F(Dispatcher, Automatable) {
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(host.dispatch(vst::effCanBeAutomated, i), 1);
    EXPECT_EQ(host.dispatch(vst::effCanBeAutomated, 8), 0);
    EXPECT_EQ(host.dispatch(vst::effCanBeAutomated, -1), 0);
}

TEST_F(Dispatcher, CanDo) {
    const struct {
        const char* text;
        // In VST, 1 means yes, -1 means no and 0 means don't know.
        intptr_t answer;
    } rows[] = {{"receiveVstEvents", -1}, {"receiveVstMidiEvent", -1}, {"sendVstEvents", -1},
                {"sendVstMidiEvent", -1}, {"receiveVstTimeInfo", 1},   {"bypass", -1},
                {"offline", -1},          {"midiProgramNames", 0},     {"receiveVstTimeInfo ", 0},
                {"", 0}};
    for (const auto& row : rows)
        EXPECT_EQ(host.dispatch(vst::effCanDo, 0, 0, const_cast<char*>(row.text)), row.answer) << row.text;
    EXPECT_EQ(host.dispatch(vst::effCanDo, 0, 0, nullptr), 0);
}

TEST_F(Dispatcher, PinProperties) {
    const struct {
        int32_t opcode, index;
        const char *label, *shortLabel;
        // The first pin of each pair carries the extra bit 2, so channel 0 has 3 and channel 1 has
        // 1.
        int32_t flags;
    } rows[] = {{vst::effGetInputProperties, 0, "In 1", "In1", 3},
                {vst::effGetInputProperties, 1, "In 2", "In2", 1},
                {vst::effGetOutputProperties, 0, "Out 1", "Out1", 3},
                {vst::effGetOutputProperties, 1, "Out 2", "Out2", 1}};
    for (const auto& row : rows) {
        vst::VstPinProperties pin;
        // Filled with a non-zero pattern so that fields expected to be 0 must really be written.
        std::memset(&pin, 0x5A, sizeof pin);
        EXPECT_EQ(host.dispatch(row.opcode, row.index, 0, &pin), 1);
        EXPECT_STREQ(pin.label, row.label);
        EXPECT_STREQ(pin.shortLabel, row.shortLabel);
        EXPECT_EQ(pin.flags, row.flags);
        EXPECT_EQ(pin.arrangementType, 0);
        for (char c : pin.future) EXPECT_EQ(c, 0);
    }
    for (int32_t opcode : {vst::effGetInputProperties, vst::effGetOutputProperties}) {
        vst::VstPinProperties pin;
        std::memset(&pin, 0x5A, sizeof pin);
        EXPECT_EQ(host.dispatch(opcode, 2, 0, &pin), 0);
        EXPECT_EQ(host.dispatch(opcode, -1, 0, &pin), 0);
        // Both refused calls share one structure, and the pattern must survive them: four bytes of
        // 0x5A read as 0x5A5A5A5A.
        EXPECT_EQ(pin.flags, 0x5A5A5A5A);
        EXPECT_EQ(host.dispatch(opcode, 0, 0, nullptr), 0);
    }
}

TEST_F(Dispatcher, ParameterProperties) {
    const struct {
        int32_t index;
        const char *label, *shortLabel;
        int32_t flags, minInteger, maxInteger, step;
    } rows[] = {{0, "Output", "Output", 0, 0, 0, 0},   {2, "Flair", "Flair", 1, 0, 0, 0},
                {5, "Tube Glow", "Tube Gl", 0, 0, 0, 0}, {7, "Engine", "Engine", 0x0A, 0, 1, 1}};
    for (const auto& row : rows) {
        vst::VstParameterProperties p;
        std::memset(&p, 0x5A, sizeof p);
        EXPECT_EQ(host.dispatch(vst::effGetParameterProperties, row.index, 0, &p), 1);
        EXPECT_STREQ(p.label, row.label);
        EXPECT_STREQ(p.shortLabel, row.shortLabel);
        EXPECT_EQ(p.flags, row.flags);
        EXPECT_EQ(p.minInteger, row.minInteger);
        EXPECT_EQ(p.maxInteger, row.maxInteger);
        EXPECT_EQ(p.stepInteger, row.step);
        // The large step is expected to equal the normal step, so both compare with the same
        // column.
        EXPECT_EQ(p.largeStepInteger, row.step);
        EXPECT_EQ(p.stepFloat, 0.0f);
        EXPECT_EQ(p.displayIndex, 0);
        EXPECT_EQ(p.categoryLabel[0], 0);
    }
    vst::VstParameterProperties p;
    std::memset(&p, 0x5A, sizeof p);
    EXPECT_EQ(host.dispatch(vst::effGetParameterProperties, 8, 0, &p), 0);
    EXPECT_EQ(host.dispatch(vst::effGetParameterProperties, -1, 0, &p), 0);
    EXPECT_EQ(p.flags, 0x5A5A5A5A);
    EXPECT_EQ(host.dispatch(vst::effGetParameterProperties, 0, 0, nullptr), 0);
}

TEST_F(Dispatcher, SwitchingOnAndAudio) {
    host.start(48000.0f, 256);
    std::vector<float> left(256, 0.0f), right(256, 0.0f);
    host.process(left, right);
    const auto timeCalls = host.callsWith(vst::audioMasterGetTime);
    // Stops the test unless there is exactly one call, as the lines below read element 0.
    ASSERT_EQ(timeCalls.size(), 1u);
    EXPECT_EQ(timeCalls[0].effect, effect);
    // For this call the value is the mask of time fields the plug-in asks the host to fill in.
    EXPECT_EQ(timeCalls[0].value, 0x3E00);
    EXPECT_EQ(timeCalls[0].ptr, nullptr);
    EXPECT_EQ(host.dispatch(vst::effMainsChanged, 0, 0), 0);
}

}  // namespace
