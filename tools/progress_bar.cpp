/*
 * Keeps one terminal line up to date by returning to its start and writing over it. update() may
 * be called for every block, as it limits its own drawing; finish() wipes the line, and a later
 * update() can draw it again.
 */
#include "tools/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 30;
constexpr auto kQuietStart = std::chrono::milliseconds(500);  // short renders draw nothing
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kLineWidth = 79;

std::string minutesAndSeconds(double seconds) {
    // Rounds to the nearest second before splitting, so 89.6 becomes 90 and shows as 1:30.
    const auto whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

// A rate of 0, as when no header could be read, turns the display off; update() divides by the
// rate.
ProgressBar::ProgressBar(int64_t frames, int rate, bool wanted)
    : total(frames), sampleRate(rate), enabled(wanted && rate > 0 && isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int64_t doneInFile) {
    if (!enabled) return;
    const int64_t done = before + doneInFile;
    const auto now = Clock::now();
    // Past this check at least half a second has gone by, so the division by elapsed is sound.
    if (now - started < kQuietStart || now - lastDrawn < kRedrawEvery) return;
    lastDrawn = now;
    const double elapsed = std::chrono::duration<double>(now - started).count();
    const double speed = static_cast<double>(done) / sampleRate / elapsed;
    char line[160];
    if (total > 0) {
        // Capped, so that a file longer than its header says stays at 100% with no time left.
        const int64_t shown = done < total ? done : total;
        const int percent = static_cast<int>(shown * 100 / total);
        char bar[kWidth + 1];
        const int filled = percent * kWidth / 100;
        for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kWidth] = '\0';
        // With 10 s of audio, half of it done in 2 s, speed is 2.5 and the other 5 s need 2 s
        // more.
        const double left = speed > 0.0 ? static_cast<double>(total - shown) / sampleRate / speed : 0.0;
        std::snprintf(line, sizeof line, "[%s] %3d%%  %s elapsed, %s left, x%.0f real time", bar,
                      percent, minutesAndSeconds(elapsed).c_str(), minutesAndSeconds(left).c_str(),
                      speed);
    } else {
        std::snprintf(line, sizeof line, "%s elapsed, %s of audio, x%.0f real time",
                      minutesAndSeconds(elapsed).c_str(),
                      minutesAndSeconds(static_cast<double>(done) / sampleRate).c_str(), speed);
    }
    // Padding to a fixed width covers what a longer line left behind.
    std::fprintf(stderr, "\r%-*s", kLineWidth, line);
    std::fflush(stderr);
    drawn = true;
}

void ProgressBar::finish() {
    if (!drawn) return;
    std::fprintf(stderr, "\r%*s\r", kLineWidth, "");
    std::fflush(stderr);
    drawn = false;
}
