// The controls as a block reads them, and the last reading kept: the cells are compared with the
// previous block's, bit for bit, and converted (plain values, switch indexes, the gains' powers,
// the Beast set) only when one of them changed, since the conversions cost more than a short
// block's samples.
#pragma once

#include <cstring>

#include "effect/beast_engine.h"
#include "effect/idle_sleep.h"

struct BlockControls {
    float driveTarget;
    float outputTarget;  // the tube's output gain, with Auto Output's compensation
    float dryTarget;     // the dry signal's gain in a blend (Output alone)
    float mixTarget;     // 0 dry .. 1 tube
    float flairTarget;
    float powerTarget;
    float engineTarget;
    float deessAmount;
    BeastSet beastTargets;
};

class ControlReading {
public:
    // The controls for these cells: the kept ones when the cells are those of the last reading,
    // else convert(cells), kept from then on.
    template <class Convert>
    const BlockControls& of(const ControlCells& cells, Convert convert) {
        if (!known || std::memcmp(cells.data(), lastCells.data(), sizeof cells) != 0) {
            controls = convert(cells);
            lastCells = cells;
            known = true;
        }
        return controls;
    }

private:
    ControlCells lastCells{};
    BlockControls controls{};
    bool known = false;
};
