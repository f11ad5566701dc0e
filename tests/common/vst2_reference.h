// What the tests that hold a binding against the VST 2.4 library share: the effect's tables, the
// test signal, the VST 2.4 run split at a block's change points, and the bit-for-bit comparison.
// A block is anything with `frames` and time-stamped `changes` (each with a `frame`).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effect/velvetron.h"
#include "stimuli.h"
#include "test_host.h"

namespace vst2_reference {

inline const Velvetron& tables() {
    static const Velvetron effect;
    return effect;
}

// The state a format that shows Mix and Auto Output saves where the VST 2.4 library saves
// `vst2`: the same bytes with their two entries after the eight (the count says ten).
inline std::vector<uint8_t> withMixAndAuto(const std::vector<uint8_t>& vst2, float mix, float autoOutput) {
    constexpr size_t kExtension = 4 + 8;  // length, "VL20", version
    std::vector<uint8_t> out(vst2.begin(), vst2.end() - kExtension);
    out[8] = static_cast<uint8_t>(out[8] + 2);
    const auto entry = [&out](int32_t index, float normalised) {
        const zar::ParameterSpec& spec = tables().parameterSpec(index);
        out.push_back(static_cast<uint8_t>(std::strlen(spec.id)));
        out.insert(out.end(), spec.id, spec.id + std::strlen(spec.id));
        for (const float value : {spec.toPlain(normalised), normalised}) {
            uint8_t bytes[4];
            std::memcpy(bytes, &value, 4);
            out.insert(out.end(), bytes, bytes + 4);
        }
    };
    entry(tables().firstSetSize(), mix);
    entry(tables().firstSetSize() + 1, autoOutput);
    out.insert(out.end(), vst2.end() - kExtension, vst2.end());
    return out;
}

inline std::string vst2Display(testhost::TestHost& host, int32_t index) {
    char text[64] = {};
    host.dispatch(vst::effGetParamDisplay, index, 0, text);
    return text;
}

inline std::vector<float> stimulus(size_t frames, uint32_t seed) {
    stimuli::Noise noise(seed);
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        const size_t phase = i % 12000;
        const float level = phase < 7000 ? 0.5f : (phase < 8000 ? 0.02f : 0.0f);
        out[i] = level * (0.6f * stimuli::sine(static_cast<double>(i) * 0.0091) + 0.4f * noise.next(1.0f));
    }
    return out;
}

// The first sample whose bits differ, SIZE_MAX if none does.
inline size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return i;
    return a.size() == b.size() ? SIZE_MAX : std::min(a.size(), b.size());
}

template <class Block>
size_t totalFrames(const std::vector<Block>& blocks) {
    size_t n = 0;
    for (const Block& b : blocks) n += static_cast<size_t>(b.frames);
    return n;
}

template <class Block>
int32_t largestBlock(const std::vector<Block>& blocks) {
    int32_t n = 1;
    for (const Block& b : blocks) n = std::max(n, static_cast<int32_t>(b.frames));
    return n;
}

// By frame, those at the same frame in the order given (std::stable_sort would want a buffer of
// its own, a deprecated one).
template <class Change>
std::vector<Change> inTimeOrder(const std::vector<Change>& changes) {
    std::vector<size_t> order(changes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return changes[x].frame != changes[y].frame ? changes[x].frame < changes[y].frame : x < y;
    });
    std::vector<Change> sorted;
    for (const size_t i : order) sorted.push_back(changes[i]);
    return sorted;
}

// The VST 2.4 library on the same blocks, each split at its changes' frames: `beforeBlock(b)` runs
// first, `apply(change)` sets a change between the pieces as a VST 2.4 host sets it (one timed at
// or past a block's end after it), and `automated(b, lastFrameOfPiece, call)` takes each
// automation the library sends. Mono feeds the left input to both channels.
template <class Block, class BeforeBlock, class Apply, class Automated>
void renderSplit(testhost::TestHost& host, const std::vector<Block>& blocks, bool mono,
                 const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL,
                 std::vector<float>& outR, BeforeBlock beforeBlock, Apply apply, Automated automated) {
    size_t start = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        beforeBlock(b);
        const auto changes = inTimeOrder(blocks[b].changes);
        using Frame = decltype(changes[0].frame);
        const auto frames = static_cast<Frame>(blocks[b].frames);
        size_t next = 0;
        Frame piece = 0;
        while (piece < frames) {
            for (; next < changes.size() && changes[next].frame <= piece; ++next) apply(changes[next]);
            const Frame end = next < changes.size() ? std::min(changes[next].frame, frames) : frames;
            const size_t n = static_cast<size_t>(end - piece);
            std::vector<float> l(inL.begin() + start, inL.begin() + start + n);
            std::vector<float> r = mono ? l : std::vector<float>(inR.begin() + start, inR.begin() + start + n);
            std::vector<float> ol(n), orr(n);
            host.calls.clear();
            host.process(l, r, ol, orr);
            for (const testhost::HostCall& call : host.calls)
                if (call.opcode == vst::audioMasterAutomate) automated(b, end - 1, call);
            outL.insert(outL.end(), ol.begin(), ol.end());
            outR.insert(outR.end(), orr.begin(), orr.end());
            start += n;
            piece = end;
        }
        for (; next < changes.size(); ++next) apply(changes[next]);
    }
}

template <class Block>
struct Scenario {
    const char* name;
    double rate;
    std::vector<Block> blocks;
};

}  // namespace vst2_reference
