// What renderThrough plays a file through: a plug-in instance of one format or another.
#pragma once

#include <cstdint>

class RenderTarget {
public:
    virtual ~RenderTarget() = default;
    virtual int32_t latency() const = 0;
    // Sample rate and largest block; blocks may then be processed.
    virtual void start(double sampleRate, int32_t blockSize) = 0;
    virtual void process(float* const* inputs, float* const* outputs, int32_t frames) = 0;
    virtual void stop() = 0;
};
