/*
 * Filters white noise into two interleaved channels, then scales the whole buffer by its largest
 * sample, which is why the output is made in a second pass.
 */
#include "tools/pink_noise.h"

#include <algorithm>
#include <cmath>

std::vector<float> pinkNoise(int64_t frames, float peak, uint32_t seed) {
    std::vector<double> pink(static_cast<size_t>(2 * std::max<int64_t>(frames, 0)));
    uint32_t state = seed;
    double b[2][3] = {};
    double largest = 0.0;
    for (size_t i = 0; i < pink.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits map to -1 up to just below 1.
        const double white = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
        // Even samples use one channel's filter memory, odd samples the other's.
        double* f = b[i % 2];
        f[0] = 0.99765 * f[0] + white * 0.0990460;
        f[1] = 0.96300 * f[1] + white * 0.2965164;
        f[2] = 0.57000 * f[2] + white * 1.0526913;
        pink[i] = f[0] + f[1] + f[2] + white * 0.1848;
        largest = std::max(largest, std::fabs(pink[i]));
    }
    std::vector<float> out(pink.size());
    const double scale = largest > 0.0 ? peak / largest : 0.0;
    for (size_t i = 0; i < pink.size(); ++i) out[i] = static_cast<float>(pink[i] * scale);
    return out;
}
