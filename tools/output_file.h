// A file that appears under its name only when it is complete: written to a temporary file in
// the same directory, renamed over the target on commit, removed on any failure (also when the
// process is interrupted by SIGINT, SIGTERM or SIGHUP). The temporary file's name carries the
// writer's process id, so that one left behind by a killed writer is removed by the next writer
// of the same target; a long target name is cut short in it, so that every name the file system
// takes works.
//
// An existing file is replaced only when asked for, never when it is read-only, and never when it
// is not a regular file; writing to a symbolic link writes the file it points to.
#pragma once

#include <string>

#include "tools/render_error.h"

// The refusal to replace an existing file without --force: a batch tells it apart from failures.
struct OutputExists : RenderError {
    using RenderError::RenderError;
};

class OutputFile {
public:
    // Creates the temporary file; throws RenderError when the target exists and may not be
    // replaced, or the directory does not allow it.
    enum class Existing { Refuse, Replace };
    explicit OutputFile(const std::string& target, Existing existing = Existing::Refuse);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int descriptor() const { return fd; }
    const std::string& target() const { return targetPath; }
    // Flushes, closes and renames the temporary file to the target; throws RenderError.
    void commit();

private:
    void discard();

    std::string targetPath;   // as given, for messages
    std::string finalPath;    // with symbolic links followed: what is replaced
    std::string temporaryPath;
    bool replace = false;
    int fd = -1;
    int slot = -1;
};

// Throws RenderError when writing `output` would replace `input` (the same file, also through a
// link).
void refuseToOverwrite(const std::string& input, const std::string& output,
                       const std::string& what);

// Writes bytes to a file through OutputFile; throws RenderError.
void writeWholeFile(const std::string& path, const void* data, size_t size,
                    OutputFile::Existing existing = OutputFile::Existing::Refuse);

// Throws RenderError when `path` exists and OutputFile would not replace it: the check made
// before any work, so that a refusal comes first and costs nothing.
void checkReplaceable(const std::string& path, OutputFile::Existing existing);

// The path with every symbolic link along its last component followed (the folders are taken as
// they are); the path itself when it is not a link.
std::string followLinks(const std::string& path);
