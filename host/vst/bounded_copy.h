// The one rule for every text handed to the host: at most `limit` characters, then a NUL, so at
// most limit + 1 bytes are written. Never padded; a null source gives an empty text.
#pragma once

#include <cstddef>

namespace host {

inline void copyText(char* destination, const char* source, size_t limit) {
    size_t length = 0;
    if (source != nullptr)
        while (length < limit && source[length] != '\0') {
            destination[length] = source[length];
            ++length;
        }
    destination[length] = '\0';
}

}  // namespace host
