// Finding and loading the editor library. The plug-in libraries take the dynamic loader's
// functions at their first versions, so that they still load on any C library since 2.17 (later
// ones moved them into libc under a new version; libdl still answers to the old).
#include "host/editor_library.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
__asm__(".symver dlopen,dlopen@GLIBC_2.2.5");
__asm__(".symver dlsym,dlsym@GLIBC_2.2.5");
__asm__(".symver dladdr,dladdr@GLIBC_2.2.5");
#elif defined(__aarch64__)
__asm__(".symver dlopen,dlopen@GLIBC_2.17");
__asm__(".symver dlsym,dlsym@GLIBC_2.17");
__asm__(".symver dladdr,dladdr@GLIBC_2.17");
#elif defined(__arm__)
__asm__(".symver dlopen,dlopen@GLIBC_2.4");
__asm__(".symver dlsym,dlsym@GLIBC_2.4");
__asm__(".symver dladdr,dladdr@GLIBC_2.4");
#endif

namespace host {
namespace {

// Loaded once; a failed attempt is tried again at the next view (the user may install the
// library or start X meanwhile).
const VelvetronEditorApi* loaded = nullptr;

// Until an editor says, the size a face of this kind has at scale 1.
uint32_t knownWidth = 0;
uint32_t knownHeight = 0;
constexpr uint32_t kGuessWidth = 640;
constexpr uint32_t kGuessHeight = 352;

bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

// The editor library's path: this library's folder and the editor's file name; false when the
// path does not fit.
bool editorPath(char* out, size_t capacity) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&editorScaleOf), &info) == 0 || info.dli_fname == nullptr)
        return false;
    const char* slash = std::strrchr(info.dli_fname, '/');
    const size_t folder = slash != nullptr ? static_cast<size_t>(slash - info.dli_fname) + 1 : 0;
    const size_t name = std::strlen(kVelvetronEditorLibraryName);
    if (folder + name + 1 > capacity) return false;
    std::memcpy(out, info.dli_fname, folder);
    std::memcpy(out + folder, kVelvetronEditorLibraryName, name + 1);
    // Without a folder, dlopen would search the system's library path instead of ours.
    if (folder == 0) return false;
    return true;
}

}  // namespace

const VelvetronEditorApi* editorLibrary() {
    if (!hasDisplay()) return nullptr;
    if (loaded != nullptr) return loaded;
    char path[4096];
    if (!editorPath(path, sizeof path)) return nullptr;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) return nullptr;
    const auto entry = reinterpret_cast<VelvetronEditorEntry>(dlsym(library, kVelvetronEditorEntryName));
    const VelvetronEditorApi* api = entry != nullptr ? entry() : nullptr;
    if (api == nullptr || api->version != kVelvetronEditorApiVersion || api->open == nullptr ||
        api->close == nullptr || api->getSize == nullptr || api->setSize == nullptr ||
        api->setScale == nullptr || api->fileDescriptor == nullptr || api->idle == nullptr ||
        api->setParameter == nullptr || api->setPreset == nullptr)
        return nullptr;
    loaded = api;
    return loaded;
}

double editorScaleOf(double hostScale) {
    if (!std::isfinite(hostScale) || hostScale <= 0.0) return 0.0;
    // No screen is ten times denser than the reference: such a number is a percentage.
    const double scale = hostScale >= 10.0 ? hostScale / 100.0 : hostScale;
    return scale < 0.5 || scale > 8.0 ? 0.0 : scale;
}

void expectedEditorSize(double scale, uint32_t& width, uint32_t& height) {
    const double factor = scale > 0.0 ? scale : 1.0;
    width = static_cast<uint32_t>(std::lround((knownWidth != 0 ? knownWidth : kGuessWidth) * factor));
    height = static_cast<uint32_t>(std::lround((knownHeight != 0 ? knownHeight : kGuessHeight) * factor));
}

void rememberEditorSize(double scale, uint32_t width, uint32_t height) {
    const double factor = scale > 0.0 ? scale : 1.0;
    if (width == 0 || height == 0) return;
    knownWidth = static_cast<uint32_t>(std::lround(width / factor));
    knownHeight = static_cast<uint32_t>(std::lround(height / factor));
}

}  // namespace host
