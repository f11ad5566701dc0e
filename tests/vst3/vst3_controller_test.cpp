// What a host learns from the VST 3 plug-in without processing: the factory and its class, the
// module description, the parameter list and its texts (the VST 2.4 library's texts of the same
// values), the preset list, and states exchanged with the VST 2.4 library both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effect/parameter_index.h"
#include "effect/velvetron.h"
#include "host/vst3/plugin_identity.h"
#include "test_host.h"
#include "tests/common/text_entry_rows.h"
#include "tests/common/vst2_reference.h"
#include "vst3_test_host.h"

namespace {

namespace id = host::vst3binding;
using vst3test::Instance;
using vst3test::narrow;
using vst2_reference::tables;
using vst2_reference::vst2Display;
using vst2_reference::withMixAndAuto;

std::string vst3Display(Instance& plug, vst3::ParamID pid, double value) {
    vst3::String128 text{};
    EXPECT_EQ(plug.controller->getParamStringByValue(pid, value, text), vst3::kResultOk);
    return narrow(text);
}

TEST(Vst3Factory, OneClassWithItsNamesCategoryAndIds) {
    vst3::IPluginFactory* factory = vst3test::module().factory;
    ASSERT_NE(factory, nullptr) << dlerror();
    vst3::PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), vst3::kResultOk);
    EXPECT_STREQ(info.vendor, "Orvanti");
    EXPECT_EQ(info.flags, vst3::PFactoryInfo::kUnicode);
    ASSERT_EQ(factory->countClasses(), 1);

    auto* factory3 = vst3test::query<vst3::IPluginFactory3>(factory, vst3::kIPluginFactory3Iid);
    ASSERT_NE(factory3, nullptr);
    vst3::PClassInfo2 info2{};
    ASSERT_EQ(factory3->getClassInfo2(0, &info2), vst3::kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, id::kClassId.bytes, 16), 0);
    EXPECT_STREQ(info2.category, "Audio Module Class");
    EXPECT_STREQ(info2.name, "Velvetron");
    EXPECT_STREQ(info2.vendor, "Orvanti");
    EXPECT_STREQ(info2.version, "2.1.0");
    EXPECT_STREQ(info2.subCategories, "Fx|Distortion");
    vst3::PClassInfoW infoW{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &infoW), vst3::kResultOk);
    EXPECT_EQ(narrow(infoW.name), "Velvetron");
    EXPECT_EQ(factory3->getClassInfo2(1, &info2), vst3::kInvalidArgument);

    void* object = nullptr;
    const vst3::Uid other = vst3::makeUid(1, 2, 3, 4);
    EXPECT_NE(factory->createInstance(other.bytes, vst3::kIComponentIid.bytes, &object), vst3::kResultOk);
    EXPECT_EQ(object, nullptr);
    Instance plug(id::kClassId);
    EXPECT_NE(plug.processor, nullptr);
    EXPECT_NE(plug.controller, nullptr);
    EXPECT_NE(plug.units, nullptr);
}

// moduleinfo.json says what the factory says.
TEST(Vst3Factory, ModuleDescriptionAgreesWithTheFactory) {
    std::ifstream file(VELVETRON_VST3_BUNDLE "/Contents/Resources/moduleinfo.json");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const std::string json = text.str();
    std::string cid;
    char digits[3];
    for (const char byte : id::kClassId.bytes) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
        cid += digits;
    }
    for (const std::string& expected :
         {"\"CID\": \"" + cid + "\"", std::string("\"Name\": \"Velvetron\""),
          std::string("\"Vendor\": \"Orvanti\""), std::string("\"Version\": \"2.1.0\""),
          std::string("\"Category\": \"Audio Module Class\""),
          std::string("\"Sub Categories\": [\"Fx\", \"Distortion\"]")})
        EXPECT_NE(json.find(expected), std::string::npos) << expected;
}

// The list: the controls and readouts under their VST 2.4 numbers, Power as the bypass, the preset
// change last; every text is the VST 2.4 library's text of the same value, and text entry stores
// what the VST 2.4 library stores.
TEST(Vst3Controller, ParametersAndTextsAreTheVst2Ones) {
    Instance plug(id::kClassId);
    ASSERT_NE(plug.controller, nullptr);
    const int32_t enable = tables().enableParameter();
    ASSERT_EQ(plug.controller->getParameterCount(), tables().numParameters() + 1);
    testhost::TestHost vst2;
    ASSERT_NE(vst2.open(), nullptr);
    for (int32_t i = 0; i < plug.controller->getParameterCount(); ++i) {
        vst3::ParameterInfo info{};
        ASSERT_EQ(plug.controller->getParameterInfo(i, info), vst3::kResultOk);
        SCOPED_TRACE(narrow(info.title));
        if (info.id == id::kBypassId) {
            EXPECT_EQ(info.flags, vst3::ParameterInfo::kCanAutomate | vst3::ParameterInfo::kIsBypass);
            EXPECT_EQ(info.stepCount, 1);
            EXPECT_EQ(info.defaultNormalizedValue, 0.0);
            continue;
        }
        if (info.id == id::kProgramId) {
            EXPECT_EQ(info.flags, vst3::ParameterInfo::kIsProgramChange | vst3::ParameterInfo::kIsList);
            EXPECT_EQ(info.stepCount, tables().numPresets() - 1);
            for (int32_t p = 0; p < tables().numPresets(); ++p)
                EXPECT_EQ(vst3Display(plug, info.id, static_cast<double>(p) / (tables().numPresets() - 1)),
                          tables().preset(p).name);
            continue;
        }
        const auto index = static_cast<int32_t>(info.id);
        ASSERT_LT(index, tables().numParameters());
        ASSERT_NE(index, enable);
        const zar::ParameterSpec& spec = tables().parameterSpec(index);
        EXPECT_EQ(narrow(info.title), spec.name);
        EXPECT_EQ(narrow(info.units), spec.unit);
        EXPECT_EQ(info.defaultNormalizedValue, spec.toNormalised(spec.defaultValue));
        EXPECT_EQ(plug.controller->getParamNormalized(info.id), info.defaultNormalizedValue);
        // The default in plain units as the table gives it (0 dB, not the float cell's 3.58e-07).
        EXPECT_EQ(plug.controller->normalizedParamToPlain(info.id, info.defaultNormalizedValue), spec.defaultValue);
        const bool readout = spec.role == zar::ParameterRole::Readout;
        EXPECT_EQ(info.flags, readout ? vst3::ParameterInfo::kIsReadOnly
                                      : vst3::ParameterInfo::kCanAutomate |
                                            (spec.kind == zar::ParameterKind::Choice ? vst3::ParameterInfo::kIsList : 0));
        const int32_t steps = spec.kind == zar::ParameterKind::Toggle ? 1
                              : spec.kind == zar::ParameterKind::Choice ? spec.numChoices - 1 : 0;
        EXPECT_EQ(info.stepCount, steps);
        // Mix and Auto Output, which the VST 2.4 library does not show: the framework's own texts.
        const bool inVst2 = index < tables().firstSetSize();
        Velvetron own;
        for (int step = 0; step <= 64; ++step) {
            const float value = static_cast<float>(step) / 64.0f;
            vst2.setParameter(index, value);
            const std::string text = inVst2 ? vst2Display(vst2, index) : own.parameterDisplayOf(index, value).c_str();
            EXPECT_EQ(vst3Display(plug, info.id, value), text) << value;
            if (readout) continue;
            const std::u16string wide = vst3test::widen(text.substr(0, text.find(' ')));
            vst3::ParamValue parsed = -1.0;
            const bool accepted = plug.controller->getParamValueByString(
                                      info.id, const_cast<char16_t*>(wide.c_str()), parsed) == vst3::kResultOk;
            char entry[64];
            std::snprintf(entry, sizeof entry, "%s", text.substr(0, text.find(' ')).c_str());
            vst2.setParameter(index, 0.123f);
            float expected = -1.0f;
            const bool vst2Accepted = inVst2 ? vst2.dispatch(vst::effString2Parameter, index, 0, entry) == 1
                                             : own.parseParameterText(index, entry, expected);
            // What the VST 2.4 entry takes, VST 3 takes alike; and whole display texts read back
            // ("Off" too, which the VST 2.4 entry, a number's, refuses).
            if (vst2Accepted) {
                EXPECT_TRUE(accepted) << text;
                EXPECT_EQ(static_cast<float>(parsed), inVst2 ? vst2.getParameter(index) : expected) << text;
            }
            const std::u16string whole = vst3test::widen(text);
            ASSERT_EQ(plug.controller->getParamValueByString(info.id, const_cast<char16_t*>(whole.c_str()), parsed),
                      vst3::kResultOk)
                << text;
            EXPECT_EQ(vst3Display(plug, info.id, parsed), text);
        }
    }
    vst3::String128 text{};
    EXPECT_EQ(plug.controller->getParamStringByValue(static_cast<vst3::ParamID>(enable), 1.0, text),
              vst3::kInvalidArgument);
}

// One text entry in every format: the words and numbers the renderer's listing shows, in any case.
TEST(Vst3Controller, TextEntryTakesTheListedWordsAndNumbersInAnyCase) {
    Instance plug(id::kClassId);
    ASSERT_NE(plug.controller, nullptr);
    for (const text_entry_rows::Row& row : text_entry_rows::kRows) {
        SCOPED_TRACE(std::string(row.parameter) + " \"" + row.text + "\"");
        const bool bypass = std::strcmp(row.parameter, "bypass") == 0;
        vst3::ParamID pid = id::kBypassId;
        for (int32_t i = 0; !bypass && i < tables().numParameters(); ++i)
            if (std::strcmp(tables().parameterSpec(i).id, row.parameter) == 0) pid = static_cast<vst3::ParamID>(i);
        const std::u16string wide = vst3test::widen(row.text);
        vst3::ParamValue normalized = -1.0;
        const vst3::tresult result =
            plug.controller->getParamValueByString(pid, const_cast<char16_t*>(wide.c_str()), normalized);
        if (std::isnan(row.plain)) {
            EXPECT_EQ(result, vst3::kResultFalse);
            continue;
        }
        ASSERT_EQ(result, vst3::kResultOk);
        EXPECT_EQ(plug.controller->normalizedParamToPlain(pid, normalized), row.plain);
    }
}

// Conversions a host may ask with any number, for any ID, give a value from 0 to 1, never NaN.
TEST(Vst3Controller, PlainToNormalisedIsNeverNaN) {
    Instance plug(id::kClassId);
    ASSERT_NE(plug.controller, nullptr);
    std::vector<vst3::ParamID> ids = {id::kBypassId, id::kProgramId, 999, 12345};
    for (int32_t i = 0; i < tables().numParameters(); ++i) ids.push_back(static_cast<vst3::ParamID>(i));
    for (const vst3::ParamID pid : ids)
        for (const double plain : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 0.5}) {
            const double normalized = plug.controller->plainParamToNormalized(pid, plain);
            EXPECT_TRUE(normalized >= 0.0 && normalized <= 1.0) << pid << " " << plain << ": " << normalized;
        }
}

// A preset chosen through the program-change parameter while no audio runs applies at once: the
// controller's values and the saved state are the VST 2.4 program's, and the first block reports
// every control's new value to the host. The controller asks for no restart meanwhile (a host may
// hold its processing lock around the program change, and the restart would wait for it). The
// current program's own value sent back (a host restoring its view) undoes nothing, after a preset
// as after a restored state.
TEST(Vst3Controller, PresetChosenWithoutAudioAppliesAtOnce) {
    const int32_t count = tables().numPresets();
    const int32_t enable = tables().enableParameter();
    std::vector<uint8_t> tweaked;
    for (int32_t p = 0; p < count; ++p) {
        SCOPED_TRACE(tables().preset(p).name);
        vst3test::ComponentHandler handler;
        Instance plug(id::kClassId);
        ASSERT_NE(plug.controller, nullptr);
        plug.controller->setComponentHandler(&handler);
        // The value as a host steps the list, in single precision.
        const double value = static_cast<float>(p) / static_cast<float>(count - 1);
        ASSERT_EQ(plug.controller->setParamNormalized(id::kProgramId, value), vst3::kResultOk);
        EXPECT_TRUE(handler.restarts.empty());
        testhost::TestHost vst2;
        ASSERT_NE(vst2.open(), nullptr);
        vst2.dispatch(vst::effSetProgram, 0, p);
        void* chunk = nullptr;
        const auto size = vst2.dispatch(vst::effGetChunk, 0, 0, &chunk);
        ASSERT_GT(size, 0);
        EXPECT_EQ(plug.state(), withMixAndAuto(std::vector<uint8_t>(static_cast<uint8_t*>(chunk),
                                                                    static_cast<uint8_t*>(chunk) + size),
                                               1.0f, 0.0f));
        // Mix and Auto Output, which the VST 2.4 program does not carry, at their defaults.
        const auto expected = [&vst2](int32_t i) {
            return i < tables().firstSetSize() ? vst2.getParameter(i) : tables().getParameter(i);
        };
        for (int32_t i = 0; i < tables().numParameters(); ++i)
            if (i != enable) {
                EXPECT_EQ(plug.controller->getParamNormalized(static_cast<vst3::ParamID>(i)), expected(i)) << i;
            }

        plug.start(48000.0, 64);
        std::vector<float> silence(64, 0.0f);
        float* channels[2] = {silence.data(), silence.data()};
        ASSERT_EQ(plug.process(channels, channels, 2, 64), vst3::kResultOk);
        int32_t told = 0;
        for (int32_t q = 0; q < plug.outputChanges.getParameterCount(); ++q) {
            const vst3test::ValueQueue& queue = plug.outputChanges.queue(q);
            const auto index = static_cast<int32_t>(queue.id);
            if (queue.id == id::kBypassId || tables().isReadout(index) || queue.points.empty()) continue;
            EXPECT_EQ(static_cast<float>(queue.points.back().value), expected(index)) << index;
            ++told;
        }
        // All the VST 2.4 program sets but Power and the two readouts (Mix and Auto Output are
        // no preset's).
        EXPECT_EQ(told, tables().firstSetSize() - 3);

        plug.controller->setParamNormalized(1, 0.25);
        tweaked = plug.state();
        plug.controller->setParamNormalized(id::kProgramId, plug.controller->getParamNormalized(id::kProgramId));
        EXPECT_EQ(plug.state(), tweaked);
        plug.controller->setParamNormalized(id::kProgramId, std::nan(""));
        EXPECT_EQ(plug.state(), tweaked);
        plug.controller->setComponentHandler(nullptr);
    }
    Instance restored(id::kClassId);
    ASSERT_EQ(restored.restore(tweaked), vst3::kResultOk);
    restored.controller->setParamNormalized(id::kProgramId, restored.controller->getParamNormalized(id::kProgramId));
    EXPECT_EQ(restored.state(), tweaked);
}

TEST(Vst3Controller, PresetListHoldsTheFactoryPresets) {
    Instance plug(id::kClassId);
    ASSERT_NE(plug.units, nullptr);
    ASSERT_EQ(plug.units->getProgramListCount(), 1);
    vst3::ProgramListInfo list{};
    ASSERT_EQ(plug.units->getProgramListInfo(0, list), vst3::kResultOk);
    ASSERT_EQ(list.programCount, tables().numPresets());
    vst3::UnitInfo unit{};
    ASSERT_EQ(plug.units->getUnitInfo(0, unit), vst3::kResultOk);
    EXPECT_EQ(unit.programListId, list.id);
    for (int32_t p = 0; p < list.programCount; ++p) {
        vst3::String128 name{};
        ASSERT_EQ(plug.units->getProgramName(list.id, p, name), vst3::kResultOk);
        EXPECT_EQ(narrow(name), tables().preset(p).name);
    }
}

// The state is the VST 2.4 chunk: the same bytes for the same settings, restored by either format
// from the other; damaged or foreign bytes are refused and change nothing.
TEST(Vst3State, TheSameBytesAsTheVst2ChunkBothWays) {
    testhost::TestHost vst2;
    ASSERT_NE(vst2.open(), nullptr);
    Instance plug(id::kClassId);
    ASSERT_NE(plug.controller, nullptr);
    const float settings[][2] = {{0, 0.3f}, {1, 0.77f}, {2, 1.0f}, {3, 0.41f}, {7, 0.0f}};
    for (const auto& s : settings) {
        vst2.setParameter(static_cast<int32_t>(s[0]), s[1]);
        plug.controller->setParamNormalized(static_cast<vst3::ParamID>(s[0]), s[1]);
    }
    void* chunk = nullptr;
    const auto size = vst2.dispatch(vst::effGetChunk, 0, 0, &chunk);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> vst2Bytes(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + size);
    EXPECT_EQ(plug.state(), withMixAndAuto(vst2Bytes, 1.0f, 0.0f));

    // VST 2.4 -> VST 3: a fresh instance takes the chunk and shows its values, Mix and Auto
    // Output at their defaults even where they were set.
    Instance restored(id::kClassId);
    restored.controller->setParamNormalized(kMix, 0.5);
    restored.controller->setParamNormalized(kAutoOutput, 1.0);
    ASSERT_EQ(restored.restore(vst2Bytes), vst3::kResultOk);
    for (int32_t i = 0; i < tables().firstSetSize(); ++i)
        if (i != tables().enableParameter()) {
            EXPECT_EQ(restored.controller->getParamNormalized(static_cast<vst3::ParamID>(i)), vst2.getParameter(i)) << i;
        }
    EXPECT_EQ(restored.controller->getParamNormalized(kMix), 1.0);
    EXPECT_EQ(restored.controller->getParamNormalized(kAutoOutput), 0.0);
    // VST 3 -> VST 2.4, with Power off through the bypass, Mix 30 % and Auto Output On: the VST
    // 2.4 library skips the two and keeps the rest.
    restored.controller->setParamNormalized(id::kBypassId, 1.0);
    restored.controller->setParamNormalized(kMix, 0.3);
    restored.controller->setParamNormalized(kAutoOutput, 1.0);
    std::vector<uint8_t> bytes = restored.state();
    testhost::TestHost other;
    ASSERT_NE(other.open(), nullptr);
    ASSERT_EQ(other.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(bytes.size()), bytes.data()), 1);
    EXPECT_EQ(other.getParameter(tables().enableParameter()), 0.0f);
    for (const auto& s : settings) EXPECT_EQ(other.getParameter(static_cast<int32_t>(s[0])), s[1]);
    void* otherChunk = nullptr;
    const auto otherSize = other.dispatch(vst::effGetChunk, 0, 0, &otherChunk);
    const std::vector<uint8_t> otherBytes(static_cast<uint8_t*>(otherChunk),
                                          static_cast<uint8_t*>(otherChunk) + otherSize);
    EXPECT_EQ(withMixAndAuto(otherBytes, 0.3f, 1.0f), bytes);

    // Damaged or foreign: refused, nothing changed.
    std::vector<uint8_t> wrongMagic = bytes;
    wrongMagic[0] = 'X';
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + 20);
    std::vector<uint8_t> oversized(100000, 0);
    std::memcpy(oversized.data(), bytes.data(), bytes.size());
    for (const std::vector<uint8_t>& damaged : {wrongMagic, truncated, oversized, std::vector<uint8_t>{}}) {
        EXPECT_EQ(restored.restore(damaged), vst3::kResultFalse);
        EXPECT_EQ(restored.state(), bytes);
    }
    vst3test::MemoryStream empty;
    EXPECT_EQ(restored.controller->setState(&empty), vst3::kResultOk);  // the controller keeps nothing
    EXPECT_EQ(restored.controller->getState(&empty), vst3::kResultOk);
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(restored.state(), bytes);
}

}  // namespace
