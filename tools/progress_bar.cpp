#include "tools/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar(int64_t frames, bool worthShowing)
    : total(frames), visible(worthShowing && frames > 0 && isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int64_t done) {
    if (!visible) return;
    const int percent = static_cast<int>(done >= total ? 100 : done * 100 / total);
    if (percent == lastPercent) return;
    lastPercent = percent;
    char bar[kWidth + 1];
    const int filled = percent * kWidth / 100;
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (!visible || lastPercent < 0) return;
    std::fprintf(stderr, "\r%*s\r", kWidth + 8, "");
    std::fflush(stderr);
    lastPercent = -1;
}
