// A preset's name as a lower-case word list joined by hyphens ("Tame & Glow" -> "tame-glow"):
// the last part of its LV2 URI and its file name in the bundle.
#pragma once

#include <string>

inline std::string presetSlug(const std::string& name) {
    std::string out;
    bool gap = false;
    for (const char c : name) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += '-';
        gap = false;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}
