/*
 * Walks the sorted change list once with a single cursor, alternating between applying the changes
 * that are due and running the effect up to the next one. Flushing without audio goes through the
 * same per-change step. Both paths end by emptying the list, so the caller can refill it for the
 * next block.
 */
#include "host/host_block.h"

#include <algorithm>

namespace host {

void applyChange(zar::Plugin& effect, const TimedChange& change) {
    if (change.target == kProgramChange) {
        effect.setProgram(static_cast<int32_t>(change.value));
        return;
    }
    // The range test comes first, so isReadout is only asked about an index the effect has.
    if (change.target < 0 || change.target >= effect.numParameters() ||
        effect.isReadout(change.target))
        return;
    effect.setParameter(change.target, change.value);
}

void applyChanges(zar::Plugin& effect, TimedChanges& changes) {
    changes.sortByFrame();
    for (int32_t i = 0; i < changes.size(); ++i) applyChange(effect, changes[i]);
    changes.clear();
}

bool runHostBlock(zar::Plugin& effect, ChannelLayout layout,
                  const HostAudio& audio, int32_t numFrames, TimedChanges& changes,
                  ParameterReports& reports) {
    changes.sortByFrame();
    reports.clear();
    int32_t next = 0;  // the first change not yet applied
    int32_t start = 0;
    bool silent = true;
    while (start < numFrames) {
        while (next < changes.size() && changes[next].frame <= start)
            applyChange(effect, changes[next++]);
        int32_t end = numFrames;
        // Changes up to start are already applied, so this frame lies past it and no piece is
        // empty: 64 frames with changes at 0, 10 and 10 run as 0 to 10 and 10 to 64.
        if (next < changes.size()) end = std::min(end, changes[next].frame);
        float* inputs[2];
        float* outputs[2];
        routeChannels(layout, audio, start, inputs, outputs);
        reports.setFrame(end - 1);
        effect.processBlock(inputs, outputs, end - start);
        silent = silent && effect.outputSilent();
        start = end;
    }
    while (next < changes.size()) applyChange(effect, changes[next++]);
    changes.clear();
    return silent;
}

}  // namespace host
