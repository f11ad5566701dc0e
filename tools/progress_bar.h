// A one-line progress display on stderr: a bar, the time so far, the estimated time left and the
// speed against real time. Drawn only when stderr is a terminal and the render is not quiet, and
// only once a render has run long enough to be worth watching.
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar {
public:
    // total: frames to render (unknown when negative); sampleRate gives the speed.
    ProgressBar(int64_t total, int sampleRate, bool wanted);
    ~ProgressBar();
    // done: frames of the current file; the files before it count as rendered (see nextFile).
    void update(int64_t done);
    // A batch: the next file starts, after `frames` rendered frames of the one before.
    void nextFile(int64_t frames) { before += frames; }
    // Clears the line so that what follows starts on a clean line.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    int64_t total;
    double sampleRate;
    bool enabled;
    bool drawn = false;
    int64_t before = 0;
    Clock::time_point started = Clock::now();
    Clock::time_point lastDrawn{};
};
