// Opening the plug-in through VSTPluginMain and the record it returns.
#include <gtest/gtest.h>

#include <cmath>

#include "test_host.h"

namespace {

using testhost::TestHost;

TEST(PluginEntry, LibraryExportsTheEntryPoint) {
    TestHost host;
    ASSERT_TRUE(host.loaded()) << dlerror();
}

// The program and parameter counts also appear as plain numbers in other host tests, such as loops
// over eight parameters, so a change here has to be carried over there.
TEST(PluginEntry, RecordFields) {
    TestHost host;
    vst::AEffect* effect = host.open();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, 0x56737450);
    EXPECT_NE(effect->dispatcher, nullptr);
    EXPECT_NE(effect->setParameter, nullptr);
    EXPECT_NE(effect->getParameter, nullptr);
    EXPECT_NE(effect->processReplacing, nullptr);
    EXPECT_EQ(effect->process, nullptr);
    EXPECT_EQ(effect->processDoubleReplacing, nullptr);
    EXPECT_EQ(effect->numPrograms, 6);
    EXPECT_EQ(effect->numParams, 8);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->flags, 0x30);
    EXPECT_EQ(effect->initialDelay, 31);
    EXPECT_EQ(effect->ioRatio, 1.0f);
    EXPECT_NE(effect->object, nullptr);
    EXPECT_EQ(effect->user, nullptr);
    EXPECT_EQ(effect->resvd1, 0);
    EXPECT_EQ(effect->resvd2, 0);
    EXPECT_EQ(effect->realQualities, 0);
    EXPECT_EQ(effect->offQualities, 0);
    EXPECT_EQ(effect->uniqueID, ('Q' << 24) | ('z' << 16) | ('4' << 8) | 'w');
    EXPECT_EQ(effect->version, 2100);
    for (char c : effect->future) EXPECT_EQ(c, 0);
}

// The record does not exist yet while VSTPluginMain is still deciding whether to open, which is
// why the first call carries a null effect.
TEST(PluginEntry, AsksTheHostForItsVersionFirst) {
    TestHost host;
    ASSERT_NE(host.open(), nullptr);
    ASSERT_FALSE(host.calls.empty());
    const testhost::HostCall& first = host.calls[0];
    EXPECT_EQ(first.effect, nullptr);
    EXPECT_EQ(first.opcode, vst::audioMasterVersion);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.value, 0);
    EXPECT_EQ(first.ptr, nullptr);
    EXPECT_EQ(first.opt, 0.0f);
}

TEST(PluginEntry, HostVersionZeroRefusesToOpen) {
    TestHost host;
    // Has to be set before open, because the callback reads it while VSTPluginMain runs. The
    // single recorded call shows that the plug-in asked nothing more after the answer 0.
    host.versionAnswer = 0;
    EXPECT_EQ(host.open(), nullptr);
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST(PluginEntry, OpensWithoutAHostCallback) {
    TestHost host;
    vst::AEffect* effect = host.open(false);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(host.dispatch(vst::effGetVstVersion), 2400);
    // Audio runs without time information and without anyone to call.
    host.start();
    std::vector<float> left(64, 0.1f), right(64, 0.1f);
    host.process(left, right);
    EXPECT_TRUE(host.calls.empty());
}

TEST(PluginEntry, InstancesAreIndependent) {
    TestHost host;
    vst::AEffect* a = host.open();
    // Opened directly through the entry point, because TestHost keeps one record and a second open
    // would close the first. The test therefore has to close this instance itself.
    vst::AEffect* b = testhost::loadEntryPoint()(nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->object, b->object);
    a->setParameter(a, 1, 0.9f);
    // Still the value of an untouched instance, although the same parameter was just written in
    // the other one.
    EXPECT_EQ(b->getParameter(b, 1), 0.3f);
    b->dispatcher(b, vst::effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(a->getParameter(a, 1), 0.9f);
}

TEST(PluginEntry, ParameterEntryPoints) {
    TestHost host;
    ASSERT_NE(host.open(), nullptr);
    // The rows run in order on one instance. Values outside 0 to 1 are clamped, and indexes 8 and
    // -1 read as 0. The NaN row expects 1.0, which is also what the infinity row before it left in
    // parameter 1, so reordering them changes what is tested.
    const struct {
        int32_t index;
        float written, read;
    } rows[] = {{0, 1.5f, 1.0f}, {0, -0.25f, 0.0f}, {3, 0.123f, 0.123f}, {1, INFINITY, 1.0f},
                {1, NAN, 1.0f},  {8, 0.5f, 0.0f},   {-1, 0.5f, 0.0f}};
    for (const auto& row : rows) {
        host.setParameter(row.index, row.written);
        EXPECT_EQ(host.getParameter(row.index), row.read) << row.index << " " << row.written;
    }
    // Looks at all eight parameters again, in case a write with a bad index or value landed in a
    // neighbour.
    for (int32_t i = 0; i < 8; ++i) EXPECT_FALSE(std::isnan(host.getParameter(i)));
}

}  // namespace
