// Velvetron's idle sleep (idle_sleep.h) on the audio thread: whether a block is skipped, and
// whether the effect falls asleep after one it processed.
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "effect/velvetron.h"

ControlCells Velvetron::currentCells() const {
    // Written out cell by cell: every block reads them all, a sleeping one little else.
    ControlCells cells;
    [&]<size_t... i>(std::index_sequence<i...>) {
        ((cells[i] = cell(static_cast<int32_t>(i))), ...);
    }(std::make_index_sequence<kNumParameters>{});
    cells[kGlow] = 0.0f;
    cells[kVu] = 0.0f;
    return cells;
}

bool Velvetron::sleepThroughBlock(bool silent, float* outL, float* outR, int32_t frames,
                                  const BlockControls& controls) {
    if (silent && idleSleep.asleep) {
        if (idleSleep.snapshotMatches(blockCells)) {
            idleSleep.skip(frames);
            silencePasses.writeSilence(outL, outR, frames);
            markOutputSilent();
            meters.decayWhileAsleep(frames);
            updateMeters(frames, 0.0f, controls.powerTarget != 0.0f);
            pushParameters();
            return true;
        }
    }
    deEsser.skip(idleSleep.wake());
    return false;
}

void Velvetron::decideSleep(bool silent, const float* outL, const float* outR, int32_t frames,
                            const BlockControls& controls) {
    if (!idleSleep.mayCount(silent, controls.deessAmount > DeEsser::kActiveAbove)) return;
    // The chain's scratch holds what it wrote for a channel the host left out.
    const float peak = std::max(IdleSleep::outputPeak(outL, outR, frames), scratch.discardedPeak);
    if (frames >= 1 && peak >= IdleSleep::kSilentPeak) {
        idleSleep.interrupt();
        return;
    }
    if (!chainSettled(controls) || deEsser.envelope > IdleSleep::kEnvelopeLimit) {
        idleSleep.interrupt();
        return;
    }
    if (!idleSleep.count(frames)) return;
    if (!deEsser.atRest()) {
        idleSleep.interrupt();
        return;
    }
    idleSleep.fallAsleep(currentCells());
}
