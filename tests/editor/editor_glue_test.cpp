// The VST 3 view and the CLAP gui against a stand-in editor library (fake_editor_library.cpp),
// without an X server: the plug-in libraries are copied into folders beside a stand-in, beside
// none, beside one of another version and beside one whose own libraries are missing, and loaded
// from there as hosts load them (embedding_host.h).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "embedding_host.h"
#include "host/clap/plugin_identity.h"
#include "host/vst3/plugin_identity.h"
#include "tests/editor/fake_editor_state.h"

namespace {

using embedtest::ClapPlugin;
using embedtest::Edit;
using embedtest::Vst3Plugin;

constexpr int32_t kOutput = 0;
constexpr int32_t kDrive = 1;
constexpr int32_t kPower = 4;
constexpr int32_t kVu = 6;
constexpr uint64_t kParent = 0x2a00007;

std::string folder(const char* name) { return std::string(VELVETRON_EDITOR_STAGING) + "/" + name; }
std::string vst3In(const char* name) { return folder(name) + "/Velvetron.so"; }
std::string clapIn(const char* name) { return folder(name) + "/Velvetron.clap"; }

// The stand-in's records, from the copy the plug-in library in `name` loaded.
FakeEditorLibraryState* fakeIn(const char* name) {
    void* library = dlopen((folder(name) + "/Velvetron-ui.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    const auto entry = reinterpret_cast<FakeEditorStateEntry>(dlsym(library, "velvetron_fake_editor_state"));
    dlclose(library);
    return entry != nullptr ? entry() : nullptr;
}

class EditorGlue : public ::testing::Test {
protected:
    void SetUp() override { setenv("DISPLAY", ":velvetron-test", 1); }
};

float driveOf(double decibels) { return static_cast<float>(decibels / 30.0); }

// One stereo block of a steady tone through the plug-in; the output's peak.
template <class Plugin>
float peakOfBlock(Plugin& plugin) {
    std::vector<float> left(256), right(256);
    for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = (i % 32 < 16) ? 0.25f : -0.25f;
    float* channels[2] = {left.data(), right.data()};
    plugin.process(channels, 256);
    float peak = 0.0f;
    for (float sample : left) peak = std::max(peak, std::abs(sample));
    return peak;
}

// ---- VST 3 ----

TEST_F(EditorGlue, Vst3ViewOpensAtTheScaleAndSizeAndRunsOnTheHostsRunLoop) {
    Vst3Plugin plugin(vst3In("with_editor"), host::vst3binding::kClassId);
    ASSERT_TRUE(plugin.loaded());
    EXPECT_EQ(plugin.controller->createView("other"), nullptr);
    vst3::IPlugView* view = plugin.controller->createView(vst3::kEditorViewName);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(vst3::kPlatformTypeX11EmbedWindowID), vst3::kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), vst3::kResultFalse);

    void* found = nullptr;
    ASSERT_EQ(view->queryInterface(vst3::kIPlugViewContentScaleSupportIid.bytes, &found), vst3::kResultOk);
    auto* scaling = static_cast<vst3::IPlugViewContentScaleSupport*>(found);
    // 100 for 100 %, as some hosts say it, then 2.
    EXPECT_EQ(scaling->setContentScaleFactor(100.0f), vst3::kResultTrue);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), vst3::kResultTrue);
    EXPECT_EQ(scaling->setContentScaleFactor(0.0f), vst3::kResultFalse);
    scaling->release();

    view->setFrame(&plugin.host);
    vst3::ViewRect guess{};
    ASSERT_EQ(view->getSize(&guess), vst3::kResultOk);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(kParent), vst3::kPlatformTypeX11EmbedWindowID),
              vst3::kResultOk);
    FakeEditorLibraryState* fake = fakeIn("with_editor");
    ASSERT_NE(fake, nullptr);
    ASSERT_NE(fake->last, nullptr);
    FakeEditor& editor = *fake->last;
    EXPECT_EQ(editor.parent, kParent);
    EXPECT_EQ(editor.scale, 2.0);
    // The host's window was sized by a guess: the view asked for its own size, which the
    // editor was then given.
    EXPECT_EQ(plugin.host.resizeRequests, 1);
    EXPECT_EQ(plugin.host.lastResize.right, static_cast<int32_t>(2 * kFakeEditorWidth));
    EXPECT_EQ(plugin.host.lastResize.bottom, static_cast<int32_t>(2 * kFakeEditorHeight));
    vst3::ViewRect size{};
    view->getSize(&size);
    EXPECT_EQ(size.right - size.left, static_cast<int32_t>(2 * kFakeEditorWidth));
    // Every value reached the face when it opened.
    EXPECT_FLOAT_EQ(editor.values[kDrive], plugin.controller->getParamNormalized(kDrive));
    EXPECT_EQ(editor.preset, -1) << "no preset loaded yet";

    ASSERT_EQ(plugin.host.handlers.size(), 1u);
    EXPECT_EQ(plugin.host.handlers[0].second, editor.pipe[0]);
    ASSERT_EQ(plugin.host.timers.size(), 1u);
    EXPECT_GE(plugin.host.timerPeriods[0], 16u);
    EXPECT_LE(plugin.host.timerPeriods[0], 50u);
    const int idles = editor.idles;
    plugin.host.descriptorReady(editor.pipe[0]);
    EXPECT_EQ(editor.idles, idles + 1);

    // The host's size, and a host that destroys its window's size: the face fills it.
    vst3::ViewRect hostSize{0, 0, 900, 600};
    EXPECT_EQ(view->onSize(&hostSize), vst3::kResultTrue);
    EXPECT_EQ(editor.hostWidth, 900u);
    EXPECT_EQ(editor.hostHeight, 600u);
    EXPECT_EQ(view->canResize(), vst3::kResultTrue);
    vst3::ViewRect tiny{0, 0, 10, 10};
    EXPECT_EQ(view->checkSizeConstraint(&tiny), vst3::kResultTrue);
    EXPECT_GE(tiny.right, 100);

    EXPECT_EQ(view->removed(), vst3::kResultOk);
    EXPECT_TRUE(plugin.host.handlers.empty());
    EXPECT_TRUE(plugin.host.timers.empty());
    EXPECT_EQ(fake->opened, fake->closed);
    view->setFrame(nullptr);
    view->release();
}

TEST_F(EditorGlue, Vst3HostValuesReachTheFaceAndTheFacesEditsReachTheHostWithTheirGesture) {
    Vst3Plugin plugin(vst3In("with_editor"), host::vst3binding::kClassId);
    ASSERT_TRUE(plugin.loaded());
    plugin.start(48000.0, 256);
    vst3::IPlugView* view = plugin.controller->createView(vst3::kEditorViewName);
    ASSERT_NE(view, nullptr);
    view->setFrame(&plugin.host);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(kParent), vst3::kPlatformTypeX11EmbedWindowID),
              vst3::kResultOk);
    FakeEditor& editor = *fakeIn("with_editor")->last;

    // Host to face: a value the host sets, and a readout the audio measured.
    plugin.controller->setParamNormalized(kOutput, 0.25);
    const float quietPeak = peakOfBlock(plugin);
    plugin.host.fireTimers();
    EXPECT_FLOAT_EQ(editor.values[kOutput], 0.25f);
    EXPECT_FLOAT_EQ(editor.values[kVu], static_cast<float>(plugin.controller->getParamNormalized(kVu)));
    const int32_t received = editor.valuesReceived;
    plugin.host.fireTimers();
    EXPECT_LE(editor.valuesReceived - received, 1) << "only what changed is sent";

    // Face to host: a drag on Drive, as one gesture, and the sound follows.
    editor.host->beginEdit(editor.host->context, kDrive);
    editor.host->performEdit(editor.host->context, kDrive, driveOf(24.0));
    editor.host->performEdit(editor.host->context, kDrive, driveOf(30.0));
    editor.host->endEdit(editor.host->context, kDrive);
    const std::vector<Edit> drag = {{'b', kDrive, 0.0},
                                    {'v', kDrive, static_cast<double>(driveOf(24.0))},
                                    {'v', kDrive, static_cast<double>(driveOf(30.0))},
                                    {'e', kDrive, 0.0}};
    EXPECT_EQ(plugin.host.edits, drag);
    EXPECT_FLOAT_EQ(static_cast<float>(plugin.controller->getParamNormalized(kDrive)), driveOf(30.0));
    EXPECT_NE(peakOfBlock(plugin), quietPeak);

    // Power is the host's bypass, the other way round; a readout is never edited.
    plugin.host.edits.clear();
    editor.host->beginEdit(editor.host->context, kPower);
    editor.host->performEdit(editor.host->context, kPower, 0.0f);
    editor.host->endEdit(editor.host->context, kPower);
    editor.host->beginEdit(editor.host->context, kVu);
    editor.host->performEdit(editor.host->context, kVu, 1.0f);
    editor.host->endEdit(editor.host->context, kVu);
    const std::vector<Edit> bypass = {{'b', host::vst3binding::kBypassId, 0.0},
                                      {'v', host::vst3binding::kBypassId, 1.0},
                                      {'e', host::vst3binding::kBypassId, 0.0}};
    EXPECT_EQ(plugin.host.edits, bypass);

    // A preset chosen on the face: the program change, which the host passes to process.
    plugin.host.edits.clear();
    editor.host->selectPreset(editor.host->context, 3);
    ASSERT_EQ(plugin.host.edits.size(), 3u);
    EXPECT_EQ(plugin.host.edits[1], (Edit{'v', host::vst3binding::kProgramId, 3.0 / 5.0}));
    EXPECT_FLOAT_EQ(static_cast<float>(plugin.controller->getParamNormalized(kDrive)), driveOf(18.0))
        << "the controller takes the preset at once, audio or not";
    peakOfBlock(plugin);
    plugin.host.fireTimers();
    EXPECT_EQ(editor.preset, 3);
    EXPECT_FLOAT_EQ(editor.values[kDrive], driveOf(18.0));

    // The editor's own resize request goes to the host's frame.
    EXPECT_TRUE(editor.host->requestResize(editor.host->context, 500, 300));
    EXPECT_EQ(editor.hostWidth, 500u);

    view->removed();
    view->setFrame(nullptr);
    view->release();
}

// A host that releases the view without removing it first, and the controller going away while
// the view lives on: neither crashes nor leaves the run loop registered.
TEST_F(EditorGlue, Vst3ViewReleasedWhileAttachedUnregistersAndCloses) {
    FakeEditorLibraryState* fake = nullptr;
    {
        Vst3Plugin plugin(vst3In("with_editor"), host::vst3binding::kClassId);
        ASSERT_TRUE(plugin.loaded());
        vst3::IPlugView* view = plugin.controller->createView(vst3::kEditorViewName);
        ASSERT_NE(view, nullptr);
        view->setFrame(&plugin.host);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(kParent), vst3::kPlatformTypeX11EmbedWindowID),
                  vst3::kResultOk);
        fake = fakeIn("with_editor");
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(kParent), vst3::kPlatformTypeX11EmbedWindowID),
                  vst3::kResultFalse)
            << "one editor per view";
        view->release();
        EXPECT_TRUE(plugin.host.handlers.empty());
        EXPECT_TRUE(plugin.host.timers.empty());
    }
    EXPECT_EQ(fake->opened, fake->closed);
}

// ---- CLAP ----

TEST_F(EditorGlue, ClapGuiEmbedsInX11OnlyAndRunsOnTheHostsDescriptorsAndTimers) {
    ClapPlugin plugin(clapIn("with_editor"), host::clapbinding::kStereoId);
    ASSERT_TRUE(plugin.loaded());
    ASSERT_NE(plugin.gui, nullptr);
    ASSERT_NE(plugin.fdSupport, nullptr);
    ASSERT_NE(plugin.timerSupport, nullptr);
    const clap::PluginGui& gui = *plugin.gui;
    EXPECT_TRUE(gui.is_api_supported(plugin.plugin, "x11", false));
    EXPECT_FALSE(gui.is_api_supported(plugin.plugin, "x11", true));
    EXPECT_FALSE(gui.is_api_supported(plugin.plugin, "wayland", false));
    const char* api = nullptr;
    bool floating = true;
    EXPECT_TRUE(gui.get_preferred_api(plugin.plugin, &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui.create(plugin.plugin, "x11", true));
    ASSERT_TRUE(gui.create(plugin.plugin, "x11", false));
    EXPECT_FALSE(gui.create(plugin.plugin, "x11", false)) << "one editor at a time";

    EXPECT_TRUE(gui.set_scale(plugin.plugin, 100.0));  // 100 %
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_TRUE(gui.get_size(plugin.plugin, &width, &height));
    clap::Window window{"x11", {}};
    window.x11 = kParent;
    ASSERT_TRUE(gui.set_parent(plugin.plugin, &window));
    FakeEditorLibraryState* fake = fakeIn("with_editor");
    FakeEditor& editor = *fake->last;
    EXPECT_EQ(editor.parent, kParent);
    EXPECT_EQ(editor.scale, 1.0);
    EXPECT_EQ(plugin.host.resizeRequests, 1);
    EXPECT_EQ(plugin.host.resizeWidth, kFakeEditorWidth);
    EXPECT_TRUE(gui.get_size(plugin.plugin, &width, &height));
    EXPECT_EQ(width, kFakeEditorWidth);
    EXPECT_EQ(height, kFakeEditorHeight);
    EXPECT_TRUE(gui.show(plugin.plugin));

    ASSERT_EQ(plugin.host.descriptors.size(), 1u);
    EXPECT_EQ(plugin.host.descriptors[0], editor.pipe[0]);
    ASSERT_EQ(plugin.host.timers.size(), 1u);
    EXPECT_GE(plugin.host.timers[0].second, 16u);
    EXPECT_LE(plugin.host.timers[0].second, 50u);
    const int idles = editor.idles;
    plugin.descriptorReady(editor.pipe[0]);
    plugin.fireTimers();
    EXPECT_EQ(editor.idles, idles + 2);

    EXPECT_TRUE(gui.set_scale(plugin.plugin, 2.0));
    EXPECT_EQ(plugin.host.resizeWidth, 2 * kFakeEditorWidth);
    EXPECT_TRUE(gui.can_resize(plugin.plugin));
    uint32_t small = 1;
    uint32_t smallHeight = 1;
    EXPECT_TRUE(gui.adjust_size(plugin.plugin, &small, &smallHeight));
    EXPECT_GE(small, kFakeEditorWidth / 2);
    EXPECT_TRUE(gui.set_size(plugin.plugin, 1000, 700));
    EXPECT_EQ(editor.hostWidth, 1000u);

    // Hidden, the editor is closed and off the host's loop; shown, it opens again.
    EXPECT_TRUE(gui.hide(plugin.plugin));
    EXPECT_EQ(fake->opened, fake->closed);
    EXPECT_TRUE(plugin.host.descriptors.empty());
    EXPECT_TRUE(plugin.host.timers.empty());
    EXPECT_TRUE(gui.show(plugin.plugin));
    EXPECT_EQ(fake->opened, fake->closed + 1);
    EXPECT_EQ(plugin.host.timers.size(), 1u);
    gui.destroy(plugin.plugin);
    EXPECT_EQ(fake->opened, fake->closed);
    EXPECT_TRUE(plugin.host.descriptors.empty());
    EXPECT_TRUE(plugin.host.timers.empty());
}

TEST_F(EditorGlue, ClapEditsGoOutAsGesturesInFlushOrProcessAndPresetsLoad) {
    ClapPlugin plugin(clapIn("with_editor"), host::clapbinding::kStereoId);
    ASSERT_TRUE(plugin.loaded());
    const clap::PluginGui& gui = *plugin.gui;
    ASSERT_TRUE(gui.create(plugin.plugin, "x11", false));
    clap::Window window{"x11", {}};
    window.x11 = kParent;
    ASSERT_TRUE(gui.set_parent(plugin.plugin, &window));
    FakeEditor& editor = *fakeIn("with_editor")->last;

    // Not processing: the host is asked for a flush, which carries the gesture.
    editor.host->beginEdit(editor.host->context, kDrive);
    editor.host->performEdit(editor.host->context, kDrive, driveOf(21.0));
    editor.host->endEdit(editor.host->context, kDrive);
    EXPECT_EQ(plugin.host.flushRequests, 3);
    EXPECT_DOUBLE_EQ(plugin.value(kDrive), 21.0) << "the value holds at once";
    plugin.flush();
    const std::vector<Edit> drag = {{'b', kDrive, 0.0}, {'v', kDrive, 21.0}, {'e', kDrive, 0.0}};
    EXPECT_EQ(plugin.host.edits, drag);
    plugin.flush();
    EXPECT_EQ(plugin.host.edits.size(), 3u) << "delivered once";

    // Processing: the next block carries them, and the sound follows.
    plugin.start(48000.0, 256);
    const float before = peakOfBlock(plugin);
    plugin.host.edits.clear();
    editor.host->beginEdit(editor.host->context, kPower);
    editor.host->performEdit(editor.host->context, kPower, 0.0f);
    editor.host->endEdit(editor.host->context, kPower);
    const float bypassed = peakOfBlock(plugin);
    const std::vector<Edit> bypass = {{'b', host::clapbinding::kBypassId, 0.0},
                                      {'v', host::clapbinding::kBypassId, 1.0},
                                      {'e', host::clapbinding::kBypassId, 0.0}};
    EXPECT_EQ(plugin.host.edits, bypass);
    EXPECT_NE(before, bypassed);

    // Host to face, and a preset chosen on the face.
    plugin.fireTimers();
    EXPECT_FLOAT_EQ(editor.values[kPower], 0.0f);
    editor.host->selectPreset(editor.host->context, 5);
    EXPECT_EQ(plugin.host.presetsLoaded, 1);
    EXPECT_EQ(plugin.host.rescans, 1);
    EXPECT_DOUBLE_EQ(plugin.value(kDrive), 30.0);
    plugin.fireTimers();
    EXPECT_EQ(editor.preset, 5);
    EXPECT_FLOAT_EQ(editor.values[kDrive], 1.0f);
    gui.destroy(plugin.plugin);
}

// ---- threads ----

// The host's UI thread runs the editor (timer ticks reading the effect's cells, the user's edits)
// while its audio thread processes and, for CLAP, takes the edits out: under ThreadSanitizer any
// unguarded state between the two shows up; in every build, each gesture arrives whole, in order.
template <class Plugin, class Run>
void uiAgainstAudio(Plugin& plugin, FakeEditor& editor, Run&& tick) {
    std::atomic<bool> running{true};
    std::thread audio([&] {
        while (running.load()) peakOfBlock(plugin);
    });
    for (int i = 0; i < 300; ++i) {
        editor.host->beginEdit(editor.host->context, kDrive);
        editor.host->performEdit(editor.host->context, kDrive, driveOf(i % 30));
        editor.host->endEdit(editor.host->context, kDrive);
        if (i % 50 == 0) editor.host->selectPreset(editor.host->context, (i / 50) % 6);
        tick();
    }
    running = false;
    audio.join();
}

// Each Drive gesture the host saw: a begin, values, an end, nothing of another gesture between.
bool gesturesWhole(const std::vector<Edit>& edits, uint32_t id) {
    int open = 0;
    int gestures = 0;
    for (const Edit& edit : edits) {
        if (edit.id != id) continue;
        if (edit.kind == 'b') {
            if (open++ != 0) return false;
        } else if (edit.kind == 'e') {
            if (--open != 0) return false;
            ++gestures;
        }
    }
    return open == 0 && gestures == 300;
}

TEST_F(EditorGlue, UiThreadAgainstTheAudioThread) {
    {
        Vst3Plugin plugin(vst3In("with_editor"), host::vst3binding::kClassId);
        ASSERT_TRUE(plugin.loaded());
        plugin.start(48000.0, 256);
        vst3::IPlugView* view = plugin.controller->createView(vst3::kEditorViewName);
        ASSERT_NE(view, nullptr);
        view->setFrame(&plugin.host);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(kParent), vst3::kPlatformTypeX11EmbedWindowID),
                  vst3::kResultOk);
        uiAgainstAudio(plugin, *fakeIn("with_editor")->last, [&] { plugin.host.fireTimers(); });
        EXPECT_TRUE(gesturesWhole(plugin.host.edits, kDrive));
        view->removed();
        view->setFrame(nullptr);
        view->release();
    }
    {
        ClapPlugin plugin(clapIn("with_editor"), host::clapbinding::kStereoId);
        ASSERT_TRUE(plugin.loaded());
        plugin.start(48000.0, 256);
        ASSERT_TRUE(plugin.gui->create(plugin.plugin, "x11", false));
        clap::Window window{"x11", {}};
        window.x11 = kParent;
        ASSERT_TRUE(plugin.gui->set_parent(plugin.plugin, &window));
        uiAgainstAudio(plugin, *fakeIn("with_editor")->last, [&] { plugin.fireTimers(); });
        peakOfBlock(plugin);  // the last edits
        std::vector<Edit> edits;
        {
            const std::lock_guard<std::mutex> hold(plugin.host.editsLock);
            edits = plugin.host.edits;
        }
        // The plug-in's own reports of Drive (after a preset) are values outside any gesture.
        EXPECT_TRUE(gesturesWhole(edits, kDrive));
        plugin.gui->destroy(plugin.plugin);
    }
}

// ---- no editor ----

struct NoEditorCase {
    const char* folder;
    bool display;
    const char* why;
};

class NoEditor : public ::testing::TestWithParam<NoEditorCase> {};

// Every plug-in library in `folder` loads, processes and reports no editor.
void expectNoEditor(const char* folder, const char* why) {
    {
        Vst3Plugin plugin(vst3In(folder), host::vst3binding::kClassId);
        ASSERT_TRUE(plugin.loaded()) << why;
        EXPECT_EQ(plugin.controller->createView(vst3::kEditorViewName), nullptr) << why;
        plugin.start(48000.0, 256);
        EXPECT_GT(peakOfBlock(plugin), 0.0f) << why;
    }
    {
        ClapPlugin plugin(clapIn(folder), host::clapbinding::kStereoId);
        ASSERT_TRUE(plugin.loaded()) << why;
        ASSERT_NE(plugin.gui, nullptr);
        EXPECT_FALSE(plugin.gui->is_api_supported(plugin.plugin, "x11", false)) << why;
        const char* api = nullptr;
        bool floating = false;
        EXPECT_FALSE(plugin.gui->get_preferred_api(plugin.plugin, &api, &floating)) << why;
        EXPECT_FALSE(plugin.gui->create(plugin.plugin, "x11", false)) << why;
        uint32_t width = 0;
        uint32_t height = 0;
        EXPECT_FALSE(plugin.gui->get_size(plugin.plugin, &width, &height)) << why;
        plugin.start(48000.0, 256);
        EXPECT_GT(peakOfBlock(plugin), 0.0f) << why;
    }
}

TEST_P(NoEditor, EveryPluginLibraryLoadsProcessesAndReportsNoEditor) {
    const NoEditorCase& c = GetParam();
    if (c.display) {
        setenv("DISPLAY", ":velvetron-test", 1);
    } else {
        unsetenv("DISPLAY");
    }
    expectNoEditor(c.folder, c.why);
}

// The real editor library beside the plug-in libraries, on a system without libX11: run by
// without_libx11.sh, which hides libX11 in a mount namespace of its own.
TEST(EditorGlueWithoutLibX11, RealEditorLibraryBesideReportsNoEditor) {
    if (std::getenv("VELVETRON_LIBX11_HIDDEN") == nullptr) GTEST_SKIP() << "run by without_libx11.sh";
    setenv("DISPLAY", ":velvetron-test", 1);
    expectNoEditor("with_real_editor", "libX11 missing");
}

INSTANTIATE_TEST_SUITE_P(
    EditorGlue, NoEditor,
    ::testing::Values(NoEditorCase{"without_editor", true, "no editor library beside the plug-in"},
                      NoEditorCase{"editor_without_x11", true, "the editor library's own library missing"},
                      NoEditorCase{"other_editor_version", true, "an editor library of another version"},
                      NoEditorCase{"with_editor", false, "no X display"}));

}  // namespace
