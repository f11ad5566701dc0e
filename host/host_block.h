// One host block through the effect, with the parameter changes the host timed within it: the
// block is split at every frame where a change falls and each piece runs as a block of its own,
// so every change takes effect exactly at its frame. Each piece is exactly what the VST 2.4
// library does when a host sets the same values between blocks split at the same frames, so
// with every change at frame 0 the output is the VST 2.4 library's, bit for bit. The effect's
// reports are kept with the last frame of the piece that made them. Allocates nothing.
#pragma once

#include <cstdint>

#include "framework/plugin.h"
#include "host/channel_routing.h"
#include "host/parameter_reports.h"
#include "host/timed_changes.h"

namespace host {

// A change as the VST 2.4 entries make it: a parameter write (readouts are the effect's own, so a
// host's write into one is ignored) or a program change.
void applyChange(zar::Plugin& effect, const TimedChange& change);

// Applies every change at once, in order, for a host that flushes changes without audio.
void applyChanges(zar::Plugin& effect, TimedChanges& changes);

// Runs `numFrames` frames. Changes at or after the block's end apply after its last frame.
// True when the effect said of every piece that its outputs are silent (zar::Plugin::outputSilent).
bool runHostBlock(zar::Plugin& effect, ChannelLayout layout,
                  const HostAudio& audio, int32_t numFrames, TimedChanges& changes,
                  ParameterReports& reports);

}  // namespace host
