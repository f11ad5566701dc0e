#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "tools/render_error.h"

namespace {

// Temporary files to remove when a signal ends the process. Written only outside the handler;
// the handler reads the NUL-terminated paths and calls unlink, which is async-signal-safe.
constexpr int kSlots = 4;
constexpr size_t kPathBytes = 4096;
char pendingPaths[kSlots][kPathBytes];
volatile sig_atomic_t pendingUsed[kSlots];

extern "C" void removePendingAndDie(int signalNumber) {
    for (int i = 0; i < kSlots; ++i)
        if (pendingUsed[i]) unlink(pendingPaths[i]);
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void installHandlersOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, removePendingAndDie);
}

int remember(const std::string& path) {
    if (path.size() >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (pendingUsed[i]) continue;
        std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
        pendingUsed[i] = 1;
        return i;
    }
    return -1;
}

void forget(int slot) {
    if (slot >= 0) pendingUsed[slot] = 0;
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : targetPath(target) {
    const std::string base = baseNameOf(target);
    if (base.empty() || base == "." || base == "..")
        throw RenderError("cannot write " + target + ": not a file name");
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        throw RenderError("cannot write " + target + ": it is a directory");
    installHandlersOnce();
    std::string pattern = directoryOf(target) + "/." + base + ".partial-XXXXXX";
    fd = mkstemp(pattern.data());
    if (fd < 0)
        throw RenderError("cannot write " + target + ": " + std::strerror(errno));
    temporaryPath = pattern;
    slot = remember(temporaryPath);
    fchmod(fd, newFileMode());
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (!temporaryPath.empty()) unlink(temporaryPath.c_str());
    temporaryPath.clear();
    forget(slot);
    slot = -1;
}

void OutputFile::commit() {
    const bool synced = fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    fd = -1;
    if (!synced || !closed || rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        discard();
        throw RenderError("cannot write " + targetPath + ": " + why);
    }
    temporaryPath.clear();
    forget(slot);
    slot = -1;
}

void refuseToOverwrite(const std::string& input, const std::string& output,
                       const std::string& what) {
    struct stat in {}, out {};
    if (stat(input.c_str(), &in) != 0 || stat(output.c_str(), &out) != 0) return;
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        throw RenderError("refusing to write " + what + " " + output +
                          ": it is the input file " + input);
}

void writeWholeFile(const std::string& path, const void* data, size_t size) {
    OutputFile file(path);
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(file.descriptor(), bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            throw RenderError("cannot write " + path + ": " + std::strerror(errno));
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    file.commit();
}
