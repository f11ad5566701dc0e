// What a host learns from the VST 3 plug-in without processing: the factory and its class, the
// module description, the parameter list and its texts (the VST 2.4 library's texts of the same
// values), the preset list, and states exchanged with the VST 2.4 library both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effect/velvetron.h"
#include "host/vst3/plugin_identity.h"
#include "test_host.h"
#include "tests/common/vst2_reference.h"
#include "vst3_test_host.h"

namespace {

namespace id = host::vst3binding;
using vst3test::Instance;
using vst3test::narrow;
using vst2_reference::tables;
using vst2_reference::vst2Display;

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
        const bool readout = spec.role == zar::ParameterRole::Readout;
        EXPECT_EQ(info.flags, readout ? vst3::ParameterInfo::kIsReadOnly
                                      : vst3::ParameterInfo::kCanAutomate |
                                            (spec.kind == zar::ParameterKind::Choice ? vst3::ParameterInfo::kIsList : 0));
        const int32_t steps = spec.kind == zar::ParameterKind::Toggle ? 1
                              : spec.kind == zar::ParameterKind::Choice ? spec.numChoices - 1 : 0;
        EXPECT_EQ(info.stepCount, steps);
        for (int step = 0; step <= 64; ++step) {
            const float value = static_cast<float>(step) / 64.0f;
            vst2.setParameter(index, value);
            const std::string text = vst2Display(vst2, index);
            EXPECT_EQ(vst3Display(plug, info.id, value), text) << value;
            if (readout) continue;
            const std::u16string wide = vst3test::widen(text.substr(0, text.find(' ')));
            vst3::ParamValue parsed = -1.0;
            const bool accepted = plug.controller->getParamValueByString(
                                      info.id, const_cast<char16_t*>(wide.c_str()), parsed) == vst3::kResultOk;
            char entry[64];
            std::snprintf(entry, sizeof entry, "%s", text.substr(0, text.find(' ')).c_str());
            vst2.setParameter(index, 0.123f);
            const bool vst2Accepted = vst2.dispatch(vst::effString2Parameter, index, 0, entry) == 1;
            EXPECT_EQ(accepted, vst2Accepted) << text;
            if (accepted) {
                EXPECT_EQ(static_cast<float>(parsed), vst2.getParameter(index)) << text;
            }
        }
    }
    vst3::String128 text{};
    EXPECT_EQ(plug.controller->getParamStringByValue(static_cast<vst3::ParamID>(enable), 1.0, text),
              vst3::kInvalidArgument);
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
    EXPECT_EQ(plug.state(), vst2Bytes);

    // VST 2.4 -> VST 3: a fresh instance takes the chunk and shows its values.
    Instance restored(id::kClassId);
    ASSERT_EQ(restored.restore(vst2Bytes), vst3::kResultOk);
    for (int32_t i = 0; i < tables().numParameters(); ++i)
        if (i != tables().enableParameter()) {
            EXPECT_EQ(restored.controller->getParamNormalized(static_cast<vst3::ParamID>(i)), vst2.getParameter(i)) << i;
        }
    // VST 3 -> VST 2.4, with Power off through the bypass.
    restored.controller->setParamNormalized(id::kBypassId, 1.0);
    std::vector<uint8_t> bytes = restored.state();
    testhost::TestHost other;
    ASSERT_NE(other.open(), nullptr);
    ASSERT_EQ(other.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(bytes.size()), bytes.data()), 1);
    EXPECT_EQ(other.getParameter(tables().enableParameter()), 0.0f);
    for (const auto& s : settings) EXPECT_EQ(other.getParameter(static_cast<int32_t>(s[0])), s[1]);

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
