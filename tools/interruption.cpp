/*
 * Keeps a small table of temporary file paths and one note text, which the signal handler uses to
 * clean up and report before the process dies of the same signal. Ordinary code fills both ahead
 * of time: each writer copies the text first and sets the flag or index last, so the handler finds
 * finished data.
 */
#include "tools/interruption.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

// Written only outside the handler; the handler reads NUL-terminated texts and calls unlink and
// write, which are async-signal-safe.
constexpr int kSlots = 4;
constexpr size_t kPathBytes = 4096;
char pendingPaths[kSlots][kPathBytes];
volatile sig_atomic_t pendingUsed[kSlots];

// Two note buffers: one is rewritten while the handler may read the other.
constexpr size_t kNoteBytes = 8192;
char notes[2][kNoteBytes];
volatile sig_atomic_t noteShown = -1;

extern "C" void cleanUpAndDie(int signalNumber) {
    for (int i = 0; i < kSlots; ++i)
        if (pendingUsed[i]) unlink(pendingPaths[i]);
    const int note = noteShown;
    if (note >= 0) {
        const char* text = notes[note];
        for (size_t left = std::strlen(text); left > 0;) {
            const ssize_t put = write(STDERR_FILENO, text, left);
            if (put <= 0) break;
            text += put;
            left -= static_cast<size_t>(put);
        }
    }
    // Without this reset, raise would only lead back into this handler.
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace

void handleInterruptions() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, cleanUpAndDie);
}

int rememberPendingFile(const std::string& path) {
    // The copy needs room for the NUL, so 4095 characters is the longest path taken.
    if (path.size() >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (pendingUsed[i]) continue;
        std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
        pendingUsed[i] = 1;
        return i;
    }
    return -1;
}

void forgetPendingFile(int slot) {
    if (slot >= 0) pendingUsed[slot] = 0;
}

void setInterruptionNote(const std::string& text) {
    if (text.empty()) {
        noteShown = -1;
        return;
    }
    const int spare = noteShown == 0 ? 1 : 0;
    // A longer text keeps its first 8187 characters; with the four of the ending and the NUL that
    // fills the 8192 bytes exactly.
    std::string cut = text.size() < kNoteBytes ? text : text.substr(0, kNoteBytes - 5) + "...\n";
    std::memcpy(notes[spare], cut.c_str(), cut.size() + 1);
    noteShown = spare;
}
