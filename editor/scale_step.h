// The scale step the face is drawn at (0, 1, 2 for 1, 1.5, 2) from what a host or the X server
// says: a factor (1.25), a percentage (125, as some hosts pass it), or nothing (0), in which case
// the screen's dots per inch (96 is 1) decide.
#pragma once

namespace editor {

inline int scaleStepOf(double factor) {
    if (factor >= 50.0) factor /= 100.0;
    if (!(factor > 0.0)) factor = 1.0;
    return factor < 1.25 ? 0 : factor < 1.75 ? 1 : 2;
}

inline int scaleStepFor(double hostScale, double screenDpi) {
    if (hostScale > 0.0) return scaleStepOf(hostScale);
    return scaleStepOf(screenDpi > 0.0 ? screenDpi / 96.0 : 1.0);
}

}  // namespace editor
