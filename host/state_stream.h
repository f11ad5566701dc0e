// The saved state as a stream of bytes, for formats whose hosts hand the plug-in a stream to
// write to or read from: exactly the VST 2.4 chunk, so a state saved in one format restores in
// any other. A stream that holds more than any chunk could, or bytes the chunk check refuses, is
// refused without changing anything. Control threads only: a load allocates its buffer.
#pragma once

#include <cstdint>

#include "framework/plugin.h"

namespace host {

// Reads up to `size` bytes into `buffer`: the number read, 0 at the end, negative on failure.
using StreamRead = int64_t (*)(void* stream, void* buffer, int64_t size);
// Writes `size` bytes: the number written, negative on failure.
using StreamWrite = int64_t (*)(void* stream, const void* buffer, int64_t size);

// The most bytes a state may have: far more than any chunk of at most kMaxParameters entries.
constexpr int64_t kMaxStateSize = 64 * 1024;

bool saveState(zar::Plugin& effect, StreamWrite write, void* stream);
bool loadState(zar::Plugin& effect, StreamRead read, void* stream);

}  // namespace host
