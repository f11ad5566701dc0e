// Counts the heap calls of the whole test process while armed: the C library's allocation
// functions, their aligned forms and operator new are replaced by counting ones, so a dlopened
// plug-in's allocations (its own runtime allocates through malloc) are counted too. Under
// AddressSanitizer the heap functions are the sanitizer's and nothing is replaced: tests skip.
#pragma once

namespace heap_counter {

// False when the heap functions cannot be replaced in this build.
bool available();
// Heap calls counted since the last arming.
int calls();

class Armed {
public:
    Armed();
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

}  // namespace heap_counter
