// State through effGetChunk/effSetChunk, effClose, and input a careless or hostile host sends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "test_host.h"

namespace {

using testhost::TestHost;

// Returns a copy of the plug-in's chunk, because the pointer it hands out belongs to the instance
// and the tests use the bytes after that instance is closed. A refused or empty request gives an
// empty vector.
std::vector<uint8_t> saveState(TestHost& host) {
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

std::vector<float> parameters(TestHost& host) {
    std::vector<float> v;
    for (int32_t i = 0; i < 8; ++i) v.push_back(host.getParameter(i));
    return v;
}

TEST(State, SaveAndRestoreThroughTheRecord) {
    TestHost host;
    ASSERT_NE(host.open(), nullptr);
    host.dispatch(vst::effSetProgram, 0, 4);
    // Edited after the program change, so the saved state is a preset with one value of its own,
    // not something a program number alone could bring back.
    host.setParameter(0, 0.77f);
    const std::vector<uint8_t> saved = saveState(host);
    ASSERT_EQ(saved.size(), 134u);
    EXPECT_EQ(std::memcmp(saved.data(), "MPCP", 4), 0);
    EXPECT_EQ(host.dispatch(vst::effGetChunk, 1, 0, nullptr), 0);
    EXPECT_EQ(saveState(host), saved) << "bank and program requests get the same chunk";

    // Read before the next open, which closes the instance that holds these values.
    const std::vector<float> expected = parameters(host);
    ASSERT_NE(host.open(), nullptr);  // a fresh instance
    EXPECT_EQ(host.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(saved.size()),
                            const_cast<uint8_t*>(saved.data())),
              1);
    EXPECT_EQ(parameters(host), expected);
    // The state was saved with program 4 selected, yet the restored instance reports 0: the
    // parameter values travel in the chunk, the selected program does not.
    EXPECT_EQ(host.dispatch(vst::effGetProgram), 0);
}

TEST(State, RefusedChunksLeaveTheInstanceAlone) {
    TestHost host;
    ASSERT_NE(host.open(), nullptr);
    // Saved before the switch to program 5, so a chunk accepted by mistake could show up as
    // changed parameters in the final comparison.
    std::vector<uint8_t> saved = saveState(host);
    host.dispatch(vst::effSetProgram, 0, 5);
    const std::vector<float> before = parameters(host);
    // A complete chunk has 134 bytes, so 11 and 100 cut it short. A negative size would become a
    // huge length if converted to unsigned, and the smallest intptr_t cannot even be negated.
    const struct {
        const void* data;
        intptr_t size;
    } rows[] = {
        {saved.data(), -1},
        {saved.data(), std::numeric_limits<intptr_t>::min()},
        {saved.data(), 11},
        {saved.data(), 100},  // ends inside an entry
        {nullptr, 134},
    };
    for (const auto& row : rows)
        EXPECT_EQ(host.dispatch(vst::effSetChunk, 0, row.size, const_cast<void*>(row.data)), 0) << row.size;
    EXPECT_EQ(parameters(host), before);
}

// Uses the entry point directly because TestHost::close drops the result of effClose. The repeats
// show that closing one instance leaves the library able to open the next.
TEST(State, CloseEndsTheInstance) {
    ASSERT_NE(testhost::loadEntryPoint(), nullptr);
    for (int i = 0; i < 3; ++i) {
        vst::AEffect* effect = testhost::loadEntryPoint()(nullptr);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f), 0);
    }
}

TEST(HostileInput, RecordWithoutEffect) {
    TestHost host;
    vst::AEffect* effect = host.open();
    ASSERT_NE(effect, nullptr);
    // Kept so that it can be put back below; without it the effClose sent by the destructor could
    // not reach the real object.
    void* object = effect->object;
    effect->object = nullptr;
    // The range includes effClose, which must leave the record alone here, since the calls below
    // still use it.
    for (int32_t opcode = -2; opcode < 82; ++opcode)
        EXPECT_EQ(effect->dispatcher(effect, opcode, 0, 0, nullptr, 0.0f), 0) << opcode;
    effect->setParameter(effect, 0, 0.5f);
    EXPECT_EQ(effect->getParameter(effect, 0), 0.0f);
    std::vector<float> buffer(16, 1.0f);
    float* channels[2] = {buffer.data(), buffer.data()};
    effect->processReplacing(effect, channels, channels, 16);
    // Input and output are the same buffer, so an unchanged sample means that the block was left
    // unwritten.
    EXPECT_EQ(buffer[0], 1.0f);
    effect->object = object;
    // Still 0.8 and not the 0.5 written above, so the write without an object did not reach the
    // parameter.
    EXPECT_EQ(host.getParameter(0), 0.8f);
}

// Every opcode with index, value and a zeroed scratch pointer from a table of awkward values:
// nothing may crash, hang or write past the scratch area.
TEST(HostileInput, EveryOpcodeWithAwkwardArguments) {
    TestHost host;
    ASSERT_NE(host.open(), nullptr);
    const int32_t indexes[] = {0, 1, 7, 8, -1, std::numeric_limits<int32_t>::max(),
                               std::numeric_limits<int32_t>::min()};
    const intptr_t values[] = {0, 1, -1, 0x7FFFFFFF, std::numeric_limits<intptr_t>::min()};
    for (int32_t opcode = -1; opcode <= 81; ++opcode) {
        if (opcode == vst::effClose || opcode == vst::effSetChunk || opcode == vst::effProcessEvents)
            continue;  // covered where their pointers mean something
        for (int32_t index : indexes)
            for (intptr_t value : values) {
                // Opcodes may write into the first 256 bytes; the second half is filled with a
                // marker so that a write past them is noticed. The area is rebuilt for each call,
                // so one opcode's output is not the next one's input.
                alignas(16) uint8_t scratch[512] = {};
                std::memset(scratch + 256, '#', 256);
                host.dispatch(opcode, index, value, scratch, -1.0f);
                host.dispatch(opcode, index, value, nullptr, NAN);
                for (int i = 256; i < 512; ++i) ASSERT_EQ(scratch[i], '#') << opcode;
            }
    }
    // The instance still works and no cell holds a NaN.
    host.start();
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    host.process(left, right);
    // A NaN fails both comparisons, so this one condition catches it along with values out of
    // range.
    for (float v : parameters(host)) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
}

TEST(HostileInput, RandomChunksNeverCrash) {
    TestHost host;
    ASSERT_NE(host.open(), nullptr);
    std::vector<uint8_t> saved = saveState(host);
    // The fixed seed gives the same chunks on each run, so the round number in a failure message
    // is enough to reproduce it.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        // Starts again from the valid chunk each round, so that much of its structure survives and
        // the damage can reach deeper than the first checks.
        std::vector<uint8_t> chunk = saved;
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int f = 0; f < flips; ++f) chunk[random() % chunk.size()] = static_cast<uint8_t>(random());
        // Lengths run from 0 to 141 for the 134-byte chunk: mostly cut short, at times padded with
        // up to seven bytes.
        chunk.resize(random() % (chunk.size() + 8), 0xAA);
        // The result is ignored, since a damaged chunk may be accepted or refused. What must hold
        // is the range of the parameters, on an instance that lives through all rounds.
        host.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data());
        for (float v : parameters(host)) ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << round;
    }
}

TEST(HostileInput, LongAndOddTexts) {
    TestHost host;
    ASSERT_NE(host.open(), nullptr);
    std::string longText(100000, '9');
    // Covers numbers too large for a double, one too small for a float, a NaN, blanks without a
    // number and a number after a tab.
    const char* texts[] = {longText.c_str(), "1e999", "-1e999", "0x1p-200", "nan", "   ", "\t5"};
    for (const char* t : texts)
        for (int32_t index : {0, 2, 7}) host.dispatch(vst::effString2Parameter, index, 0, const_cast<char*>(t));
    for (float v : parameters(host)) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
    EXPECT_EQ(host.dispatch(vst::effCanDo, 0, 0, longText.data()), 0);
}

TEST(HostileInput, AwkwardAudioCalls) {
    TestHost host;
    vst::AEffect* effect = host.open();
    ASSERT_NE(effect, nullptr);
    std::vector<float> buffer(8, 0.5f);
    float* channels[2] = {buffer.data(), buffer.data()};
    effect->processReplacing(effect, channels, channels, 0);
    effect->processReplacing(effect, channels, channels, -100);
    effect->processReplacing(nullptr, channels, channels, 8);
    // The time request serves as a trace of how far a call got. Zero frames, a negative count and
    // a null record return before it, while null inputs with a valid count still lead to one
    // request.
    EXPECT_TRUE(host.callsWith(vst::audioMasterGetTime).empty());
    effect->processReplacing(effect, nullptr, channels, 8);
    EXPECT_EQ(host.callsWith(vst::audioMasterGetTime).size(), 1u);
    EXPECT_EQ(host.dispatch(vst::effProcessEvents, 0, 0, nullptr), 1);
}

}  // namespace
