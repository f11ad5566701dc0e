// A parameter's display text in a fixed buffer: the texts are short and are made on threads that
// must not depend on the heap, so they never allocate. Longer texts are cut at the capacity.
#pragma once

#include <array>
#include <cstddef>

namespace zar {

class DisplayText {
public:
    // Bytes including the closing NUL; far more than any host shows.
    static constexpr size_t kCapacity = 64;

    DisplayText() = default;
    explicit DisplayText(const char* text) { assign(text); }

    // Copies `text` (null gives an empty text).
    void assign(const char* text);
    // printf-style formatting into the buffer.
    void format(const char* pattern, ...) __attribute__((format(printf, 2, 3)));

    const char* c_str() const { return chars.data(); }
    size_t size() const;

private:
    std::array<char, kCapacity> chars{};
};

}  // namespace zar
