// Text a person types into a host's parameter field, as every format with text entry must take
// it: the words and the numbers the renderer's listing shows, in any case, and numbers in the
// parameter's own units. `parameter` is a parameter's id in the effect's table, or "bypass" for
// the host's bypass (whose "On" is bypassed).
#pragma once

#include <cmath>

namespace text_entry_rows {

struct Row {
    const char* parameter;
    const char* text;
    double plain;  // what the entry gives in the format's plain units; NAN: refused
};

constexpr Row kRows[] = {
    {"engine", "beauty", 1.0},  {"engine", "BEAST", 0.0},  {"engine", "0", 0.0},   {"engine", "1", 1.0},
    {"engine", " Beauty ", 1.0}, {"engine", "2", NAN},     {"engine", "beau", NAN}, {"flair", "on", 1.0},
    {"flair", "OFF", 0.0},      {"flair", "1", 1.0},       {"flair", "yes", NAN},  {"deess", "off", 0.0},
    {"deess", "Off", 0.0},      {"deess", "2.5", 2.5},     {"output", "-3dB", -3.0}, {"drive", " 12 ", 12.0},
    {"drive", "loud", NAN},     {"bypass", "on", 1.0},     {"bypass", "Off", 0.0}, {"bypass", "0", 0.0},
    {"bypass", "1", 1.0},       {"bypass", "maybe", NAN},
};

}  // namespace text_entry_rows
