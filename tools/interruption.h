// What SIGINT, SIGTERM and SIGHUP do to the renderer: the temporary files of outputs not yet
// complete are removed, a note (what a batch has done so far) goes to standard error, and the
// signal then ends the process as it would have, so that the exit status still says so.
#pragma once

#include <string>

// Remembers a temporary file to remove on interruption; returns a slot for
// forgetPendingFile, or -1 when none is free. Call with the signals blocked, so that no file
// exists unremembered.
int rememberPendingFile(const std::string& path);
void forgetPendingFile(int slot);

// The text written on standard error when interrupted (cut to a few kilobytes); empty for none.
void setInterruptionNote(const std::string& text);

// Installs the handlers (once).
void handleInterruptions();
