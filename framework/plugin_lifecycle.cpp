// Preparation on demand and switching on, shared by every format's binding.
#include "framework/plugin.h"

namespace zar {

void Plugin::prepareIfNeeded() {
    if (prepared) return;
    prepare(sampleRate, maxBlockSize);
    prepared = true;
}

void Plugin::resume() {
    prepareIfNeeded();
    reset();
    numMidiEvents = 0;
}

}  // namespace zar
