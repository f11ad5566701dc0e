// The gain targets of the Drive and Output controls and the Beast set for the drive: worked out
// again only when one of the two controls moved, since the conversions cost more than a short
// block's samples.
#pragma once

#include <bit>
#include <cstdint>

#include "effect/beast_engine.h"
#include "effect/decibels.h"

class LevelTargets {
public:
    struct Values {
        float driveTarget;
        float outputTarget;
        BeastSet beastTargets;
    };

    // The targets for these plain values (compared bit for bit, so a NaN or -0 is a value too).
    const Values& of(float driveDb, float outputDb) {
        const uint32_t drive = std::bit_cast<uint32_t>(driveDb);
        const uint32_t output = std::bit_cast<uint32_t>(outputDb);
        if (!known || drive != driveBits || output != outputBits) {
            values = Values{decibelsToGain(driveDb), decibelsToGain(outputDb), beastTargets(driveDb)};
            driveBits = drive;
            outputBits = output;
            known = true;
        }
        return values;
    }

private:
    Values values{};
    uint32_t driveBits = 0;
    uint32_t outputBits = 0;
    bool known = false;
};
