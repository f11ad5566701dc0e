// An open editor as a host keeps it: the real editor library in a window of its own on the X
// display, its meters fed new readings and idle() called 30 times a second, for a few seconds;
// then as long again with nothing changing. Prints this process's processor time per frame and
// its share of one core (the X server's own work is not in it). Run under a display, for
// example xvfb-run:
//
//   editor_idle EDITOR_LIBRARY [SCALE] [SECONDS]
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "editor/editor_link.h"
#include "effect/velvetron.h"

namespace {

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void sleepUntil(timespec& next, long stepNs) {
    next.tv_nsec += stepNs;
    while (next.tv_nsec >= 1000000000L) {
        next.tv_nsec -= 1000000000L;
        ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
}

int32_t parameterNamed(const zar::Plugin& table, const char* name) {
    for (int32_t i = 0; i < table.numParameters(); ++i)
        if (std::strcmp(table.parameterSpec(i).name, name) == 0) return i;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: editor_idle EDITOR_LIBRARY [SCALE] [SECONDS]\n");
        return 2;
    }
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 5;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    const auto entry = library != nullptr
                           ? reinterpret_cast<VelvetronEditorEntry>(dlsym(library, kVelvetronEditorEntryName))
                           : nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (entry == nullptr || display == nullptr) {
        std::fprintf(stderr, "editor_idle: no editor library or no display\n");
        return 1;
    }
    const VelvetronEditorApi* api = entry();
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1280, 704, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    const VelvetronEditorHost host = {};
    void* editor = api->open(parent, scale, &host);
    if (editor == nullptr) return 1;
    Velvetron table;
    const int32_t vu = parameterNamed(table, "VU");
    const int32_t glow = parameterNamed(table, "Tube Glow");
    constexpr long kFrameNs = 1000000000L / 30;
    const int frames = seconds * 30;
    for (const bool moving : {true, false}) {
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (int f = 0; f < 15; ++f) {  // settle: the first full drawing is not counted
            api->idle(editor);
            sleepUntil(next, kFrameNs);
        }
        const double start = processorSeconds();
        for (int f = 0; f < frames; ++f) {
            if (moving) {
                // Readings that move every frame, as with music playing.
                api->setParameter(editor, vu, static_cast<float>(f % 23) / 23.0f);
                api->setParameter(editor, glow, static_cast<float>(f % 17) / 17.0f);
            }
            api->idle(editor);
            sleepUntil(next, kFrameNs);
        }
        const double used = processorSeconds() - start;
        std::printf("%s meters, scale %.1f: %.3f ms of processor time a frame, %.2f %% of one core at 30 frames a second\n",
                    moving ? "moving" : "resting", scale, used * 1000.0 / frames, used * 100.0 / seconds);
    }
    api->close(editor);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    dlclose(library);
    return 0;
}
