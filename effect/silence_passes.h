// Idle sleep's passes over a whole block, written once over a width of 32-bit words and compiled
// in each kernel set's files for its processor: the silence test of the input, and the zeros a
// block slept through writes.
//
// A sample is silent when it is 0 of either sign or subnormal, as a comparison with 0 sees it
// under the flush-to-zero mode on every processor: such a sample has no exponent bits, so the
// samples' bits are ORed, kWords at a time in four chains, with a look at the exponent every
// chunk of 32 vectors (long enough that the look, a reduction across the words, costs little
// beside it). A null channel is silent, and is not written.
#pragma once

#include <cstdint>
#include <cstring>

struct SilencePasses {
    bool (*inputSilent)(const float* left, const float* right, int32_t frames);
    void (*writeSilence)(float* left, float* right, int32_t frames);
};

// kWords 32-bit words side by side, as the compiler's vector extension has them.
template <int kWords>
struct WordVector;
template <>
struct WordVector<4> {
    typedef uint32_t Type __attribute__((vector_size(16)));
};
template <>
struct WordVector<8> {
    typedef uint32_t Type __attribute__((vector_size(32)));
};

// Tag: a kernel set's type, so that each set's copy is its own (void: the baseline code's).
template <int kWords, class Tag = void>
bool allSilent(const float* x, int32_t frames) {
    using Words = typename WordVector<kWords>::Type;
    constexpr int32_t kChunk = 32 * kWords;
    constexpr uint32_t kExponent = 0x7F800000u;
    const auto load = [x](int32_t i) {
        Words words;
        std::memcpy(&words, x + i, sizeof words);
        return words;
    };
    // Folded in halves: a few vector operations rather than one per word.
    const auto exponentBits = [](Words all) {
        using Quarter = typename WordVector<4>::Type;
        Quarter folded;
        if constexpr (kWords == 8) {
            Quarter high;
            std::memcpy(&folded, &all, sizeof folded);
            std::memcpy(&high, reinterpret_cast<const char*>(&all) + sizeof folded, sizeof high);
            folded |= high;
        } else {
            folded = all;
        }
        folded |= __builtin_shufflevector(folded, folded, 2, 3, 0, 1);
        folded |= __builtin_shufflevector(folded, folded, 1, 0, 3, 2);
        return folded[0] & kExponent;
    };
    if (x == nullptr) return true;
    int32_t i = 0;
    for (; i + kChunk <= frames; i += kChunk) {
        Words chains[4] = {};
        for (int32_t j = 0; j < kChunk; j += 4 * kWords)
            for (int32_t c = 0; c < 4; ++c) chains[c] |= load(i + j + kWords * c);
        if (exponentBits((chains[0] | chains[1]) | (chains[2] | chains[3])) != 0) return false;
    }
    if (i == frames) return true;
    // What is left of a block shorter than a chunk: whole vectors, then single samples.
    Words rest = {};
    for (; i + kWords <= frames; i += kWords) rest |= load(i);
    uint32_t bits = exponentBits(rest);
    for (; i < frames; ++i) {
        uint32_t word;
        std::memcpy(&word, x + i, sizeof word);
        bits |= word;
    }
    return (bits & kExponent) == 0;
}

template <int kWords, class Tag = void>
void writeZeros(float* x, int32_t frames) {
    using Words = typename WordVector<kWords>::Type;
    if (x == nullptr) return;
    const Words zeros = {};
    int32_t i = 0;
    for (; i + kWords <= frames; i += kWords) std::memcpy(x + i, &zeros, sizeof zeros);
    for (; i < frames; ++i) x[i] = 0.0f;
}

// The passes of kernel set K (named after it, so that no other set's copy can stand in for
// them), kWords words at a time.
template <class K, int kWords>
SilencePasses silencePassesOf() {
    return {[](const float* left, const float* right, int32_t frames) {
                return allSilent<kWords, K>(left, frames) && allSilent<kWords, K>(right, frames);
            },
            [](float* left, float* right, int32_t frames) {
                writeZeros<kWords, K>(left, frames);
                writeZeros<kWords, K>(right, frames);
            }};
}
