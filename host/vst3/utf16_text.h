// The plug-in's texts are plain ASCII; VST 3 carries them as UTF-16. Both copies are bounded and
// always end in a NUL.
#pragma once

#include <cstddef>

namespace host::vst3binding {

inline void toUtf16(char16_t* out, size_t capacity, const char* text) {
    size_t n = 0;
    if (text != nullptr)
        for (; n + 1 < capacity && text[n] != '\0'; ++n) {
            const auto c = static_cast<unsigned char>(text[n]);
            out[n] = c < 0x80 ? static_cast<char16_t>(c) : u'?';
        }
    if (capacity > 0) out[n] = u'\0';
}

// False when the text holds anything but ASCII or does not fit.
inline bool fromUtf16(char* out, size_t capacity, const char16_t* text) {
    if (text == nullptr || capacity == 0) return false;
    for (size_t n = 0; n < capacity; ++n) {
        if (text[n] == u'\0') {
            out[n] = '\0';
            return true;
        }
        if (text[n] >= 0x80) return false;
        out[n] = static_cast<char>(text[n]);
    }
    return false;
}

}  // namespace host::vst3binding
