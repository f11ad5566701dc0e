// The editor's own library (editor/editor_link.h), found beside the library file this code is
// linked into and loaded only when a host asks for a view. Whatever fails on the way (no such
// file, no libX11 on the system, a library of another version, no X display to show it on) reads
// as "no editor": the host shows its generic view and the plug-in runs on as before.
#pragma once

#include <cstdint>

#include "editor/editor_link.h"

namespace host {

// The editor library's entry table, or null. Loaded on the first call that finds it and kept
// loaded for the life of the process (RTLD_NODELETE: X's error and connection hooks the library
// installs must never point into unmapped code). UI thread.
const VelvetronEditorApi* editorLibrary();

// The editor's scale for a host's: 1 for 100 % whether the host says 1 or 100; 0 (the X
// server's own setting) for anything unusable.
double editorScaleOf(double hostScale);

// The size the editor last reported at `scale`, or a fair guess before any editor opened, for
// hosts that ask a view's size before giving it a window. The binding corrects it through the
// host's resize request once the editor is open.
void expectedEditorSize(double scale, uint32_t& width, uint32_t& height);
void rememberEditorSize(double scale, uint32_t width, uint32_t height);

}  // namespace host
