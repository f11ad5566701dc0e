// Our own embedding host for the editor under an X server (Xvfb in the tests): loads the built
// VST 3 module or CLAP file as hosts do, makes a top-level window as the editor's parent, runs
// the editor on a run loop of its own (poll on the registered descriptors, the timers at their
// periods) while an audio thread processes a steady tone, and prints what happened for the
// test script (editor_in_xvfb.sh) to check:
//
//   embed_host vst3|clap LIBRARY SCENARIO [ARGUMENT]
//     show SECONDS      open the editor; at rest until $STOP_FILE.rest appears (or SECONDS
//                       pass), then with audio running until $STOP_FILE.edits; prints the
//                       window's size and ID first, and at the end the edits the host received,
//                       the values, the preset and the output level against an unedited instance
//     cycle COUNT       open and close the editor COUNT times while audio runs
//     two               two instances with editors open at once
//     destroy-parent    the host destroys the parent window before closing the editor
//     automation        the editor closed while the host automates Drive
//
// Exit status 0 when the scenario ran through; X errors are counted and printed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "embedding_host.h"
#include "host/clap/plugin_identity.h"
#include "host/vst3/plugin_identity.h"

namespace {

using Clock = std::chrono::steady_clock;

int xErrors = 0;
int countError(Display*, XErrorEvent* event) {
    ++xErrors;
    std::printf("x-error code %d request %d\n", event->error_code, event->request_code);
    return 0;
}

constexpr int32_t kDrive = 1;

// One plug-in with an editor in a window of ours, in either format.
class Embedded {
public:
    Embedded(bool vst3, const std::string& path) : isVst3(vst3) {
        if (vst3) {
            v3 = std::make_unique<embedtest::Vst3Plugin>(path, host::vst3binding::kClassId);
        } else {
            cl = std::make_unique<embedtest::ClapPlugin>(path, host::clapbinding::kStereoId);
        }
    }
    bool loaded() const { return isVst3 ? v3->loaded() : cl->loaded(); }

    void start() {
        if (isVst3) {
            v3->start(48000.0, 256);
        } else {
            cl->start(48000.0, 256);
        }
    }
    void stop() {
        if (isVst3) {
            v3->stop();
        } else {
            cl->stop();
        }
    }

    // One block of a steady tone; the output's peak. Audio thread.
    float block(float amplitude) {
        for (int i = 0; i < 256; ++i) left[i] = right[i] = amplitude * std::sin(0.0575f * (phase + i));
        phase = (phase + 256) % 109270;
        float* channels[2] = {left, right};
        if (isVst3) {
            v3->process(channels, 256);
        } else {
            cl->process(channels, 256);
        }
        float peak = 0.0f;
        for (float s : left) peak = std::max(peak, std::fabs(s));
        return peak;
    }

    // The host's own automation of Drive in the next block (VST 3: the changes list; CLAP: the
    // params events). Audio thread.
    void automateDrive(double normalised) {
        if (isVst3) {
            const std::lock_guard<std::mutex> hold(v3->host.pendingLock);
            v3->host.pending.emplace_back(kDrive, normalised);
        } else {
            cl->automate(kDrive, normalised * 30.0);
        }
    }

    bool open(Display* display, Window parent, double scale) {
        if (isVst3) {
            view = v3->controller->createView(vst3::kEditorViewName);
            if (view == nullptr) return false;
            void* found = nullptr;
            if (scale > 0.0 &&
                view->queryInterface(vst3::kIPlugViewContentScaleSupportIid.bytes, &found) == vst3::kResultOk) {
                static_cast<vst3::IPlugViewContentScaleSupport*>(found)->setContentScaleFactor(
                    static_cast<float>(scale));
                static_cast<vst3::IPlugViewContentScaleSupport*>(found)->release();
            }
            view->setFrame(&v3->host);
            vst3::ViewRect rect{};
            view->getSize(&rect);
            XResizeWindow(display, parent, static_cast<unsigned>(rect.right - rect.left),
                          static_cast<unsigned>(rect.bottom - rect.top));
            if (view->attached(reinterpret_cast<void*>(parent), vst3::kPlatformTypeX11EmbedWindowID) !=
                vst3::kResultOk) {
                view->setFrame(nullptr);
                view->release();
                view = nullptr;
                return false;
            }
            vst3::ViewRect size{};
            view->getSize(&size);
            XResizeWindow(display, parent, static_cast<unsigned>(size.right), static_cast<unsigned>(size.bottom));
            return true;
        }
        const clap::PluginGui& gui = *cl->gui;
        if (!gui.is_api_supported(cl->plugin, clap::kWindowApiX11, false) ||
            !gui.create(cl->plugin, clap::kWindowApiX11, false))
            return false;
        if (scale > 0.0) gui.set_scale(cl->plugin, scale);
        uint32_t width = 0;
        uint32_t height = 0;
        gui.get_size(cl->plugin, &width, &height);
        XResizeWindow(display, parent, width, height);
        clap::Window window{clap::kWindowApiX11, {}};
        window.x11 = parent;
        if (!gui.set_parent(cl->plugin, &window) || !gui.show(cl->plugin)) {
            gui.destroy(cl->plugin);
            return false;
        }
        guiOpen = true;
        // The host takes the editor's own size when asked (request_resize).
        if (cl->host.resizeRequests > 0) {
            XResizeWindow(display, parent, cl->host.resizeWidth, cl->host.resizeHeight);
            gui.set_size(cl->plugin, cl->host.resizeWidth, cl->host.resizeHeight);
        }
        return true;
    }

    void close() {
        if (view != nullptr) {
            view->removed();
            view->setFrame(nullptr);
            view->release();
            view = nullptr;
        }
        if (guiOpen) {
            cl->gui->hide(cl->plugin);
            cl->gui->destroy(cl->plugin);
            guiOpen = false;
        }
    }

    void size(uint32_t& width, uint32_t& height) {
        if (view != nullptr) {
            vst3::ViewRect rect{};
            view->getSize(&rect);
            width = static_cast<uint32_t>(rect.right - rect.left);
            height = static_cast<uint32_t>(rect.bottom - rect.top);
        } else if (guiOpen) {
            cl->gui->get_size(cl->plugin, &width, &height);
        }
    }

    // The descriptors the editor registered with the host.
    std::vector<int> descriptors() const {
        std::vector<int> fds;
        if (isVst3) {
            for (const auto& handler : v3->host.handlers) fds.push_back(handler.second);
        } else {
            fds = cl->host.descriptors;
        }
        return fds;
    }
    void descriptorReady(int fd) {
        if (isVst3) {
            v3->host.descriptorReady(fd);
        } else {
            cl->descriptorReady(fd);
        }
    }
    void fireTimers() {
        if (isVst3) {
            v3->host.fireTimers();
        } else {
            cl->fireTimers();
        }
    }
    // While no audio runs, a CLAP host answers the plug-in's flush requests.
    void flushIfAsked() {
        if (!isVst3 && cl->host.flushRequests != flushesSeen) {
            flushesSeen = cl->host.flushRequests;
            cl->flush();
        }
    }

    void report() {
        const std::vector<embedtest::Edit> edits = isVst3 ? v3->host.edits : cl->host.edits;
        for (const embedtest::Edit& edit : edits)
            std::printf("edit %c %u %.6f\n", edit.kind, edit.id, edit.value);
        for (uint32_t id = 0; id < 8; ++id) {
            const double value = isVst3 ? v3->controller->getParamNormalized(id) : cl->value(id);
            std::printf("value %u %.6f\n", id, value);
        }
        if (isVst3) std::printf("preset %.6f\n", v3->controller->getParamNormalized(host::vst3binding::kProgramId));
        if (isVst3) std::printf("bypass %.6f\n", v3->controller->getParamNormalized(host::vst3binding::kBypassId));
        if (!isVst3) std::printf("presets-loaded %d\n", cl->host.presetsLoaded);
    }

private:
    bool isVst3;
    std::unique_ptr<embedtest::Vst3Plugin> v3;
    std::unique_ptr<embedtest::ClapPlugin> cl;
    vst3::IPlugView* view = nullptr;
    bool guiOpen = false;
    int flushesSeen = 0;
    float left[256] = {};
    float right[256] = {};
    int phase = 0;
};

// The host's side of the event loop: its own X connection, the editors' descriptors, timers.
void runLoop(Display* display, std::vector<Embedded*> editors, double seconds, bool audioRuns,
             const char* stopFile) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    Clock::time_point nextTimer = Clock::now();
    while (Clock::now() < end) {
        if (stopFile != nullptr) {
            if (std::FILE* f = std::fopen(stopFile, "r")) {
                std::fclose(f);
                break;
            }
        }
        std::vector<pollfd> fds;
        fds.push_back({ConnectionNumber(display), POLLIN, 0});
        std::vector<std::pair<Embedded*, int>> owners;
        for (Embedded* e : editors)
            for (int fd : e->descriptors()) {
                fds.push_back({fd, POLLIN, 0});
                owners.emplace_back(e, fd);
            }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTimer - Clock::now()).count();
        poll(fds.data(), fds.size(), wait > 0 ? static_cast<int>(wait) : 0);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents != 0) owners[i - 1].first->descriptorReady(owners[i - 1].second);
        if (Clock::now() >= nextTimer) {
            for (Embedded* e : editors) e->fireTimers();
            nextTimer += std::chrono::milliseconds(33);
        }
        if (!audioRuns)
            for (Embedded* e : editors) e->flushIfAsked();
    }
}

Window makeParent(Display* display, const char* title) {
    const int screen = DefaultScreen(display);
    Window parent = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 640, 352, 0, 0,
                                        BlackPixel(display, screen));
    XStoreName(display, parent, title);
    XSelectInput(display, parent, StructureNotifyMask);
    XMapWindow(display, parent);
    XSync(display, False);
    return parent;
}

// An audio thread: a steady tone through the plug-ins, block by block at about real-time pace.
class Audio {
public:
    Audio(std::vector<Embedded*> plugins, bool automate) : plugins(std::move(plugins)), automate(automate) {
        thread = std::thread([this] { run(); });
    }
    ~Audio() {
        running = false;
        thread.join();
    }
    std::atomic<float> firstPeak{0.0f};
    std::atomic<float> lastPeak{0.0f};

private:
    void run() {
        int blocks = 0;
        while (running) {
            for (Embedded* p : plugins) {
                if (automate) p->automateDrive(0.5 + 0.5 * std::sin(blocks * 0.05));
                const float peak = p->block(0.1f);
                if (blocks == 4) firstPeak = peak;
                lastPeak = peak;
            }
            ++blocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::vector<Embedded*> plugins;
    bool automate;
    std::atomic<bool> running{true};
    std::thread thread;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: embed_host vst3|clap LIBRARY SCENARIO [ARGUMENT]\n");
        return 2;
    }
    const bool vst3 = std::strcmp(argv[1], "vst3") == 0;
    const std::string library = argv[2];
    const std::string scenario = argv[3];
    const char* argument = argc > 4 ? argv[4] : nullptr;
    const double scale = std::getenv("EMBED_SCALE") != nullptr ? std::atof(std::getenv("EMBED_SCALE")) : 0.0;
    setvbuf(stdout, nullptr, _IOLBF, 0);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "embed_host: no X display\n");
        return 2;
    }
    XSetErrorHandler(countError);

    Embedded first(vst3, library);
    if (!first.loaded()) {
        std::fprintf(stderr, "embed_host: cannot load %s\n", library.c_str());
        return 1;
    }
    first.start();
    int status = 0;

    if (scenario == "show") {
        // Three phases, each ended by a file the test script makes: the editor at rest (for its
        // screenshot), then with audio running as hosts run it (for the user's edits), then the
        // report. The sound is compared with an instance nobody edited.
        const std::string stop = std::getenv("STOP_FILE") != nullptr ? std::getenv("STOP_FILE") : "";
        const double seconds = argument != nullptr ? std::atof(argument) : 3.0;
        Window parent = makeParent(display, "velvetron-embed-host");
        if (!first.open(display, parent, scale)) {
            std::printf("no-editor\n");
            return 3;
        }
        uint32_t width = 0;
        uint32_t height = 0;
        first.size(width, height);
        XSync(display, False);
        std::printf("size %u %u\nparent 0x%lx\n", width, height, parent);
        runLoop(display, {&first}, seconds, false, stop.empty() ? nullptr : (stop + ".rest").c_str());
        std::printf("phase edits\n");
        {
            Audio audio({&first}, false);
            runLoop(display, {&first}, seconds, true, stop.empty() ? nullptr : (stop + ".edits").c_str());
        }
        runLoop(display, {&first}, 0.2, false, nullptr);
        first.close();
        Embedded reference(vst3, library);
        reference.start();
        float edited = 0.0f;
        float untouched = 0.0f;
        for (int i = 0; i < 200; ++i) {
            edited = first.block(0.1f);
            untouched = reference.block(0.1f);
        }
        std::printf("peak-edited %.6f\npeak-untouched %.6f\n", edited, untouched);
        first.report();
        reference.stop();
    } else if (scenario == "cycle") {
        const int count = argument != nullptr ? std::atoi(argument) : 100;
        Window parent = makeParent(display, "velvetron-embed-host");
        Audio audio({&first}, false);
        int opened = 0;
        for (int i = 0; i < count; ++i) {
            if (first.open(display, parent, scale)) ++opened;
            runLoop(display, {&first}, 0.04, true, nullptr);
            first.close();
        }
        std::printf("opened %d of %d\n", opened, count);
        if (opened != count) status = 1;
    } else if (scenario == "two") {
        Embedded second(vst3, library);
        second.start();
        Window a = makeParent(display, "velvetron-embed-host-a");
        Window b = makeParent(display, "velvetron-embed-host-b");
        Audio audio({&first, &second}, false);
        const bool both = first.open(display, a, scale) && second.open(display, b, scale);
        runLoop(display, {&first, &second}, 1.0, true, nullptr);
        first.close();
        second.close();
        std::printf("both-open %d\n", both ? 1 : 0);
        if (!both) status = 1;
    } else if (scenario == "destroy-parent") {
        Window parent = makeParent(display, "velvetron-embed-host");
        Audio audio({&first}, false);
        if (!first.open(display, parent, scale)) return 3;
        runLoop(display, {&first}, 0.5, true, nullptr);
        XDestroyWindow(display, parent);
        XSync(display, False);
        runLoop(display, {&first}, 0.5, true, nullptr);
        first.close();
        std::printf("closed-after-parent-destroyed\n");
    } else if (scenario == "automation") {
        Window parent = makeParent(display, "velvetron-embed-host");
        Audio audio({&first}, true);
        if (!first.open(display, parent, scale)) return 3;
        runLoop(display, {&first}, 0.7, true, nullptr);
        first.close();
        runLoop(display, {&first}, 0.3, true, nullptr);
        std::printf("closed-during-automation\n");
    } else {
        std::fprintf(stderr, "embed_host: no scenario %s\n", scenario.c_str());
        return 2;
    }
    first.stop();
    XSync(display, False);
    std::printf("x-errors %d\n", xErrors);
    XCloseDisplay(display);
    return status != 0 ? status : (xErrors != 0 ? 4 : 0);
}
