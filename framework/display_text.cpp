/*
 * Copies or formats text into the fixed buffer and ends it with a NUL, which size relies on.
 */
#include "framework/display_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zar {

void DisplayText::assign(const char* text) {
    size_t length = 0;
    // Stops at 63 characters at most, leaving the last byte for the NUL.
    if (text != nullptr)
        for (; length + 1 < kCapacity && text[length] != '\0'; ++length) chars[length] = text[length];
    chars[length] = '\0';
}

void DisplayText::format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    const int written = std::vsnprintf(chars.data(), kCapacity, pattern, arguments);
    va_end(arguments);
    // A failed conversion may leave partial text, so the result becomes empty.
    if (written < 0) chars[0] = '\0';
}

size_t DisplayText::size() const { return std::strlen(chars.data()); }

}  // namespace zar
