// A file that appears under its name only when it is complete: written to a temporary file in
// the same directory, renamed over the target on commit, removed on any failure (also when the
// process is interrupted by SIGINT, SIGTERM or SIGHUP).
#pragma once

#include <string>

class OutputFile {
public:
    // Creates the temporary file; throws RenderError when the directory does not allow it.
    explicit OutputFile(const std::string& target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int descriptor() const { return fd; }
    const std::string& target() const { return targetPath; }
    // Flushes, closes and renames the temporary file to the target; throws RenderError.
    void commit();

private:
    void discard();

    std::string targetPath;
    std::string temporaryPath;
    int fd = -1;
    int slot = -1;
};

// Throws RenderError when writing `output` would replace `input` (the same file, also through a
// link).
void refuseToOverwrite(const std::string& input, const std::string& output,
                       const std::string& what);

// Writes bytes to a new file through OutputFile; throws RenderError.
void writeWholeFile(const std::string& path, const void* data, size_t size);
