// Reproducible test signals for the stage tests.
#pragma once

#include <random>
#include <vector>

// n samples of uniform noise in [-1, 1), the same for a given seed on every build.
inline std::vector<float> noise(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) v = dist(rng);
    return x;
}
