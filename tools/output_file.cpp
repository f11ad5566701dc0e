#include "tools/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/interruption.h"
#include "tools/render_error.h"

namespace {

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

// ".partial-" and the largest process id and "-XXXXXX" of the temporary name after the
// target's own name.
constexpr size_t kPartialSuffixBytes = 9 + 7 + 7;

// ".NAME.partial-", with NAME cut short where the whole temporary name would be longer than
// the folder's file system takes: any name the target may have, the temporary file may too.
std::string partialPrefix(const std::string& directory, const std::string& base) {
    const long longest = pathconf(directory.c_str(), _PC_NAME_MAX);
    const size_t limit = longest > 0 ? static_cast<size_t>(longest) : 255;
    const size_t room = limit > 1 + kPartialSuffixBytes ? limit - 1 - kPartialSuffixBytes : 1;
    std::string prefix(1, '.');
    prefix.append(base, 0, room);
    return prefix.append(".partial-");
}

// Removes the temporary files of earlier writers of the same target that are gone: their name
// says ".NAME.partial-PID-XXXXXX", and no process PID exists any more.
void removeStalePartials(const std::string& directory, const std::string& base) {
    DIR* folder = opendir(directory.c_str());
    if (folder == nullptr) return;
    const std::string prefix = partialPrefix(directory, base);
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        char* end = nullptr;
        const long pid = std::strtol(rest.c_str(), &end, 10);
        if (end == rest.c_str() || *end != '-' || std::strlen(end + 1) != 6 || pid <= 0) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        unlink((directory + "/" + name).c_str());
    }
    closedir(folder);
}

bool readOnly(const std::string& path, const struct stat& status) {
    // The mode bits also for root, whom access() lets write anything: a file made read-only is
    // one its owner wants kept, as cp and sox respect.
    return (status.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
}

// Whether the existing file at `path` (links followed) may be replaced; throws RenderError when
// not. False when there is nothing there.
bool checkExisting(const std::string& given, const std::string& path, OutputFile::Existing existing) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    if (S_ISDIR(status.st_mode)) throw RenderError("cannot write " + given + ": it is a directory");
    if (!S_ISREG(status.st_mode))
        throw RenderError("cannot write " + given +
                          ": it is not a regular file (- writes to standard output)");
    if (existing == OutputFile::Existing::Refuse)
        throw OutputExists("not replacing " + given + ": it exists (--force replaces it)");
    if (readOnly(path, status))
        throw RenderError("not replacing " + given + ": it is read-only");
    return true;
}

}  // namespace

std::string followLinks(const std::string& path) {
    std::string current = path;
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
        char target[4096];
        const ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
        if (length < 0) return current;
        target[length] = '\0';
        const std::string next(target);
        current = next.front() == '/' ? next : directoryOf(current) + "/" + next;
    }
    throw RenderError("cannot write " + path + ": too many levels of symbolic links");
}

void checkReplaceable(const std::string& path, OutputFile::Existing existing) {
    checkExisting(path, followLinks(path), existing);
}

OutputFile::OutputFile(const std::string& target, Existing existing)
    : targetPath(target), finalPath(followLinks(target)) {
    const std::string base = baseNameOf(finalPath);
    if (base.empty() || base == "." || base == "..")
        throw RenderError("cannot write " + target + ": not a file name");
    replace = existing == Existing::Replace;
    struct stat replaced {};
    const bool replacing = checkExisting(target, finalPath, existing) &&
                           stat(finalPath.c_str(), &replaced) == 0;
    handleInterruptions();
    const std::string directory = directoryOf(finalPath);
    removeStalePartials(directory, base);
    std::string pattern =
        directory + "/" + partialPrefix(directory, base) + std::to_string(getpid()) + "-XXXXXX";
    // An interruption between creating the file and remembering it would leave it behind: hold
    // the signals back until the handler knows the name.
    sigset_t interruptions, previous;
    sigemptyset(&interruptions);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interruptions, s);
    sigprocmask(SIG_BLOCK, &interruptions, &previous);
    fd = mkstemp(pattern.data());
    const int error = errno;
    if (fd >= 0) slot = rememberPendingFile(pattern);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) throw RenderError("cannot write " + target + ": " + std::strerror(error));
    temporaryPath = pattern;
    // A replaced file keeps its permissions.
    fchmod(fd, replacing ? (replaced.st_mode & 07777) : newFileMode());
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (!temporaryPath.empty()) unlink(temporaryPath.c_str());
    temporaryPath.clear();
    forgetPendingFile(slot);
    slot = -1;
}

void OutputFile::commit() {
    const bool synced = fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    fd = -1;
    bool moved = false;
    std::string why;
    if (synced && closed) {
        if (replace) {
            moved = rename(temporaryPath.c_str(), finalPath.c_str()) == 0;
        } else {
            // A file that appeared under the name while rendering is not replaced either.
            moved = renameat2(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, finalPath.c_str(),
                              RENAME_NOREPLACE) == 0;
            if (!moved && (errno == EINVAL || errno == ENOSYS) &&
                link(temporaryPath.c_str(), finalPath.c_str()) == 0) {
                unlink(temporaryPath.c_str());
                moved = true;
            }
            if (!moved && errno == EEXIST) why = "it appeared while rendering; not replaced";
        }
    }
    if (!moved) {
        if (why.empty()) why = std::strerror(errno);
        discard();
        throw RenderError("cannot write " + targetPath + ": " + why);
    }
    temporaryPath.clear();
    forgetPendingFile(slot);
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

void writeWholeFile(const std::string& path, const void* data, size_t size,
                    OutputFile::Existing existing) {
    OutputFile file(path, existing);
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
