// Test signals made from integer arithmetic and basic float operations only, so every build
// generates the same bits: a PRNG, a polynomial sine and a logarithmic sweep.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace stimuli {

// xorshift32: uniform floats in [-amplitude, amplitude).
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed == 0 ? 1u : seed) {}
    uint32_t nextInt() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float next(float amplitude) {
        return amplitude * (static_cast<float>(nextInt() >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
};

// sin(2 pi phase) for a phase in cycles, from an odd polynomial on a quarter wave (error ~1e-6).
inline float sine(double phase) {
    // The whole part as the x86-64 conversion gave it when the golden hashes were recorded, the
    // lowest 64-bit integer for NaN and beyond its range, now without the undefined conversion.
    const double whole = std::fabs(phase) < 0x1p63 ? std::trunc(phase) : -0x1p63;
    double p = phase - whole;  // 0 .. 1 (phase >= 0)
    if (p < 0.0) p += 1.0;
    double sign = 1.0;
    if (p >= 0.5) {
        p -= 0.5;
        sign = -1.0;
    }
    if (p > 0.25) p = 0.5 - p;
    const double x = p * 6.283185307179586;
    const double x2 = x * x;
    const double s =
        x * (1.0 + x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040 + x2 * (1.0 / 362880)))));
    return static_cast<float>(sign * s);
}

// Logarithmic sweep from f0 to f1 over n samples, with the phase advanced by a frequency that
// grows by one constant factor per sample (no exp or log needed).
inline std::vector<float> sweep(double rate, double f0, double f1, size_t n, float amplitude) {
    std::vector<float> out(n);
    // factor = (f1/f0)^(1/n) by repeated square roots of a binary power series is overkill here;
    // Newton's method on factor^n = f1/f0 converges in a few steps from a linear guess.
    const double ratio = f1 / f0;
    double factor = 1.0 + (ratio - 1.0) / static_cast<double>(n);
    for (int iteration = 0; iteration < 60; ++iteration) {
        double power = 1.0;
        double base = factor;
        for (size_t e = n; e > 0; e >>= 1) {
            if (e & 1) power *= base;
            base *= base;
        }
        // f(x) = x^n - ratio, f'(x) = n x^(n-1)
        factor -= (power - ratio) * factor / (static_cast<double>(n) * power);
    }
    double frequency = f0;
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        out[i] = amplitude * sine(phase);
        phase += frequency / rate;
        if (phase >= 1.0) phase -= 1.0;
        frequency *= factor;
    }
    return out;
}

// 64-bit FNV-1a over 32-bit words, byte by byte from the least significant.
struct Fnv1a {
    uint64_t hash = 0xcbf29ce484222325ull;
    void add(uint32_t word) {
        for (int b = 0; b < 4; ++b) {
            hash ^= (word >> (8 * b)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }
    void add(float x) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        add(bits);
    }
    void add(const std::vector<float>& samples) {
        for (const float x : samples) add(x);
    }
};

}  // namespace stimuli
