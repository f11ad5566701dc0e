// A one-line progress bar on stderr for long renders, drawn only when stderr is a terminal.
#pragma once

#include <cstdint>

class ProgressBar {
public:
    // total: frames to render; shown only when it is known and `worthShowing`.
    ProgressBar(int64_t total, bool worthShowing);
    ~ProgressBar();
    void update(int64_t done);
    // Clears the bar so that what follows starts on a clean line.
    void finish();

private:
    int64_t total;
    bool visible;
    int lastPercent = -1;
};
